// The first time the game is played, the three gestures are taught over the
// joystick area, from the start section into the fights; each hint goes away
// once done and never comes back, kept in its own prefs entry (the profile is
// not touched).
#include <gtest/gtest.h>

#include "FightFixture.h"
#include "engine/render/Camera.h"
#include "engine/ui/UICanvas.h"
#include "game/Controller/MapManager.h"
#include "game/Manager/DataManager.h"
#include "game/UI/GestureHints.h"

namespace {

using Kovalt::UI::GestureHints;

struct GestureHintsTest : fight::FightFixture {
    // The game scene on a level of two sections (or the shipped first level),
    // its screens, the fight started.
    void Play(bool shipped = false) {
        Kovalt::GameContent content;
        std::string err;
        ASSERT_TRUE(Kovalt::Boot::LoadContent(eng::ContentDir(), content, &err)) << err;
        if (!shipped) content.levelDataJson = R"([{"id":0,"enemy_lv":0,"module_1":0,"module_2":2}])";
        Kovalt::Boot::RegisterScenes(world, content);
        world.LoadSceneNow(Kovalt::Boot::kGameScene);
        Step(2);
        Tap({540, 1100});  // the first touch starts the level
        Step(2);
    }
    bool Shown(const char* hint) {
        eng::GameObject* g = Find(std::string("IngameScreen/GestureHints/") + hint);
        return g && g->activeInHierarchy();
    }
    int Saved() { return eng::Prefs::Main().GetInt(GestureHints::kPrefsKey, 0); }
};

TEST_F(GestureHintsTest, EachHintGoesOnceItsGestureIsDoneAndNeverComesBack) {
    Play();
    ASSERT_FALSE(Gameplay()->OnMainMenu);
    EXPECT_TRUE(Shown("DragHint"));
    EXPECT_TRUE(Shown("TapHint"));
    EXPECT_TRUE(Shown("FlickHint"));
    const std::string profile = eng::Prefs::Main().GetString(Kovalt::Manager::DataManager::kUserDataKey);
    Run(0.5f);
    EXPECT_EQ(Saved(), 0) << "the touch that started the level is no tap of the player's";

    Tap();
    Run(0.5f);
    EXPECT_FALSE(Shown("TapHint"));
    EXPECT_TRUE(Shown("DragHint"));
    EXPECT_EQ(Saved(), 1 << GestureHints::Tap);

    // A short steer is not yet a drag; a longer one is.
    RunAhead(0.2f, [] { return false; }, 60);
    EXPECT_TRUE(Shown("DragHint"));
    RunAhead(0.6f, [] { return false; }, 60);
    Run(0.5f);
    EXPECT_FALSE(Shown("DragHint"));
    EXPECT_TRUE(Shown("FlickHint"));

    Flick();
    Run(0.5f);
    EXPECT_FALSE(Shown("FlickHint"));
    EXPECT_EQ(Saved(), GestureHints::kAllDone);
    EXPECT_EQ(eng::Prefs::Main().GetString(Kovalt::Manager::DataManager::kUserDataKey), profile)
        << "the profile's text is not where the hints are kept";

    // The next level's start section teaches nothing more.
    Play();
    EXPECT_FALSE(Shown("DragHint"));
    EXPECT_FALSE(Shown("TapHint"));
    EXPECT_FALSE(Shown("FlickHint"));
}

TEST_F(GestureHintsTest, WhatIsLeftToLearnStaysShownIntoTheFightUntilDone) {
    eng::Prefs::Main().SetInt(GestureHints::kPrefsKey, 1 << GestureHints::Drag);
    Play();
    EXPECT_FALSE(Shown("DragHint"));
    EXPECT_TRUE(Shown("TapHint"));
    EXPECT_TRUE(Shown("FlickHint"));
    // Walked on into the first fight: the hints left go along.
    auto* map = Kovalt::Controller::MapManager::Instance();
    ASSERT_NE(map, nullptr);
    ASSERT_TRUE(RunAhead(30, [&] { return map->currentModulesIndex == 1; }));
    Step();
    EXPECT_FALSE(Shown("DragHint"));
    EXPECT_TRUE(Shown("TapHint"));
    EXPECT_TRUE(Shown("FlickHint"));
    EXPECT_EQ(Saved(), 1 << GestureHints::Drag);

    // Done there, it goes there, and stays gone in the next level.
    Tap();
    Run(0.5f);
    EXPECT_FALSE(Shown("TapHint"));
    EXPECT_TRUE(Shown("FlickHint"));
    EXPECT_EQ(Saved(), (1 << GestureHints::Drag) | (1 << GestureHints::Tap));
    Play();
    EXPECT_FALSE(Shown("TapHint"));
    EXPECT_TRUE(Shown("FlickHint"));
}

// What a newcomer sees on a fresh profile: having only steered into level 1's
// fight, the four brawlers all come into view while the tap and flick hints
// are still up (the picture docs/level1.png is of such a moment).
TEST_F(GestureHintsTest, LevelOnesFourBrawlersShareTheScreenWithTheHintsLeft) {
    Play(true);
    auto* map = Kovalt::Controller::MapManager::Instance();
    ASSERT_NE(map, nullptr);
    ASSERT_TRUE(RunAhead(30, [&] { return map->currentModulesIndex == 1; }));
    eng::Camera* cam = eng::Camera::Main();
    ASSERT_NE(cam, nullptr);
    cam->aspect = 9.0f / 16.0f;  // the portrait view
    auto inView = [&] {
        int n = 0;
        for (auto* e : Enemies()) {
            const eng::Vec3 v = cam->WorldToViewportPoint(e->transform().position() + eng::Vec3(0, 0.9f, 0));
            n += v.z > 0 && v.x > 0.02f && v.x < 0.98f && v.y > 0.02f && v.y < 0.98f;
        }
        return n;
    };
    int most = 0;
    for (int i = 0; i < 10 * 60 && most < 4; ++i) {
        Step();
        most = std::max(most, inView());
    }
    EXPECT_GE(most, 4) << "brawlers on screen at once";
    EXPECT_FALSE(Hero()->IsDied);
    EXPECT_FALSE(Shown("DragHint")) << "steering was the drag";
    EXPECT_TRUE(Shown("TapHint"));
    EXPECT_TRUE(Shown("FlickHint"));
}

}  // namespace
