// The first time the game is played, the three gestures are taught over the
// joystick area, from the start section into the fights; each hint goes away
// once done and never comes back, kept in its own prefs entry (the profile is
// not touched).
#include <gtest/gtest.h>

#include "FightFixture.h"
#include "engine/ui/UICanvas.h"
#include "game/Controller/MapManager.h"
#include "game/Manager/DataManager.h"
#include "game/UI/GestureHints.h"

namespace {

using Kovalt::UI::GestureHints;

struct GestureHintsTest : fight::FightFixture {
    // The game scene on a level of two sections, its screens, the fight started.
    void Play() {
        Kovalt::GameContent content;
        std::string err;
        ASSERT_TRUE(Kovalt::Boot::LoadContent(eng::ContentDir(), content, &err)) << err;
        content.levelDataJson = R"([{"id":0,"enemy_lv":0,"module_1":0,"module_2":2}])";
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

}  // namespace
