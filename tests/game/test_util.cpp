// Math and formatting helpers.
#include <gtest/gtest.h>

#include <vector>

#include "engine/platform/Random.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "game/Utility/Util.h"

using Kovalt::CanvasView;
using Kovalt::SystemLanguage;
using Kovalt::Util;
using eng::Vec2;
using eng::Vec3;

// The weights are percentages and v is a fraction from 0 to 1. For 50, 30, 20 the running sums are
// 50, 80 and 100, and a value exactly on a sum still belongs to the lower index: 0.5 gives 0,
// while 0.5001 gives 1.
TEST(Util, PercentIndexWalksTheRunningSum) {
    const std::vector<int> p = {50, 30, 20};
    struct Case {
        float v;
        int index;
    };
    for (Case c : {Case{0.0f, 0}, {0.25f, 0}, {0.5f, 0}, {0.5001f, 1}, {0.8f, 1}, {0.8001f, 2}, {1.0f, 2}})
        EXPECT_EQ(Util::PercentIndex(p, c.v), c.index) << c.v;
    // These weights add up to only 20 percent, so 0.9 runs past both of them.
    EXPECT_EQ(Util::PercentIndex(std::vector<int>{10, 10}, 0.9f), 1) << "short of v: the last index";
}

TEST(Util, PercentRandomDrawsFromTheGivenGenerator) {
    const std::vector<int> p = {0, 100};
    // One seeded generator feeds both loops, so changing the number of draws in the first loop
    // shifts the sample counted in the second.
    eng::Random r(7);
    for (int i = 0; i < 50; ++i) EXPECT_EQ(Util::PercentRandom(p, r), 1);
    std::vector<int> counts(3, 0);
    for (int i = 0; i < 3000; ++i) ++counts[size_t(Util::PercentRandom(std::vector<int>{50, 30, 20}, r))];
    // The tolerances leave room for chance: with 3000 draws the standard deviations are about 27,
    // 25 and 22, so each bound is more than four of them wide.
    EXPECT_NEAR(counts[0], 1500, 150);
    EXPECT_NEAR(counts[1], 900, 120);
    EXPECT_NEAR(counts[2], 600, 100);
}

TEST(Util, RemapIsNotClamped) {
    EXPECT_FLOAT_EQ(Util::Remap(0, -10, 10, -1, 1), 0);
    // 20 lies one and a half ranges above -10, and -1 + 1.5 * 2 = 2, beyond the target's upper
    // end.
    EXPECT_FLOAT_EQ(Util::Remap(20, -10, 10, -1, 1), 2);
    EXPECT_FLOAT_EQ(Util::Remap(5, 0, 10, 100, 200), 150);
}

TEST(Util, VectorAndColourHelpers) {
    EXPECT_EQ(Util::SetX({1, 2, 3}, 9), Vec3(9, 2, 3));
    EXPECT_EQ(Util::SetY({1, 2, 3}, 9), Vec3(1, 9, 3));
    EXPECT_EQ(Util::SetZ({1, 2, 3}, 9), Vec3(1, 2, 9));
    EXPECT_EQ(Util::Multiply({1, 2, 3}, 2, 0, -1), Vec3(2, 0, -3));
    EXPECT_EQ(Util::Multiply({1, 2, 3}, Vec3(3, 2, 1)), Vec3(3, 4, 3));
    // Each component has its own bounds: -5 rises to 0, 5 drops to 2 and 0.5 stays.
    EXPECT_EQ(Util::Clamp({-5, 5, 0.5f}, {0, 0, 0}, {1, 2, 1}), Vec3(0, 2, 0.5f));
    EXPECT_EQ(Util::SetAlpha({0.1f, 0.2f, 0.3f, 1}, 0.25f), eng::Color(0.1f, 0.2f, 0.3f, 0.25f));
}

namespace {
struct FixedCamera : Kovalt::ViewportCamera {
    Vec3 WorldToViewportPoint(const Vec3& w) const override { return {w.x / 10 + 0.5f, w.y / 10 + 0.5f, w.z}; }
};
}  // namespace

TEST(Util, CanvasPositionsAreRelativeToTheCentre) {
    // The canvas is twice the window in each direction, so a mix-up of canvas units and pixels
    // shows in the results.
    CanvasView canvas{{1080, 1920}, {540, 960}};
    EXPECT_EQ(Util::ViewportToCanvasPosition(canvas, {0.5f, 0.5f, 7}), Vec3(0, 0, 0));
    EXPECT_EQ(Util::ViewportToCanvasPosition(canvas, {1, 1, 0}), Vec3(540, 960, 0));
    EXPECT_EQ(Util::ViewportToCanvasPosition(CanvasView{{200, 100}, {1, 1}}, {0.5f, 0.5f, 0}), Vec3(0, 0, 0));
    EXPECT_EQ(Util::ScreenToCanvasPosition(canvas, {0, 0, 5}), Vec3(-540, -960, 0));
    // 405 / 540 = 0.75 is a quarter right of the centre, 0.25 * 1080 = 270; 240 / 960 = 0.25 is a
    // quarter below it, -0.25 * 1920 = -480.
    EXPECT_EQ(Util::ScreenToCanvasPosition(canvas, {405, 240, 0}), Vec3(270, -480, 0));

    FixedCamera cam, main;
    EXPECT_EQ(Util::WorldToCanvasPosition(canvas, {5, 0, 3}, &cam), Vec3(540, 0, 0));
    EXPECT_EQ(Util::WorldToCanvasPosition(canvas, {5, 0, 3}), Vec3(0, 0, 0)) << "no camera at all: the centre";
    // The main camera is global and points at a local here. The destructor clears it before that
    // local dies, so no later test meets a dangling pointer.
    struct StandIn {
        explicit StandIn(const Kovalt::ViewportCamera* c) { Kovalt::ViewportCamera::SetMain(c); }
        ~StandIn() { Kovalt::ViewportCamera::SetMain(nullptr); }
    } standIn(&main);
    EXPECT_EQ(Util::WorldToCanvasPosition(canvas, {0, -5, 0}), Vec3(0, -960, 0)) << "the stand-in camera";
}

TEST(Util, CanvasHelpersDefaultToTheMainCameraAndTheRealWindow) {
    eng::World world;
    eng::GameObject* go = world.CreateObject("Main Camera");
    go->tag = "MainCamera";
    go->AddComponent<eng::Camera>();  // at the origin looking along +z, 60 degrees high, 9:16
    // Ten units ahead and tan(30 degrees) * 10 up: the top edge of the view, in the middle.
    const Vec3 p = Util::WorldToCanvasPosition(CanvasView{}, {0, 5.7735027f, 10});
    EXPECT_NEAR(p.x, 0, 0.01f);
    EXPECT_NEAR(p.y, 960, 0.05f);
    EXPECT_NEAR(Util::WorldToCanvasPosition(CanvasView{}, {0, 0, 10}).y, 0, 0.01f);

    // The window size is global too, so the destructor puts 1080 by 1920 back for the tests that
    // follow.
    struct WindowSize {
        WindowSize() { eng::Input::SetWindowSize(540, 960); }
        ~WindowSize() { eng::Input::SetWindowSize(1080, 1920); }
    } window;
    // Built after the window is resized, because the default view takes its pixel size from the
    // window; the canvas size stays the same.
    const CanvasView view;
    EXPECT_EQ(view.size, Vec2(1080, 1920));
    EXPECT_EQ(view.screenPixels, Vec2(540, 960));
    // The window's top right corner is the canvas's, whatever the window's size.
    EXPECT_EQ(Util::ScreenToCanvasPosition(view, {540, 960, 0}), Vec3(540, 960, 0));
}

TEST(Util, ConvertToTimeFormatPadsToTwoDigits) {
    struct Case {
        int t;
        const char* text;
    };
    // Padding counts digits and not the minus sign, so -5 becomes "-05", and 123 keeps all three
    // digits.
    for (Case c : {Case{5, "05"}, {0, "00"}, {9, "09"}, {10, "10"}, {12, "12"}, {59, "59"}, {123, "123"}, {-5, "-05"},
                   {-9, "-09"}, {-10, "-10"}})
        EXPECT_EQ(Util::ConvertToTimeFormat(c.t), c.text) << c.t;
}

TEST(Util, ToCountryCode) {
    EXPECT_EQ(Util::ToCountryCode(SystemLanguage::Czech), "HK");
    EXPECT_EQ(Util::ToCountryCode(SystemLanguage::Greek), "JR");
    EXPECT_EQ(Util::ToCountryCode(SystemLanguage::Hungarian), "HU");
    EXPECT_EQ(Util::ToCountryCode(SystemLanguage::Afrikaans), "ZA");
    EXPECT_EQ(Util::ToCountryCode(SystemLanguage::SerboCroatian), "SP");
    EXPECT_EQ(Util::ToCountryCode(SystemLanguage::ChineseTraditional), "CN");
    EXPECT_EQ(Util::ToCountryCode(SystemLanguage::Unknown), "US");
    // 99 and -1 try both ends of the range, and each must give the same fallback as Unknown.
    EXPECT_EQ(Util::ToCountryCode(SystemLanguage(99)), "US") << "outside the table";
    EXPECT_EQ(Util::ToCountryCode(SystemLanguage(-1)), "US");
}
