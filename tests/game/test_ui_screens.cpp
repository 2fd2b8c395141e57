// The screens' rules: the HUD's combo, cheers and stage markers, the upgrade
// panels and the level bar of the main menu, and what the end screens pay.
#include <gtest/gtest.h>

#include <algorithm>

#include "UiFixture.h"
#include "engine/core/Time.h"
#include "game/Controller/MapManager.h"
#include "game/Controller/MapModule.h"
#include "game/UI/Widgets.h"

using namespace testgame;

namespace {

using Kovalt::UI::IngameScreen;
using Kovalt::UI::MainScreen;

struct ScreensTest : UiFixture {
    IngameScreen* Hud() { return gui->ingameScreen.get(); }
    MainScreen* Menu() { return gui->mainScreen.get(); }
    size_t Events(const char* name) {
        return size_t(std::count_if(analytics.events.begin(), analytics.events.end(),
                                    [&](const eng::AnalyticsEvent& e) { return e.name == name; }));
    }
};

TEST_F(ScreensTest, ComboCountsAndCheersFromTheFifthHit) {
    gui->OnStartGame();
    IngameScreen* hud = Hud();
    eng::GameObject* toast = hud->toastText->gameObject();
    for (int n = 1; n <= 4; ++n) {
        hud->UpdateCombo(n);
        EXPECT_EQ(hud->comboText->text, "x" + std::to_string(n));
        EXPECT_TRUE(hud->combo->activeSelf());
        EXPECT_FALSE(toast->activeSelf()) << n;
    }
    Step();
    hud->UpdateCombo(5);
    EXPECT_FLOAT_EQ(hud->comboText->transform().localScale().x, 1.5f);  // the bounce starts over
    EXPECT_TRUE(toast->activeSelf());
    const auto& t = hud->toasts;
    EXPECT_NE(std::find(t.begin(), t.end(), hud->toastText->text), t.end()) << hud->toastText->text;
    EXPECT_EQ(t[0], "NICE!!!");
    EXPECT_EQ(t[3], "AWESOME!!");
    // A reset hides the counter, not the cheer, which goes when its tween ends.
    hud->UpdateCombo(0);
    EXPECT_FALSE(hud->combo->activeSelf());
    EXPECT_TRUE(toast->activeSelf());
    Seconds(0.45f);
    EXPECT_TRUE(toast->activeSelf());
    Seconds(0.1f);
    EXPECT_FALSE(toast->activeSelf());
    // The coins pop.
    hud->UpdateCoin(37);
    EXPECT_EQ(hud->coinText->text, "+37");
    EXPECT_FLOAT_EQ(hud->coinText->transform().localScale().x, 1.25f);
}

TEST_F(ScreensTest, StageMarkersShowTheSectionsAndPopTheCurrentOne) {
    Kovalt::Controller::MapManager* map = nullptr;
    map = world.CreateObject("MapManager")->AddComponent<Kovalt::Controller::MapManager>();
    for (int i = 0; i < 3; ++i)
        map->modules.emplace_back(world.CreateObject("Section")->AddComponent<Kovalt::Controller::MapModule>());
    map->currentModulesIndex = 1;
    gui->OnStartGame();  // the HUD refreshes on activation
    IngameScreen* hud = Hud();
    ASSERT_EQ(hud->stages.size(), 9u);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(hud->stages[size_t(i)]->activeSelf(), i < 3) << i;
    auto reached = [&](int i) { return hud->stages[size_t(i)]->transform().GetChild(1); };
    EXPECT_TRUE(reached(0)->gameObject()->activeSelf());
    EXPECT_TRUE(reached(1)->gameObject()->activeSelf());
    EXPECT_FALSE(reached(2)->gameObject()->activeSelf());
    EXPECT_FLOAT_EQ(reached(1)->localScale().x, 2.0f);
    EXPECT_FLOAT_EQ(reached(0)->localScale().x, 1.0f);
    Seconds(1.05f);
    EXPECT_NEAR(reached(1)->localScale().x, 1.0f, 1e-4f);
    // Markers line up centred: the three in the middle of the row.
    const float c0 = hud->stages[0]->GetComponent<eng::RectTransform>()->CanvasCenter().x;
    const float c2 = hud->stages[2]->GetComponent<eng::RectTransform>()->CanvasCenter().x;
    EXPECT_NEAR((c0 + c2) * 0.5f, 540, 0.5f);
}

TEST_F(ScreensTest, UpgradePanelsOfferVideosUntilAffordableAndBuy) {
    // A new profile: 500 coins, every price 600.
    for (const char* p : {"UpgradeAttack", "UpgradeHealth", "UpgradeCoin"}) {
        const std::string panel = p;
        EXPECT_EQ(TextOf(panel + "/Level"), "LEVEL 1") << p;
        EXPECT_TRUE(Shown(panel + "/VideoUpgrade")) << p;
        EXPECT_FALSE(Shown(panel + "/Price")) << p;
        EXPECT_FALSE(Shown(panel + "/Dot")) << p;
        EXPECT_TRUE(Find(panel)->GetComponent<eng::Button>()->interactable) << "a video is ready";
    }
    // A free upgrade by video: the level rises, the coins stay.
    ASSERT_TRUE(Tap("UpgradeHealth"));
    Step();
    EXPECT_EQ(dm->userData.healthLv, 1);
    EXPECT_EQ(dm->userData.coin, 500);
    EXPECT_EQ(Events("free_upgrade"), 1u);
    EXPECT_EQ(TextOf("UpgradeHealth/Level"), "LEVEL 2");

    dm->AddCoin(100);
    Menu()->CheckUpgradeState();
    EXPECT_TRUE(Shown("UpgradeAttack/Dot"));
    EXPECT_EQ(TextOf("UpgradeAttack/Price"), "600<sprite=0>");
    EXPECT_FALSE(Shown("UpgradeAttack/VideoUpgrade"));
    EXPECT_FALSE(Shown("UpgradeHealth/Dot"));  // 700 now
    ASSERT_TRUE(Tap("UpgradeAttack"));
    EXPECT_EQ(dm->userData.coin, 0);
    EXPECT_EQ(dm->userData.attackLv, 1);
    EXPECT_EQ(TextOf("UpgradeAttack/Level"), "LEVEL 2");
    for (const char* p : {"UpgradeAttack", "UpgradeHealth", "UpgradeCoin"})
        EXPECT_TRUE(Shown(std::string(p) + "/VideoUpgrade")) << p;
    EXPECT_EQ(Events("free_upgrade"), 1u);
}

TEST_F(ScreensTest, LevelBarShowsTheGroupOfFiveAndThePassedTabs) {
    struct Case {
        int level;
        const char *first, *last;
        int tabs;  // tabs shown, from the first
    } cases[] = {{0, "1", "5", 0}, {4, "1", "5", 4}, {5, "6", "10", 0}, {12, "11", "15", 2}};
    for (const Case& c : cases) {
        dm->userData.currentLevel = c.level;
        Menu()->LoadLevelBar();
        EXPECT_EQ(Menu()->preLevelText->text, c.first) << c.level;
        EXPECT_EQ(Menu()->nextLevelText->text, c.last) << c.level;
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(Menu()->levelTabs[size_t(i)]->gameObject()->activeSelf(), i < c.tabs) << c.level << " " << i;
    }
}

TEST_F(ScreensTest, WinPaysOnceOrThreeTimesAndAdvances) {
    struct Case {
        const char* button;
        int coins, paid;
    } cases[] = {{"NoThanks", 120, 120}, {"Video", 120, 360}, {"NoThanks", 0, 0}};
    int loads = world.sceneLoadCount();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        const int coin0 = dm->userData.coin, level0 = dm->userData.currentLevel;
        gui = Kovalt::Manager::GuiManager::Instance();
        if (!gui) gui = Kovalt::UI::BuildGameUI(world, nullptr);
        Step();
        gui->ShowEndScreen(true, c.coins);
        EXPECT_EQ(TextOf("WinScreen/Panel/Level"), "LEVEL " + std::to_string(level0 + 1));
        Seconds(1.05f);
        EXPECT_EQ(TextOf("WinScreen/Panel/Coins"), "+" + std::to_string(c.coins) + "<sprite=0>");
        ASSERT_TRUE(Tap(c.button));
        Step(1 / 60.0f, 2);  // the video's reward runs at the dispatcher's next frame
        EXPECT_EQ(dm->userData.coin, coin0 + c.paid);
        EXPECT_EQ(dm->userData.currentLevel, level0 + 1);
        EXPECT_EQ(world.sceneLoadCount(), ++loads);
        EXPECT_EQ(Kovalt::Manager::GuiManager::Instance(), nullptr);  // the scene went with its screens
        gui = nullptr;
    }
    EXPECT_EQ(Events("win_screen"), 3u);
}

TEST_F(ScreensTest, ReviveCountsDownThenOnlyContinueLeadsToTheLoss) {
    gui->OnStartGame();
    gui->ShowEndScreen(false, 50);
    auto* revive = gui->endgameScreen->reviveScreen.get();
    EXPECT_EQ(revive->countDownText->text, "5");
    EXPECT_FLOAT_EQ(revive->countDownText->transform().localScale().x, 0.1f);
    EXPECT_TRUE(Shown("Revive"));
    EXPECT_FALSE(Shown("ReviveContinue"));
    EXPECT_EQ(TextOf("ReviveScreen/Panel/Title"), "REVIVE?");
    EXPECT_FALSE(Shown("ReviveScreen/Panel/Expired"));
    Seconds(0.12f);  // each wait ends on the first frame past its second
    for (int n = 4; n >= 1; --n) {
        Seconds(1);
        EXPECT_EQ(revive->countDownText->text, std::to_string(n));
    }
    Seconds(0.85f);
    EXPECT_FALSE(Shown("ReviveContinue"));  // the 1 stays its full second
    Seconds(0.15f);
    EXPECT_TRUE(Shown("ReviveContinue"));
    EXPECT_FALSE(Shown("Revive"));
    EXPECT_FALSE(Shown("ReviveScreen/Panel/CountDown"));
    // No question over a lone Continue: the panel says what happened.
    EXPECT_EQ(TextOf("ReviveScreen/Panel/Title"), "TIME'S UP");
    EXPECT_TRUE(Shown("ReviveScreen/Panel/Expired"));
    EXPECT_EQ(TextOf("ReviveScreen/Panel/Expired"), "The revive offer ran out.");

    ASSERT_TRUE(Tap("ReviveContinue"));
    EXPECT_TRUE(Shown("LoseScreen"));
    EXPECT_FALSE(Shown("ReviveScreen"));
    EXPECT_EQ(Events("revive_screen"), 1u);
    Seconds(1.05f);
    EXPECT_EQ(TextOf("LoseScreen/Panel/Coins"), "+50<sprite=0>");
    const int coin0 = dm->userData.coin, level0 = dm->userData.currentLevel;
    const int loads = world.sceneLoadCount();
    ASSERT_TRUE(Tap("LoseContinue"));
    Step();
    EXPECT_EQ(dm->userData.coin, coin0 + 50);
    EXPECT_EQ(dm->userData.currentLevel, level0);  // a loss does not advance
    EXPECT_EQ(world.sceneLoadCount(), loads + 1);
}

TEST_F(ScreensTest, ReviveRewardBringsTheHudBackAndAFreshCountdownNextTime) {
    gui->OnStartGame();
    gui->ShowEndScreen(false, 10);
    Seconds(2);
    ASSERT_TRUE(Tap("Revive"));
    Step();
    EXPECT_TRUE(Shown("IngameScreen"));
    EXPECT_FALSE(Shown("EndgameScreen"));
    gui->ShowEndScreen(false, 10);  // dying again: from 5 again
    EXPECT_EQ(gui->endgameScreen->reviveScreen->countDownText->text, "5");
    EXPECT_EQ(TextOf("ReviveScreen/Panel/Title"), "REVIVE?");
}

struct SimulatedScreensTest : ScreensTest {
    void SetUp() override { Build(eng::SimulatedVideoService::Mode::Simulated); }
};

TEST_F(SimulatedScreensTest, AReviveWatchedInTheLastSecondRevivesAndTheFightWaitsForTheClose) {
    video->noFillChance = 0;
    Seconds(3.1f);  // a video has loaded
    gui->OnStartGame();
    gui->ShowEndScreen(false, 10);
    Seconds(4);
    const std::string shown = gui->endgameScreen->reviveScreen->countDownText->text;
    ASSERT_TRUE(Tap("Revive"));  // three seconds of video, longer than the offer has left
    Seconds(1.5f);
    // The game holds still under the video: the offer has not moved on.
    EXPECT_EQ(gui->endgameScreen->reviveScreen->countDownText->text, shown);
    EXPECT_FALSE(Shown("ReviveContinue"));
    Seconds(2);
    EXPECT_TRUE(Shown("IngameScreen"));
    EXPECT_FALSE(Shown("EndgameScreen"));
    // The revived hero fights on once the player closes the video.
    EXPECT_FLOAT_EQ(eng::Time::TimeScale(), 0.0f);
    ASSERT_TRUE(Tap("CloseVideo"));
    EXPECT_FLOAT_EQ(eng::Time::TimeScale(), 1.0f);
}

// A video service that lets the game run on under its video (ours holds it
// still): the offer runs out first, and the reward that comes after it still
// brings the hero back.
TEST_F(SimulatedScreensTest, AReviveRewardArrivingAfterTheOfferRanOutStillRevives) {
    video->noFillChance = 0;
    Seconds(3.1f);  // a video has loaded
    gui->OnStartGame();
    gui->ShowEndScreen(false, 10);
    Seconds(4);
    ASSERT_TRUE(Tap("Revive"));  // three seconds of video, longer than the offer has left
    Step();
    eng::Time::SetTimeScale(1);  // the game goes on under the video
    Seconds(1.5f);
    EXPECT_TRUE(Shown("ReviveContinue")) << "the offer ran out during the video";
    EXPECT_FALSE(Shown("Revive"));
    Seconds(2);
    EXPECT_TRUE(Shown("IngameScreen"));
    EXPECT_FALSE(Shown("EndgameScreen"));
    ASSERT_TRUE(Tap("CloseVideo"));
}

}  // namespace
