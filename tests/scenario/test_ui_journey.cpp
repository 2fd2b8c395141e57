// A new player's first level through the screens alone: the loading bar, the
// main menu, the first touch, the fight, the win screen's no-thanks, and the
// main menu of level 2 with the coins banked. Every press is a pointer event
// at the button's place on the canvas.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include <nlohmann/json.hpp>

#include "FightFixture.h"
#include "app/LevelReport.h"
#include "engine/audio/AudioSource.h"
#include "engine/services/RewardedVideo.h"
#include "game/Manager/EffectManager.h"
#include "tests/TempDir.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UICanvas.h"
#include "game/Controller/DamageDetector.h"
#include "game/Controller/MapManager.h"
#include "game/Manager/DataManager.h"
#include "game/Manager/GuiManager.h"
#include "game/UI/EndgameScreen.h"

namespace {

using Kovalt::Manager::DataManager;

struct JourneyTest : fight::FightFixture {
    void TearDown() override {
        eng::RewardedVideoService::SetMain(
            std::make_unique<eng::SimulatedVideoService>(eng::SimulatedVideoService::Mode::Never));
        fight::FightFixture::TearDown();
    }
    // The game from its loading screen to the main menu, with videos that
    // are always ready and reward at once.
    void Boot() {
        eng::RewardedVideoService::SetMain(
            std::make_unique<eng::SimulatedVideoService>(eng::SimulatedVideoService::Mode::Instant, 3));
        Kovalt::GameContent content;
        std::string err;
        ASSERT_TRUE(Kovalt::Boot::LoadContent(eng::ContentDir(), content, &err)) << err;
        Kovalt::Boot::RegisterScenes(world, content);
        Kovalt::Boot::Start(world);
        Run(4.3f);
        ASSERT_EQ(world.activeScene(), Kovalt::Boot::kGameScene);
        Step();
        ASSERT_NE(Find("MainScreen"), nullptr);
    }
    // Runs until `shown` is on screen, at most `seconds`.
    bool RunUntilShown(const char* shown, float seconds) {
        for (int i = 0; i < int(seconds * 60) && !Find(shown); ++i) Step();
        return Find(shown) != nullptr;
    }
    std::string TextOf(const char* path) {
        eng::GameObject* g = Find(path);
        auto* t = g ? g->GetComponent<eng::Text>() : nullptr;
        return t ? t->text : "<none>";
    }
    // The test's stand-in for the fight: each enemy of the section falls with
    // the coins of a kill.
    void ClearSection() {
        for (auto* e : Enemies()) {
            Gameplay()->AddCoin();
            e->damageDetector()->TakeDamageMyself();
        }
        Run(0.1f);
    }
};

TEST_F(JourneyTest, FreshProfileWinsLevelOneAndMeetsLevelTwo) {
    Kovalt::GameContent content;
    std::string err;
    ASSERT_TRUE(Kovalt::Boot::LoadContent(eng::ContentDir(), content, &err)) << err;
    Kovalt::Boot::RegisterScenes(world, content);
    Kovalt::Boot::Start(world);

    // The loading bar: never the game before four seconds, the game soon after.
    Run(3.9f);
    EXPECT_EQ(world.activeScene(), Kovalt::Boot::kLoadingScene);
    EXPECT_NE(Find("LoadingCanvas"), nullptr);
    Run(0.3f);
    ASSERT_EQ(world.activeScene(), Kovalt::Boot::kGameScene);
    Step();

    DataManager* dm = DataManager::Instance();
    ASSERT_NE(dm, nullptr);
    EXPECT_EQ(dm->userData.coin, 500);
    EXPECT_EQ(dm->userData.currentLevel, 0);
    EXPECT_NE(Find("MainScreen"), nullptr);
    EXPECT_EQ(TextOf("MainScreen/Level"), "LEVEL 1");

    // The first touch that no button takes starts the fight.
    Tap({540, 1100});
    EXPECT_EQ(Find("MainScreen"), nullptr);
    ASSERT_NE(Find("IngameScreen"), nullptr);
    EXPECT_EQ(TextOf("IngameScreen/Stage"), "LEVEL 1");

    auto* map = Kovalt::Controller::MapManager::Instance();
    ASSERT_NE(map, nullptr);
    const int sections = map->TotalModules();
    for (int k = 0; k < sections; ++k) {
        ClearSection();
        if (k + 1 == sections) break;
        const std::string coins = std::to_string(Gameplay()->totalCoin());
        EXPECT_EQ(TextOf("IngameScreen/Coins/CoinText"), "+" + coins);
        ASSERT_TRUE(RunAhead(25, [&] { return map->currentModulesIndex == k + 1; })) << "section " << k;
    }
    const int earned = Gameplay()->totalCoin();
    EXPECT_GT(earned, 0);

    // The win screen counts the coins up over a second.
    ASSERT_NE(Find("WinScreen"), nullptr);
    EXPECT_EQ(Find("ReviveScreen"), nullptr);
    EXPECT_EQ(TextOf("WinScreen/Panel/Level"), "LEVEL 1");
    Run(1.1f);
    const std::string coins = std::to_string(earned);
    EXPECT_EQ(TextOf("WinScreen/Panel/Coins"), "+" + coins + "<sprite=0>");
    EXPECT_EQ(dm->userData.coin, 500);  // not banked yet

    Press("NoThanks");
    Run(0.5f);  // the game scene loads anew
    EXPECT_EQ(dm, DataManager::Instance());
    EXPECT_EQ(dm->userData.coin, 500 + earned);
    EXPECT_EQ(dm->userData.currentLevel, 1);
    ASSERT_NE(Find("MainScreen"), nullptr);
    EXPECT_EQ(TextOf("MainScreen/Level"), "LEVEL 2");
    EXPECT_EQ(TextOf("MainScreen/Wallet/Balance"), std::to_string(500 + earned));
    EXPECT_EQ(Find("WinScreen"), nullptr);
    // Stored, too: the profile in the store has the new level and coins.
    DataManager::UserData stored;
    ASSERT_TRUE(DataManager::FromJson(eng::Prefs::Main().GetString(DataManager::kUserDataKey), stored));
    EXPECT_EQ(stored.currentLevel, 1);
    EXPECT_EQ(stored.coin, 500 + earned);
}

// The revive screen's Revive (a video) brings the hero back where he fell;
// Continue after a second death leaves him down and shows the loss. The
// level's report counts the fight only (not the ten seconds on the main
// menu, nor the end screens) and its revive, and so does the totals line.
TEST_F(JourneyTest, ReviveBringsTheHeroBackContinueLosesAndTheReportCountsTheFightAndTheRevive) {
    testutil::TempDir dir("journey-report");
    tv::LevelReport report;
    std::string err;
    ASSERT_TRUE(report.Open(dir / "report.jsonl", &err)) << err;
    afterFrame = [&] { report.AfterFrame(fight::kFrame); };
    Boot();
    Run(10);  // a while on the main menu
    Tap({540, 1100});
    ASSERT_FALSE(Gameplay()->OnMainMenu);
    int fightFrames = 0;
    auto fight = [&](float seconds) {
        Run(seconds);
        fightFrames += int(seconds / fight::kFrame + 0.5f);
    };
    fight(3);
    Kovalt::Controller::Character* hero = Hero();
    ASSERT_NE(hero, nullptr);
    hero->damageDetector()->TakeDamageMyself();
    fightFrames += 1;  // the frame of the death counts
    ASSERT_TRUE(RunUntilShown("Revive", 6));
    ASSERT_TRUE(hero->IsDied);
    Press("Revive");
    Step(2);  // the reward reaches the game at the dispatcher's next frame
    EXPECT_FALSE(hero->IsDied);
    EXPECT_GT(hero->damageDetector()->health, 0);
    ASSERT_NE(Find("IngameScreen"), nullptr);
    EXPECT_EQ(Find("ReviveScreen"), nullptr);
    EXPECT_FALSE(Gameplay()->isEnded);
    fight(2);

    hero->damageDetector()->TakeDamageMyself();
    ASSERT_TRUE(RunUntilShown("ReviveContinue", 10)) << "the offer runs out";
    Press("ReviveContinue");
    EXPECT_TRUE(hero->IsDied);
    ASSERT_TRUE(RunUntilShown("LoseContinue", 3));
    Run(2);  // the end screen's time is no fight
    Press("LoseContinue");
    Run(0.5f);  // the game scene loads anew: the level's line is written
    afterFrame = nullptr;
    report.Finish();

    std::vector<nlohmann::json> lines;
    {
        std::ifstream in(dir / "report.jsonl");
        for (std::string l; std::getline(in, l);) lines.push_back(nlohmann::json::parse(l));
    }
    ASSERT_EQ(lines.size(), 2u) << testutil::ReadAll(dir / "report.jsonl");
    const nlohmann::json& level = lines[0];
    EXPECT_EQ(level["result"], "lose");
    EXPECT_EQ(level["revives"], 1);
    // Up to the second death's frame; a little more while the revive's reward
    // comes in. Never the menu's ten seconds.
    EXPECT_GE(level["sim_seconds"].get<double>(), fightFrames * fight::kFrame - 0.05);
    EXPECT_LE(level["sim_seconds"].get<double>(), fightFrames * fight::kFrame + 0.2);
    EXPECT_EQ(level["boss_seconds"], 0.0) << "level 1 has no boss";
    EXPECT_EQ(lines[1]["totals"], true);
    EXPECT_EQ(lines[1]["revives"], 1);
    EXPECT_EQ(lines[1]["losses"], 1);
    EXPECT_EQ(lines[1]["sim_seconds"], level["sim_seconds"]);
}

// An upgrade bought on the main screen shows on the hero waiting there at
// once: health raises his health, coin gain leaves him as he was.
TEST_F(JourneyTest, AnUpgradeBoughtOnTheMainScreenRefreshesTheWaitingHero) {
    eng::Prefs::Main().SetString(DataManager::kUserDataKey, R"({"coin":5000,"dailyClaimed":true})");
    Boot();
    Kovalt::Controller::Character* hero = Hero();
    ASSERT_NE(hero, nullptr);
    auto* dd = hero->damageDetector();
    const int health = dd->maxHealth, attack = dd->attack;
    Press("UpgradeCoin");
    Step();
    EXPECT_EQ(DataManager::Instance()->userData.goldLv, 1);
    EXPECT_EQ(dd->maxHealth, health);
    EXPECT_EQ(dd->attack, attack);
    Press("UpgradeHealth");
    Step();
    EXPECT_EQ(DataManager::Instance()->userData.healthLv, 1);
    EXPECT_GT(dd->maxHealth, health);
    EXPECT_EQ(dd->health, dd->maxHealth);
    Press("UpgradeAttack");
    Step();
    EXPECT_GT(dd->attack, attack);
}

// The music switch in the settings takes effect at once: off, the menu
// music stops that frame; on again, it plays again.
TEST_F(JourneyTest, TheMusicSwitchInTheSettingsTakesEffectAtOnce) {
    Boot();
    Run(2);  // the menu music has faded in
    auto* em = Kovalt::Manager::EffectManager::Instance();
    ASSERT_NE(em, nullptr);
    eng::AudioSource* menu = em->menuMusic.get();
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(menu->isPlaying());
    ASSERT_GT(menu->volume, 0.1f);
    Press("Setting");
    Run(0.6f);
    Press("SettingPopup/Panel/Music");
    EXPECT_FALSE(menu->isPlaying());
    EXPECT_EQ(menu->volume, 0.0f);
    Run(1);
    EXPECT_FALSE(menu->isPlaying()) << "nothing fades it back in";
    Press("SettingPopup/Panel/Music");
    Run(1);
    EXPECT_TRUE(menu->isPlaying());
    EXPECT_GT(menu->volume, 0.1f);
}

}  // namespace
