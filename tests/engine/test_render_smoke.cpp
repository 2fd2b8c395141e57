// Render smoke test: draws known scenes through the real GL path and checks
// what the frames show. It starts its own Xvfb (which picks a free display
// and goes with the test process); without Xvfb it uses an existing DISPLAY,
// else SDL's offscreen driver, and skips only when none gives a GL context.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/platform/Window.h"
#include "engine/render/Camera.h"
#include "engine/render/Canvas2D.h"
#include "engine/render/DirectionalLight.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/Renderer.h"
#include "tests/Xvfb.h"
#include "tests/engine/SampleScene.h"

using namespace eng;

// libdbus, which SDL's video start-up loads, keeps a buffer until the process
// ends; LeakSanitizer is told to leave that one alone.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

long RenderTestAllocations();  // test_render.cpp: heap allocations so far, -1 when not counted

namespace {

using testutil::FindOnPath;
using testutil::PrivateXvfb;

struct Rgb {
    int r, g, b;
};

class RenderSmoke : public ::testing::Test {
protected:
    void SetUp() override {
        std::string xvfb = FindOnPath("Xvfb");
        std::string why;
        if (!xvfb.empty()) {
            // Our own server even when a display exists: no window pops up. One
            // per test process (SDL keeps its display connection), stopped at exit.
            if (!Server().Start(xvfb, &why)) FAIL() << why;
            ::setenv("DISPLAY", Server().display().c_str(), 1);
            ::unsetenv("SDL_VIDEODRIVER");
            mustWork_ = true;
        } else if (std::getenv("DISPLAY")) {
            mustWork_ = true;
        } else {
            ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
        }
    }
    // Opens the test window; the reason when no GL window can be had.
    std::string OpenWindow(int width, int height) {
        WindowDesc desc;
        desc.width = width;
        desc.height = height;
        desc.vsync = false;
        std::string err;
        if (window_.Open(desc, &err)) return {};
        return mustWork_ ? "no GL window on a working display: " + err
                         : "no display, no Xvfb and no offscreen GL driver: " + err;
    }
    void TearDown() override {
        RenderSettings::Current().Reset();  // the tests change sky, fog and shadows
        window_.Close();
    }

    static PrivateXvfb& Server() {
        static PrivateXvfb server;
        return server;
    }

    Rgb At(const std::vector<uint8_t>& px, int w, int h, int x, int yTop) const {
        x = std::clamp(x, 0, w - 1);
        yTop = std::clamp(yTop, 0, h - 1);
        const uint8_t* p = &px[(size_t(yTop) * w + x) * 4];
        return Rgb{p[0], p[1], p[2]};
    }
    // Pixel under a world point (screen y is bottom-up, rows are top-down).
    Rgb AtWorld(const Camera& cam, const std::vector<uint8_t>& px, int w, int h, const Vec3& p) const {
        Vec3 s = cam.WorldToScreenPoint(p);
        return At(px, w, h, int(s.x), h - 1 - int(s.y));
    }

    Window window_;
    bool mustWork_ = false;
};

}  // namespace

// Opens the test window or ends the test: a failure where a display should
// give one, a skip where none can be had.
#define OPEN_WINDOW_OR_SKIP(width, height)                           \
    if (std::string why = OpenWindow(width, height); !why.empty()) { \
        if (mustWork_) FAIL() << why;                                \
        GTEST_SKIP() << why;                                         \
    }

TEST_F(RenderSmoke, KnownSceneShowsSkyFloorHeroAndText) {
    OPEN_WINDOW_OR_SKIP(540, 960);
    {
        World world;
        auto renderer = std::make_unique<Renderer>(window_);
        std::string err;
        ASSERT_TRUE(renderer->Init(&err)) << err;
        Renderer* r = world.AddSystem<Renderer>(std::move(renderer));

        RenderSettings& rs = RenderSettings::Current();
        Theme theme;
        theme.skyTop = Color(0.1f, 0.2f, 0.9f, 1);
        theme.skyHorizon = Color(0.9f, 0.9f, 0.9f, 1);
        theme.fogStart = 200;
        theme.fogEnd = 400;
        rs.ApplyTheme(theme);
        rs.shadowPlaneHeight = 0;
        rs.shadows = ShadowMode::Blob;

        GameObject* camGo = world.CreateObject("Main Camera");
        camGo->tag = "MainCamera";
        camGo->transform().SetPosition(Vec3(0, 5, -10));
        camGo->transform().LookAt(Vec3(0, 2, 0));
        Camera* cam = camGo->AddComponent<Camera>();

        GameObject* sun = world.CreateObject("Sun");
        sun->transform().SetRotation(math::Euler(90, 0, 0));  // straight down: blobs right under
        sun->AddComponent<DirectionalLight>();

        auto* floor = world.CreateObject("Floor")->AddComponent<MeshRenderer>(
            PrimitiveType::Plane, Material::Lit(Color(0.2f, 0.7f, 0.2f, 1)));
        floor->transform().SetLocalScale(Vec3(10, 1, 10));
        floor->castShadows = false;
        GameObject* hero = world.CreateObject("Hero");
        hero->transform().SetPosition(Vec3(0, 1, 0));
        hero->AddComponent<MeshRenderer>(PrimitiveType::Capsule, Material::Lit(Color(0.9f, 0.1f, 0.1f, 1)));
        for (float x : {-3.0f, 3.0f}) {
            GameObject* box = world.CreateObject("Box");
            box->transform().SetPosition(Vec3(x, 0.5f, 2));
            box->AddComponent<MeshRenderer>(PrimitiveType::Box, Material::Lit(Color(0.15f, 0.25f, 0.9f, 1)));
        }
        auto* label = world.CreateObject("Label")->AddComponent<ImmediateLabel>();
        label->text = "SMOKE 123";
        label->rect = Rect{0, 1700, 1080, 100};
        label->fontSize = 120;
        label->color = Color(1);
        label->alignment = TextAlign::MiddleCenter;

        world.Step(1.0f / 60);
        std::vector<uint8_t> px;
        int w = 0, h = 0;
        ASSERT_TRUE(window_.ReadPixels(px, w, h));
        ASSERT_EQ(w, 540);
        ASSERT_EQ(h, 960);
        EXPECT_GT(r->stats().drawCalls, 5);
        EXPECT_GE(r->stats().blobShadows, 3);

        // Later frames reuse every buffer: no heap allocation.
        world.Step(1.0f / 60);
        long before = RenderTestAllocations();
        r->Render(world);
        if (before >= 0) {
            EXPECT_EQ(RenderTestAllocations() - before, 0);
        }

        // Sky: blue at the top, paler towards the horizon.
        Rgb top = At(px, w, h, w - 20, 2);
        Rgb nearHorizon = At(px, w, h, w - 20, int(h * 0.22f));
        EXPECT_GT(top.b, 150);
        EXPECT_GT(top.b, top.r + 40);
        EXPECT_GT(nearHorizon.r, top.r + 30) << "no gradient towards the horizon";

        // The hero's colour at its screen position, the boxes' at theirs.
        Rgb heroPx = AtWorld(*cam, px, w, h, Vec3(0, 1.8f, -0.3f));  // the lit upper cap
        EXPECT_GT(heroPx.r, 120);
        EXPECT_GT(heroPx.r, heroPx.g * 2);
        EXPECT_GT(heroPx.r, heroPx.b * 2);
        Rgb boxPx = AtWorld(*cam, px, w, h, Vec3(3, 0.5f, 1.5f));
        EXPECT_GT(boxPx.b, boxPx.r + 40);
        EXPECT_GT(boxPx.b, boxPx.g + 20);

        // The floor beside the hero is floor-green; right under the hero's
        // front the blob shadow darkens it.
        Rgb floorPx = AtWorld(*cam, px, w, h, Vec3(1.8f, 0, -0.6f));
        EXPECT_GT(floorPx.g, floorPx.r + 40);
        EXPECT_GT(floorPx.g, floorPx.b + 40);
        Rgb shadowPx = AtWorld(*cam, px, w, h, Vec3(0, 0, -0.53f));
        EXPECT_GT(shadowPx.g, shadowPx.r);
        EXPECT_LT(shadowPx.g + 15, floorPx.g) << "no blob shadow under the hero";

        // The label: white glyph pixels inside its box, not a filled block.
        Vec2 size = r->canvas().MeasureText(label->text, label->fontSize);
        const float k = float(w) / Canvas2D::kReferenceWidth;
        int x0 = int((540 - size.x / 2) * k), x1 = int((540 + size.x / 2) * k);
        int y0 = int((1750 - size.y / 2) * k), y1 = int((1750 + size.y / 2) * k);
        int white = 0, total = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                Rgb p = At(px, w, h, x, y);
                white += (p.r > 220 && p.g > 220 && p.b > 220);
                ++total;
            }
        ASSERT_GT(total, 0);
        EXPECT_GT(white, total / 20) << "text pixels missing";
        EXPECT_LT(white, total * 7 / 10) << "text box is a solid block";
        // Away from the label the floor has no such pixels.
        Rgb plain = At(px, w, h, 30, y0);
        EXPECT_LT(plain.r, 200);
    }
}

TEST_F(RenderSmoke, LandscapeWindowIsLetterboxedAndGhostsGlowAtTheRim) {
    OPEN_WINDOW_OR_SKIP(800, 600);
    World world;
    auto renderer = std::make_unique<Renderer>(window_);
    std::string err;
    ASSERT_TRUE(renderer->Init(&err)) << err;
    Renderer* r = world.AddSystem<Renderer>(std::move(renderer));

    GameObject* camGo = world.CreateObject("Main Camera");
    camGo->tag = "MainCamera";
    camGo->transform().SetPosition(Vec3(0, 0, -6));
    Camera* cam = camGo->AddComponent<Camera>();
    cam->clearFlags = CameraClear::SolidColor;
    cam->backgroundColor = Color(0.5f, 0.5f, 0.5f, 1);

    // An afterimage ghost: cyan rim, faint middle.
    auto* ghost = world.CreateObject("Ghost")->AddComponent<MeshRenderer>(
        PrimitiveType::Sphere, Material::Fresnel(Color(0, 1, 1, 1), 1.0f));
    ghost->transform().SetLocalScale(Vec3(2));
    ghost->castShadows = false;

    struct Spark : Component {
        void LateUpdate() override {
            Renderer::Main()->DrawBillboard(Billboard{Vec3(-1.8f, 1.6f, 0), 0.8f, 0, Color(1, 0, 0, 1), true});
        }
    };
    world.CreateObject("Spark")->AddComponent<Spark>();

    world.Step(1.0f / 60);
    std::vector<uint8_t> px;
    int w = 0, h = 0;
    ASSERT_TRUE(window_.ReadPixels(px, w, h));
    ASSERT_EQ(w, 800);

    // 9:16 view in the middle, black bars left and right.
    const PixelRect& view = r->view();
    EXPECT_FLOAT_EQ(view.width, 338);
    EXPECT_FLOAT_EQ(view.height, 600);
    EXPECT_FLOAT_EQ(view.x, 231);
    for (int x : {5, 225, 575, 795}) {
        Rgb bar = At(px, w, h, x, 300);
        EXPECT_LT(bar.r + bar.g + bar.b, 10) << "no bar at x " << x;
    }
    Rgb bg = At(px, w, h, int(view.x) + 10, 20);
    EXPECT_NEAR(bg.r, 128, 4);
    EXPECT_EQ(cam->aspect, view.width / view.height);

    // The ghost: slightly cyan in the middle, strongly at the rim.
    Rgb middle = AtWorld(*cam, px, w, h, Vec3(0, 0, -1));
    Rgb rim = AtWorld(*cam, px, w, h, Vec3(0.93f, 0, -0.1f));
    EXPECT_GT(middle.g - middle.r, 10);
    EXPECT_GT(rim.g - rim.r, middle.g - middle.r + 40);

    // The additive spark brightens the red channel only.
    Rgb spark = AtWorld(*cam, px, w, h, Vec3(-1.8f, 1.6f, 0));
    EXPECT_GT(spark.r, bg.r + 80);
    EXPECT_NEAR(spark.g, bg.g, 6);
    EXPECT_EQ(r->stats().billboards, 1);
}

TEST_F(RenderSmoke, ShadowMapDarkensTheFloorUnderAFloatingBox) {
    OPEN_WINDOW_OR_SKIP(540, 960);
    {
        World world;
        auto renderer = std::make_unique<Renderer>(window_);
        std::string err;
        ASSERT_TRUE(renderer->Init(&err)) << err;
        Renderer* r = world.AddSystem<Renderer>(std::move(renderer));
        RenderSettings& rs = RenderSettings::Current();
        rs.shadows = ShadowMode::ShadowMap;
        rs.fog = false;

        GameObject* camGo = world.CreateObject("Main Camera");
        camGo->transform().SetPosition(Vec3(0, 5, -10));
        camGo->transform().LookAt(Vec3(0));
        Camera* cam = camGo->AddComponent<Camera>();
        GameObject* sun = world.CreateObject("Sun");
        sun->transform().SetRotation(math::Euler(90, 0, 0));  // straight down
        sun->AddComponent<DirectionalLight>();

        auto* floor = world.CreateObject("Floor")->AddComponent<MeshRenderer>(
            PrimitiveType::Plane, Material::Lit(Color(0.7f, 0.7f, 0.7f, 1)));
        floor->transform().SetLocalScale(Vec3(4, 1, 4));
        GameObject* box = world.CreateObject("Box");
        box->transform().SetPosition(Vec3(0, 2, 0));
        box->transform().SetLocalScale(Vec3(1.5f, 1, 1.5f));
        box->AddComponent<MeshRenderer>(PrimitiveType::Box, Material::Lit(Color(0.9f, 0.9f, 0.2f, 1)));
        GameObject* ghost = world.CreateObject("Ghost");  // translucent: casts nothing
        ghost->transform().SetPosition(Vec3(3, 2, 0));
        ghost->AddComponent<MeshRenderer>(PrimitiveType::Box, Material::Fresnel(Color(1), 0.5f));

        world.Step(1.0f / 60);
        std::vector<uint8_t> px;
        int w = 0, h = 0;
        ASSERT_TRUE(window_.ReadPixels(px, w, h));
        EXPECT_EQ(r->stats().shadowCasters, 2);  // floor and box; the ghost is left out

        Rgb under = AtWorld(*cam, px, w, h, Vec3(0, 0, 0));
        Rgb open = AtWorld(*cam, px, w, h, Vec3(-2, 0, 0));
        Rgb underGhost = AtWorld(*cam, px, w, h, Vec3(3, 0, -0.2f));
        EXPECT_LT(under.r + 40, open.r) << "no shadow under the box";
        EXPECT_NEAR(underGhost.r, open.r, 6) << "a translucent ghost cast a shadow";
        // The box's own lit top is not in shadow (no self-shadowing acne).
        Rgb top = AtWorld(*cam, px, w, h, Vec3(0, 2.5f, -0.3f));
        EXPECT_GT(top.r, under.r + 60);
    }
}

// Renderers of one mesh share a draw whatever their own colours, flashes and
// fades: six boxes cost what one does, and each still shows its own colour.
TEST_F(RenderSmoke, OneMeshInManyColoursIsOneDraw) {
    OPEN_WINDOW_OR_SKIP(540, 960);
    {
        World world;
        auto renderer = std::make_unique<Renderer>(window_);
        std::string err;
        ASSERT_TRUE(renderer->Init(&err)) << err;
        Renderer* r = world.AddSystem<Renderer>(std::move(renderer));
        RenderSettings& rs = RenderSettings::Current();
        rs.shadows = ShadowMode::ShadowMap;
        rs.fog = false;

        GameObject* camGo = world.CreateObject("Main Camera");
        camGo->transform().SetPosition(Vec3(0, 8, -8));
        camGo->transform().LookAt(Vec3(0));
        Camera* cam = camGo->AddComponent<Camera>();
        GameObject* sun = world.CreateObject("Sun");
        sun->transform().SetRotation(math::Euler(60, 30, 0));
        sun->AddComponent<DirectionalLight>();
        world.CreateObject("Floor")
            ->AddComponent<MeshRenderer>(PrimitiveType::Plane, Material::Lit(Color(0.5f, 0.5f, 0.5f, 1)))
            ->transform()
            .SetLocalScale(Vec3(4, 1, 4));
        auto addBox = [&](float x, Color c) {
            GameObject* go = world.CreateObject("Box");
            go->transform().SetPosition(Vec3(x, 0.25f, 0));
            go->transform().SetLocalScale(Vec3(0.5f));
            return go->AddComponent<MeshRenderer>(PrimitiveType::Box, Material::Lit(c));
        };
        addBox(-2.0f, Color(0.9f, 0.1f, 0.1f, 1));
        world.Step(1.0f / 60);
        const int oneBox = r->stats().drawCalls;
        const int oneBoxTriangles = r->stats().triangles;

        addBox(-1.2f, Color(0.1f, 0.9f, 0.1f, 1));
        addBox(-0.4f, Color(0.1f, 0.1f, 0.9f, 1));
        addBox(0.4f, Color(0.9f, 0.9f, 0.1f, 1));
        MeshRenderer* flashing = addBox(1.2f, Color(0.1f, 0.1f, 0.1f, 1));
        flashing->material().SetColor(prop::EmissionColor, Color(1, 1, 1, 1));
        addBox(2.0f, Color(0.9f, 0.1f, 0.9f, 1));
        world.Step(1.0f / 60);
        EXPECT_EQ(r->stats().drawCalls, oneBox) << "five more boxes, no more draws";
        EXPECT_EQ(r->stats().shadowCasters, 7);
        EXPECT_GT(r->stats().triangles, oneBoxTriangles);

        std::vector<uint8_t> px;
        int w = 0, h = 0;
        ASSERT_TRUE(window_.ReadPixels(px, w, h));
        auto top = [&](float x) { return AtWorld(*cam, px, w, h, Vec3(x, 0.5f, 0)); };
        const Rgb red = top(-2.0f), green = top(-1.2f), blue = top(-0.4f), yellow = top(0.4f), white = top(1.2f),
                  magenta = top(2.0f);
        EXPECT_TRUE(red.r > red.g + 60 && red.r > red.b + 60) << red.r << " " << red.g << " " << red.b;
        EXPECT_TRUE(green.g > green.r + 60 && green.g > green.b + 60) << green.r << " " << green.g << " " << green.b;
        EXPECT_TRUE(blue.b > blue.r + 60 && blue.b > blue.g + 60) << blue.r << " " << blue.g << " " << blue.b;
        EXPECT_TRUE(yellow.r > yellow.b + 60 && yellow.g > yellow.b + 60);
        EXPECT_TRUE(white.r > 200 && white.g > 200 && white.b > 200) << "the flash lights the dark box";
        EXPECT_TRUE(magenta.r > magenta.g + 60 && magenta.b > magenta.g + 60);
    }
    RenderSettings::Current().Reset();
}

TEST_F(RenderSmoke, SampleSceneDrawsEveryKindOfPiece) {
    OPEN_WINDOW_OR_SKIP(540, 960);
    {
        World world;
        auto renderer = std::make_unique<Renderer>(window_);
        std::string err;
        ASSERT_TRUE(renderer->Init(&err)) << err;
        Renderer* r = world.AddSystem<Renderer>(std::move(renderer));
        BuildSampleScene(world);
        for (int i = 0; i < 3; ++i) world.Step(1.0f / 60);
        EXPECT_GT(r->stats().drawCalls, 10);
        EXPECT_GT(r->stats().shadowCasters, 5);
        EXPECT_GT(r->stats().billboards, 0) << "the embers";
        std::vector<uint8_t> px;
        int w = 0, h = 0;
        ASSERT_TRUE(window_.ReadPixels(px, w, h));
        // The hero's orange capsule stands in the middle of the frame.
        int orange = 0;
        for (int y = h / 3; y < h * 2 / 3; ++y)
            for (int x = w / 3; x < w * 2 / 3; ++x) {
                Rgb p = At(px, w, h, x, y);
                orange += p.r > 150 && p.r > p.g + 50 && p.r > p.b + 60;
            }
        EXPECT_GT(orange, 200);
    }
}
