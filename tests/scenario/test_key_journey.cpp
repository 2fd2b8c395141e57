// A player with a keyboard only: from the main menu through the hero screen,
// the daily reward, the shop, the settings, a level with its pause and its
// end screens, and back, without one pointer event. Each step names the
// button the focus ring stands on.
#include <gtest/gtest.h>

#include "FightFixture.h"
#include "engine/platform/Application.h"
#include "engine/platform/Input.h"
#include "engine/ui/KeyTarget.h"
#include "game/Controller/DamageDetector.h"
#include "game/Controller/MapManager.h"
#include "game/Manager/DataManager.h"
#include "game/UI/SkinScreen.h"

namespace {

using eng::Key;
using Kovalt::Manager::DataManager;

// Counts what reaches Input besides keys.
struct PointerCounter : eng::InputFeedHook {
    int pointers = 0;
    bool OnFeed(const eng::InputFeed& f) override {
        if (f.kind == eng::InputFeed::Kind::Pointer) ++pointers;
        return true;
    }
};

struct KeyJourneyTest : fight::FightFixture {
    PointerCounter counter;

    void SetUp() override {
        fight::FightFixture::SetUp();
        world.AddSystem(std::make_unique<eng::KeyRouter>());
        eng::Input::SetFeedHook(&counter);
    }
    void TearDown() override {
        eng::Input::SetFeedHook(nullptr);
        eng::Application::ClearQuit();
        fight::FightFixture::TearDown();
    }

    // A key pressed for one frame, then a short wait for the screen to answer.
    void Key(eng::Key k, float settle = 0.1f) {
        eng::Input::BeginFrame();
        eng::Input::SetKey(k, true);
        world.Step(fight::kFrame);
        eng::Input::BeginFrame();
        eng::Input::SetKey(k, false);
        world.Step(fight::kFrame);
        Run(settle);
    }
    void Keys(std::initializer_list<eng::Key> keys) {
        for (eng::Key k : keys) Key(k);
    }
    // The name of the button the focus ring is on ("" when none).
    std::string Focus() {
        eng::KeyTarget* t = eng::KeyTarget::Focused();
        eng::Button* b = t ? t->FocusedButton() : nullptr;
        return b ? b->gameObject()->name : "";
    }
    bool Shown(const char* path) { return Find(path) != nullptr; }
    int Coins() { return DataManager::Instance()->userData.coin; }
    // Holds Up (straight ahead) until `done`.
    template <class Done>
    bool HoldAhead(float seconds, Done done) {
        bool reached = false;
        eng::Input::SetKey(Key::Up, true);
        for (int i = 0; i < int(seconds * 60) && !(reached = done()); ++i) Step();
        eng::Input::SetKey(Key::Up, false);
        Step();
        return reached;
    }
    void ClearSection() {
        for (auto* e : Enemies()) {
            Gameplay()->AddCoin();
            e->damageDetector()->TakeDamageMyself();
        }
        Run(0.1f);
    }
};

TEST_F(KeyJourneyTest, EveryScreenPlaysWithKeysAlone) {
    {
        DataManager::UserData rich;
        rich.coin = 5000;
        rich.unlockedCharacterIds = {0};
        eng::Prefs::Main().SetString(DataManager::kUserDataKey, DataManager::ToJson(rich));
    }
    Kovalt::GameContent content;
    std::string err;
    ASSERT_TRUE(Kovalt::Boot::LoadContent(eng::ContentDir(), content, &err)) << err;
    Kovalt::Boot::RegisterScenes(world, content);
    Kovalt::Boot::Start(world);
    Run(4.3f);
    ASSERT_EQ(world.activeScene(), Kovalt::Boot::kGameScene);
    Run(0.2f);
    ASSERT_TRUE(Shown("MainScreen"));

    // The main menu opens on Start (the "touch to fight" hint); the arrows
    // reach the upgrades and the bottom row.
    EXPECT_EQ(Focus(), "TouchToFight");
    Key(Key::Down);
    EXPECT_EQ(Focus(), "UpgradeHealth");
    Key(Key::Left);
    EXPECT_EQ(Focus(), "UpgradeAttack");
    Key(Key::Right);
    Key(Key::Right);
    EXPECT_EQ(Focus(), "UpgradeCoin");
    const int beforeUpgrade = Coins();
    Key(Key::Return);
    EXPECT_LT(Coins(), beforeUpgrade) << "Enter bought the coin upgrade";
    EXPECT_EQ(DataManager::Instance()->userData.goldLv, 1);

    // Heroes: the shown hero's button has the focus; Right pages to the next
    // hero, whose price Enter pays, and then Enter selects it.
    Keys({Key::Down, Key::Left, Key::Left});
    EXPECT_EQ(Focus(), "Skin");
    Key(Key::Return, 0.6f);
    ASSERT_TRUE(Shown("SkinScreen"));
    EXPECT_EQ(Focus(), "Select");
    auto* skin = Find("SkinScreen")->GetComponent<Kovalt::UI::SkinScreen>();
    Key(Key::Right, 0.6f);
    EXPECT_EQ(skin->characterIndex(), 1);
    EXPECT_EQ(Focus(), "Buy");
    Key(Key::Return, 0.3f);
    EXPECT_EQ(Focus(), "Select") << "bought: the focus follows the hero's new button";
    Key(Key::Return, 0.3f);
    EXPECT_EQ(DataManager::Instance()->userData.currentCharacterId, 1);
    Key(Key::Left, 0.6f);
    EXPECT_EQ(skin->characterIndex(), 0);
    Key(Key::Up);
    EXPECT_EQ(Focus(), "Pre");  // the arrows beside the hero are buttons too
    Key(Key::Up);
    EXPECT_EQ(Focus(), "Back");
    Key(Key::Return, 0.6f);
    EXPECT_FALSE(Shown("SkinScreen"));
    EXPECT_EQ(Focus(), "TouchToFight") << "the menu opens on Start again";

    // The daily reward: Claim has the focus.
    Keys({Key::Down, Key::Right, Key::Down});
    EXPECT_EQ(Focus(), "Daily");
    Key(Key::Return, 0.6f);
    ASSERT_TRUE(Shown("DailyPopup"));
    EXPECT_EQ(Focus(), "Claim");
    const int beforeClaim = Coins();
    Key(Key::Return, 0.6f);
    EXPECT_GT(Coins(), beforeClaim);
    Key(Key::Escape, 0.6f);
    EXPECT_FALSE(Shown("DailyPopup"));

    // The shop: the gift's button has the focus; Escape closes.
    Key(Key::Left);
    EXPECT_EQ(Focus(), "Shop");
    Key(Key::Return, 0.6f);
    ASSERT_TRUE(Shown("ShopPopup"));
    EXPECT_EQ(Focus(), "GetNow");
    Key(Key::Escape, 0.6f);
    EXPECT_FALSE(Shown("ShopPopup"));

    // Settings: the gear at the top; the ticks, rate and privacy below it.
    Keys({Key::Up, Key::Up, Key::Up});
    EXPECT_EQ(Focus(), "Setting");
    Key(Key::Return, 0.6f);
    ASSERT_TRUE(Shown("SettingPopup"));
    EXPECT_EQ(Focus(), "Sound");
    const bool sound = DataManager::Instance()->IsSoundOn();
    Key(Key::Return);
    EXPECT_NE(DataManager::Instance()->IsSoundOn(), sound);
    Key(Key::Down);
    EXPECT_EQ(Focus(), "Music");
    const bool music = DataManager::Instance()->IsMusicOn();
    Key(Key::Return);
    EXPECT_NE(DataManager::Instance()->IsMusicOn(), music);
    Key(Key::Down);
    EXPECT_EQ(Focus(), "Rate");
    Key(Key::Down);
    EXPECT_EQ(Focus(), "Privacy");
    Key(Key::Escape, 0.6f);
    EXPECT_FALSE(Shown("SettingPopup"));

    // One Escape too many asks, with No on focus.
    Key(Key::Escape, 0.6f);
    ASSERT_TRUE(Shown("QuitPopup"));
    EXPECT_EQ(Focus(), "No");
    Key(Key::Return, 0.6f);
    EXPECT_FALSE(Shown("QuitPopup"));
    EXPECT_FALSE(eng::Application::QuitRequested());

    // Start: the level begins.
    EXPECT_EQ(Focus(), "Setting");
    Keys({Key::Down, Key::Up});
    EXPECT_EQ(Focus(), "TouchToFight");
    Key(Key::Return);
    ASSERT_FALSE(Gameplay()->OnMainMenu);
    ASSERT_TRUE(Shown("IngameScreen"));

    // Pause: Resume first; Main menu asks, and Enter there answers No.
    Key(Key::Escape, 0.6f);
    ASSERT_TRUE(Shown("PausePopup"));
    EXPECT_EQ(Focus(), "Resume");
    Key(Key::Down);
    EXPECT_EQ(Focus(), "MainMenu");
    Key(Key::Return, 0.6f);
    ASSERT_TRUE(Shown("PausePopup/Confirm"));
    EXPECT_EQ(Focus(), "No");
    Key(Key::Return, 0.3f);
    EXPECT_FALSE(Shown("PausePopup/Confirm"));
    Key(Key::Up);
    EXPECT_EQ(Focus(), "Resume");
    Key(Key::Return, 0.6f);
    EXPECT_FALSE(Shown("PausePopup"));

    // The fight (its blows are other tests' business), run with the arrow keys.
    auto* map = Kovalt::Controller::MapManager::Instance();
    ASSERT_NE(map, nullptr);
    const int sections = map->TotalModules();
    for (int k = 0; k < sections; ++k) {
        ClearSection();
        if (k + 1 == sections) break;
        ASSERT_TRUE(HoldAhead(25, [&] { return map->currentModulesIndex == k + 1; })) << "section " << k;
    }
    // Won: the big x3 has the focus; Down reaches No thanks.
    Run(1.2f);
    ASSERT_TRUE(Shown("WinScreen"));
    EXPECT_EQ(Focus(), "Video");
    Key(Key::Down);
    EXPECT_EQ(Focus(), "NoThanks");
    Key(Key::Return, 0.6f);
    ASSERT_TRUE(Shown("MainScreen"));
    EXPECT_EQ(DataManager::Instance()->userData.currentLevel, 1);

    // A lost level: Revive has the focus while the offer runs, Continue after.
    EXPECT_EQ(Focus(), "TouchToFight");
    Key(Key::Return);
    ASSERT_TRUE(Shown("IngameScreen"));
    Hero()->damageDetector()->TakeDamageMyself();
    Run(3.0f);
    ASSERT_TRUE(Shown("ReviveScreen"));
    EXPECT_EQ(Focus(), "Revive");
    Run(5.5f);
    EXPECT_EQ(Focus(), "ReviveContinue");
    Key(Key::Return, 0.5f);
    ASSERT_TRUE(Shown("LoseScreen"));
    EXPECT_EQ(Focus(), "LoseContinue");
    Key(Key::Return, 0.6f);
    ASSERT_TRUE(Shown("MainScreen"));

    EXPECT_EQ(counter.pointers, 0);
}

}  // namespace
