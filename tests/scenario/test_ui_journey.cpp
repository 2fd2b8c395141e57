// A new player's first level through the screens alone: the loading bar, the
// main menu, the first touch, the fight, the win screen's no-thanks, and the
// main menu of level 2 with the coins banked. Every press is a pointer event
// at the button's place on the canvas.
#include <gtest/gtest.h>

#include "FightFixture.h"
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

}  // namespace
