// Between levels, through pointer presses alone: the heroes, the shop opened
// when coins are short, the daily reward and the shop gift, on the real game
// scene with rewarded videos that are always ready and pay at once.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "FightFixture.h"
#include "engine/core/Time.h"
#include "engine/services/RewardedVideo.h"
#include "engine/ui/Text.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/KeyTarget.h"
#include "engine/ui/UICanvas.h"
#include "game/Manager/DataManager.h"
#include "game/Manager/TimeManager.h"

namespace {

using Kovalt::Manager::DataManager;
using Kovalt::Manager::TimeManager;

struct MenuTest : fight::FightFixture {
    void SetUp() override {
        FightFixture::SetUp();
        eng::RewardedVideoService::SetMain(
            std::make_unique<eng::SimulatedVideoService>(eng::SimulatedVideoService::Mode::Instant));
        Kovalt::GameContent content;
        std::string err;
        ASSERT_TRUE(Kovalt::Boot::LoadContent(eng::ContentDir(), content, &err)) << err;
        Kovalt::Boot::RegisterScenes(world, content);
        world.LoadSceneNow(Kovalt::Boot::kGameScene);
        Step(2);
    }
    void TearDown() override {
        eng::RewardedVideoService::SetMain(
            std::make_unique<eng::SimulatedVideoService>(eng::SimulatedVideoService::Mode::Never));
    }

    bool Shown(const std::string& name) { return Find(name) != nullptr; }
    // A finger on the named button, lifted the next frame; then a moment for what it opens.
    void Press(const std::string& name) {
        FightFixture::Press(name);
        Run(0.6f);  // popups finish opening or closing
    }
    DataManager::UserData Saved() {
        DataManager::UserData u;
        const std::string text = eng::Prefs::Main().GetString(DataManager::kUserDataKey);
        EXPECT_TRUE(DataManager::FromJson(text, u)) << text;
        return u;
    }
    int HeroOnStage() { return Hero() ? Hero()->Id : -1; }
};

TEST_F(MenuTest, HeroesDailyAndShopByPointerAlone) {
    ASSERT_TRUE(Shown("MainScreen"));
    EXPECT_EQ(HeroOnStage(), 0);

    // Heroes, the next one (Brann, 1500 coins) goes on stage.
    Press("Skin");
    ASSERT_TRUE(Shown("SkinScreen"));
    EXPECT_TRUE(Gameplay()->OnSkinMenu);
    Press("Next");
    EXPECT_EQ(HeroOnStage(), 1);
    // 500 coins: buying opens the shop and changes nothing.
    Press("Buy");
    EXPECT_TRUE(Shown("ShopPopup"));
    EXPECT_EQ(eng::Prefs::Main().GetString(DataManager::kUserDataKey), "");
    Press("ShopPopup/Close");
    EXPECT_FALSE(Shown("ShopPopup"));
    // Back: the selected hero returns to the stage.
    Press("Back");
    EXPECT_TRUE(Shown("MainScreen"));
    EXPECT_FALSE(Gameplay()->OnSkinMenu);
    EXPECT_EQ(HeroOnStage(), 0);

    // The daily reward of day 1.
    Press("Daily");
    Press("Claim");
    EXPECT_EQ(Saved().coin, 1000);
    EXPECT_TRUE(Saved().dailyClaimed);
    EXPECT_FALSE(Shown("Claim"));
    Press("DailyPopup/Close");

    // The shop gift: a video, 525 coins, then the lock.
    Press("Shop");
    Press("GetNow");
    EXPECT_EQ(Saved().coin, 1525);
    EXPECT_NE(eng::Prefs::Main().GetString(TimeManager::kShopRewardKey), "");
    EXPECT_TRUE(Shown("ShopPopup/Panel/Countdown"));
    EXPECT_FALSE(Shown("Shop/Dot"));
    Press("ShopPopup/Close");

    // Now Brann is affordable: bought, selected, and still on stage after back.
    Press("Skin");
    Press("Next");
    Press("Buy");
    EXPECT_EQ(Saved().coin, 25);
    EXPECT_EQ(Saved().unlockedCharacterIds, (std::vector<int>{0, 1}));
    EXPECT_EQ(Saved().currentCharacterId, 0);
    Press("Select");
    EXPECT_EQ(Saved().currentCharacterId, 1);
    Press("Back");
    EXPECT_EQ(HeroOnStage(), 1);
}

// Keys and controller buttons: an open popup holds them; on the menu itself
// Space starts the level, and South on a popup without a main button is
// swallowed rather than starting the fight behind it.
TEST_F(MenuTest, APopupHoldsTheGamesKeys) {
    world.AddSystem(std::make_unique<eng::KeyRouter>());
    auto press = [&](auto down) {
        eng::Input::BeginFrame();
        down(true);
        world.Step(fight::kFrame);
        eng::Input::BeginFrame();
        down(false);
        world.Step(fight::kFrame);
    };
    auto space = [](bool d) { eng::Input::SetKey(eng::Key::Space, d); };
    auto south = [](bool d) { eng::Input::SetPadButton(eng::PadButton::South, d); };
    eng::Input::SetPadCount(1);
    Press("Setting");
    ASSERT_TRUE(Shown("SettingPopup"));
    press(space);
    press(south);
    eng::Input::BeginFrame();
    eng::Input::SetKey(eng::Key::D, true);  // steering would start the level too
    world.Step(fight::kFrame);
    eng::Input::SetKey(eng::Key::D, false);
    EXPECT_TRUE(Gameplay()->OnMainMenu);
    EXPECT_TRUE(Shown("SettingPopup"));
    press([](bool d) { eng::Input::SetKey(eng::Key::Escape, d); });
    Run(0.6f);
    EXPECT_FALSE(Shown("SettingPopup"));
    press(space);
    EXPECT_FALSE(Gameplay()->OnMainMenu);
    EXPECT_TRUE(Shown("IngameScreen"));
    eng::Input::Reset();
}

// A level left through the pause popup: its coins are dropped and the menu
// offers the same level again.
TEST_F(MenuTest, PauseInAFightThenMainMenuAndYesDropsTheLevel) {
    auto* gm = Gameplay();
    // The first touch of the joystick (above the upgrade panels) starts the fight.
    Tap({540, 1000});
    ASSERT_FALSE(gm->OnMainMenu);
    ASSERT_TRUE(Shown("IngameScreen"));
    // Coins of three kills.
    for (int i = 0; i < 3; ++i) gm->AddCoin();
    Run(0.2f);
    ASSERT_GT(gm->totalCoin(), 0);

    const int loads = world.sceneLoadCount();
    Press("Pause");
    ASSERT_TRUE(Shown("PausePopup"));
    EXPECT_FLOAT_EQ(eng::Time::TimeScale(), 0.0f);
    Press("PausePopup/Panel/MainMenu");
    Press("PausePopup/Confirm/Panel/No");
    EXPECT_FALSE(Shown("PausePopup/Confirm"));
    EXPECT_FLOAT_EQ(eng::Time::TimeScale(), 0.0f);
    Press("PausePopup/Panel/MainMenu");
    Press("PausePopup/Confirm/Panel/Yes");
    EXPECT_FLOAT_EQ(eng::Time::TimeScale(), 1.0f);

    // A fresh scene on the main menu of the same level; nothing was banked.
    ASSERT_TRUE(Shown("MainScreen"));
    EXPECT_EQ(world.sceneLoadCount(), loads + 1);
    EXPECT_TRUE(Gameplay()->OnMainMenu);
    EXPECT_EQ(Gameplay()->totalCoin(), 0);
    EXPECT_EQ(DataManager::Instance()->userData.coin, 500);
    EXPECT_EQ(DataManager::Instance()->userData.currentLevel, 0);
    EXPECT_EQ(eng::Prefs::Main().GetString(DataManager::kUserDataKey), "");  // no change was ever saved
    EXPECT_EQ(Find("MainScreen/Level")->GetComponent<eng::Text>()->text, "LEVEL 1");
}

}  // namespace
