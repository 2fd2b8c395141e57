// The hero selection screen, the daily reward and the shop gift, pressed
// through their buttons as a player would.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "UiFixture.h"
#include "engine/anim/Animator.h"
#include "engine/platform/Prefs.h"
#include "game/Manager/TimeManager.h"
#include "game/UI/Widgets.h"

using namespace testgame;
using Kovalt::Manager::DataManager;
using Kovalt::Manager::TimeManager;

namespace {

// Presses go by object name through the fixture. Handlers are called directly where a test must
// get past a button's state or act before the next frame runs. Changes are checked in memory
// through dm and in the store through Saved.
struct PopupTest : UiFixture {
    Kovalt::UI::SkinScreen* skin() { return gui->skinScreen.get(); }
    Kovalt::UI::DailyPopup* daily() { return gui->dailyPopup.get(); }
    Kovalt::UI::ShopPopup* shop() { return gui->shopPopup.get(); }

    eng::Button* ButtonOf(const std::string& name) {
        eng::GameObject* g = Find(name);
        return g ? g->GetComponent<eng::Button>() : nullptr;
    }
    // An object that is missing or has no Button counts as not interactable, so a false result
    // alone does not show that the button exists.
    bool Interactable(const std::string& name) {
        eng::Button* b = ButtonOf(name);
        return b && b->interactable;
    }
    // Reads the profile back from the store, so a check on it also proves that the change was
    // written. EXPECT is used because ASSERT needs a function that returns void; after a parse
    // failure the caller still gets a profile, but the test is marked as failed.
    DataManager::UserData Saved() {
        DataManager::UserData u;
        EXPECT_TRUE(DataManager::FromJson(Stored(DataManager::kUserDataKey), u));
        return u;
    }
    // A failed ASSERT leaves only this helper, and the calling test goes on.
    void OpenHeroes() {
        ASSERT_TRUE(Tap("Skin"));
        ASSERT_TRUE(Shown("SkinScreen"));
    }
    // Which of the faces of the six day tiles show: highlight, lastDay, nextDay.
    std::string Faces(int day) {
        const auto& c = daily()->days[size_t(day)];
        // Each face has a fixed place, with a dash when it is off. Today's tile once claimed
        // therefore reads HL-, and a day to come reads --N.
        std::string s;
        s += c.highlight->activeSelf() ? 'H' : '-';
        s += c.lastDay->activeSelf() ? 'L' : '-';
        s += c.nextDay->activeSelf() ? 'N' : '-';
        return s;
    }
    TimeManager* MakeTimeManager() {
        TimeManager* tm = nullptr;
        world.Batch([&] {
            tm = world.CreateObject("TimeManager")->AddComponent<TimeManager>();
            tm->shopRewardTimer.hh = 4;
        });
        // One frame runs here, so the manager's scene start and its first countdown update are
        // over when the test gets it.
        Step();
        return tm;
    }
};

struct PopupNoVideoTest : PopupTest {
    // Takes the place of the default setup, so the UI is built from the beginning on a service
    // that never has a video.
    void SetUp() override { Build(eng::SimulatedVideoService::Mode::Never); }
};

}  // namespace

// ---- hero selection -------------------------------------------------------------------------

TEST_F(PopupTest, ArrowsAndDotsFollowTheHeroShown) {
    OpenHeroes();
    EXPECT_TRUE(gm->OnSkinMenu);
    EXPECT_FALSE(Interactable("Pre")) << "hero 0 has no previous";
    EXPECT_TRUE(Interactable("Next"));
    // One dot per hero shown (three heroes), the one of the hero shown lit.
    auto highlighted = [&] {
        std::string s;
        // A point that is off adds nothing, so the length of the string is the number of heroes
        // shown. The star comes from the point's first child being on.
        for (auto& d : skin()->characterPoints)
            if (d->activeSelf()) s += d->transform().GetChild(0)->gameObject()->activeSelf() ? '*' : '.';
        return s;
    };
    EXPECT_EQ(highlighted(), "*..");
    EXPECT_EQ(TextOf("SkinScreen/Info/Name"), "Rook:");
    EXPECT_EQ(TextOf("Select/Label"), "SELECTED");
    // The Select button stays visible for the hero in use but cannot be pressed. For a locked hero
    // it gives way to Buy or VideoAds.
    EXPECT_FALSE(Interactable("Select"));
    EXPECT_FALSE(Shown("Buy"));
    EXPECT_FALSE(Shown("VideoAds"));

    ASSERT_TRUE(Tap("Next"));
    EXPECT_EQ(skin()->characterIndex(), 1);
    EXPECT_EQ(highlighted(), ".*.");
    EXPECT_EQ(TextOf("SkinScreen/Info/Name"), "Brann:");
    EXPECT_EQ(TextOf("Bonuses/Attack"), "+10%");
    EXPECT_EQ(TextOf("Bonuses/Health"), "+5%");
    EXPECT_EQ(TextOf("Buy/Label"), "1500<sprite=0>");
    EXPECT_FALSE(Shown("VideoAds")) << "a hero without videos offers only the buy button";
    EXPECT_FALSE(Shown("Select"));

    ASSERT_TRUE(Tap("Next"));
    EXPECT_EQ(highlighted(), "..*");
    EXPECT_FALSE(Interactable("Next")) << "the last hero has no next";
    EXPECT_TRUE(Interactable("Pre"));
    Tap("Next");  // pressed anyway: stays on the last hero
    EXPECT_EQ(skin()->characterIndex(), 2);

    ASSERT_TRUE(Tap("Pre"));
    EXPECT_EQ(skin()->characterIndex(), 1);
    ASSERT_TRUE(Tap("Back"));
    EXPECT_FALSE(gm->OnSkinMenu);
    EXPECT_TRUE(Shown("MainScreen"));
    EXPECT_EQ(dm->userData.currentCharacterId, 0) << "browsing selects nothing";
    // Reopened: back on the selected hero.
    OpenHeroes();
    EXPECT_EQ(skin()->characterIndex(), 0);
}

TEST_F(PopupTest, SwipeSlidesThePanelInFromTheSideOfTheMove) {
    OpenHeroes();
    auto x = [&] { return Find("SkinScreen/Info")->GetComponent<eng::RectTransform>()->anchoredPosition.x; };
    // The resting place is measured before any move. Three frames in, the panel is still more than
    // 100 units to one side; half a second later it is back and the animator is idle again.
    const float pinned = x();
    skin()->OnClick_Next();
    Step(1 / 60.0f, 3);
    EXPECT_GT(x(), pinned + 100) << "the next hero comes in from the right";
    Seconds(0.5f);
    EXPECT_NEAR(x(), pinned, 0.5f);
    EXPECT_TRUE(skin()->animator->GetCurrentStateInfo().IsName("Idle"));
    skin()->OnClick_Pre();
    Step(1 / 60.0f, 3);
    EXPECT_LT(x(), pinned - 100) << "the previous one from the left";
}

TEST_F(PopupTest, VideosCountOnePerPressThenUnlock) {
    dm->userData.currentCharacterId = 0;
    OpenHeroes();
    Tap("Next");
    Tap("Next");  // Sable: three videos, no coin price
    EXPECT_FALSE(Shown("Buy")) << "a hero unlocked by videos alone has no buy button for 0 coins";
    std::vector<std::string> shown;
    // Each press plays one video, and its reward adds one to the counter and saves it. The third
    // reward only fills the counter: at 3-3 the hero is still locked, and it takes one more press
    // to unlock.
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(Tap("VideoAds"));
        Step();  // the reward arrives at the dispatcher's next frame
        shown.push_back(TextOf("VideoAds/Label"));
        EXPECT_EQ(Saved().video, i + 1);
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"1-3<sprite=0>", "2-3<sprite=0>", "3-3<sprite=0>"}));
    EXPECT_EQ(analytics.events.size(), 3u);
    EXPECT_EQ(analytics.events[0].name, "free_character");
    ASSERT_TRUE(Tap("VideoAds"));  // the fourth press unlocks without a video
    Step();
    EXPECT_EQ(analytics.events.size(), 3u);
    // The unlock spends the three videos required: 3 - 3 leaves 0.
    EXPECT_EQ(Saved().video, 0);
    EXPECT_TRUE(dm->IsUnlockedHero(2));
    EXPECT_EQ(dm->userData.currentCharacterId, 0) << "unlocking does not select";
    EXPECT_EQ(TextOf("Select/Label"), "SELECT");
    EXPECT_TRUE(Interactable("Select"));
}

TEST_F(PopupTest, VideosWatchedForOneHeroCountForAnother) {
    // The profile has one video counter for all heroes. With 5 stored and 3 required, the press
    // unlocks without showing a video, which is why no event is logged, and 5 - 3 leaves 2.
    dm->userData.video = 5;
    OpenHeroes();
    Tap("Next");
    Tap("Next");
    EXPECT_EQ(TextOf("VideoAds/Label"), "5-3<sprite=0>");
    ASSERT_TRUE(Tap("VideoAds"));  // the first press unlocks at once
    EXPECT_TRUE(dm->IsUnlockedHero(2));
    EXPECT_EQ(Saved().video, 2) << "the requirement is spent, the rest kept";
    EXPECT_TRUE(analytics.events.empty());
}

TEST_F(PopupNoVideoTest, WithoutAVideoTheCounterStays) {
    OpenHeroes();
    Tap("Next");
    Tap("Next");
    // The handler is called directly, so the button's own state cannot hide the result. The half
    // second after it gives a late reward time to show up.
    skin()->OnClick_VideoAds();
    Seconds(0.5f);
    EXPECT_EQ(dm->userData.video, 0);
    EXPECT_EQ(TextOf("VideoAds/Label"), "0-3<sprite=0>");
    EXPECT_FALSE(dm->IsUnlockedHero(2));
}

TEST_F(PopupTest, BuyingWithExactlyThePriceThenSelecting) {
    // 500 and 1000 make exactly the price, so this checks that having just enough is enough. The
    // wait after it lets the coin count-up finish before the screen changes.
    dm->AddCoin(1000);  // 1500, Brann's price
    Seconds(0.5f);
    OpenHeroes();
    Tap("Next");
    ASSERT_TRUE(Tap("Buy"));
    EXPECT_EQ(Saved().coin, 0);
    EXPECT_EQ(Saved().unlockedCharacterIds, (std::vector<int>{0, 1}));
    EXPECT_FALSE(Shown("Buy"));
    EXPECT_EQ(TextOf("Select/Label"), "SELECT");
    EXPECT_TRUE(Interactable("Select"));
    // Buying unlocks the hero and leaves the old one in use; the change comes only with the press
    // on Select below.
    EXPECT_EQ(Saved().currentCharacterId, 0);

    ASSERT_TRUE(Tap("Select"));
    EXPECT_EQ(Saved().currentCharacterId, 1) << "stored at once";
    EXPECT_EQ(TextOf("Select/Label"), "SELECTED");
    EXPECT_FALSE(Interactable("Select"));
    Tap("Pre");
    EXPECT_EQ(TextOf("Select/Label"), "SELECT") << "the old hero can be selected again";
}

TEST_F(PopupTest, CoinsShortOpensTheShopAndSpendsNothing) {
    OpenHeroes();
    Tap("Next");
    ASSERT_TRUE(Tap("Buy"));  // 500 coins, a price of 1500
    EXPECT_TRUE(Shown("ShopPopup"));
    EXPECT_TRUE(Shown("SkinScreen")) << "the shop opens over the heroes";
    EXPECT_TRUE(Shown("ShopPopup/Panel/NotEnoughCoins")) << "and says why it opened";
    EXPECT_EQ(TextOf("ShopPopup/Panel/NotEnoughCoins/Text"), "Not enough coins");
    EXPECT_EQ(dm->userData.coin, 500);
    EXPECT_FALSE(dm->IsUnlockedHero(1));
    EXPECT_EQ(Stored(DataManager::kUserDataKey), "") << "nothing changed, nothing written";
    // Opened again another way, it has nothing to say about coins.
    shop()->gameObject()->SetActive(false);
    Kovalt::Manager::GuiManager::Open(shop());
    EXPECT_TRUE(Shown("ShopPopup"));
    EXPECT_FALSE(Shown("ShopPopup/Panel/NotEnoughCoins"));
}

// ---- daily reward ---------------------------------------------------------------------------

TEST_F(PopupTest, DayTilesShowPastTodayAndToCome) {
    struct Case {
        int day;
        bool claimed;
        std::vector<std::string> faces;
    };
    // Days count from 0 to 5. Tiles before today show as taken, today's is lit, and later ones
    // show as to come. A claimed today is lit and taken at once, as in the second case.
    const std::vector<Case> cases = {
        {0, false, {"H--", "--N", "--N", "--N", "--N", "--N"}},
        {2, true, {"-L-", "-L-", "HL-", "--N", "--N", "--N"}},
        {5, false, {"-L-", "-L-", "-L-", "-L-", "-L-", "H--"}},
    };
    for (const Case& c : cases) {
        dm->userData.currentDaily = c.day;
        dm->userData.dailyClaimed = c.claimed;
        // The profile was changed directly, which the popup does not notice, so it is turned off
        // and on to draw its tiles again.
        daily()->gameObject()->SetActive(false);
        daily()->gameObject()->SetActive(true);
        std::vector<std::string> faces;
        for (int i = 0; i < 6; ++i) faces.push_back(Faces(i));
        EXPECT_EQ(faces, c.faces) << "day " << c.day << (c.claimed ? " claimed" : "");
        EXPECT_EQ(Shown("DailyPopup/Panel/ClaimButtons"), !c.claimed);
        EXPECT_EQ(Shown("DailyPopup/Panel/ComeBack"), c.claimed);
    }
}

TEST_F(PopupTest, ClaimPaysTodayAndMarksItTaken) {
    ASSERT_TRUE(Tap("Daily"));
    ASSERT_TRUE(Tap("Claim"));
    // The first day pays 500 on top of the 500 the player starts with.
    EXPECT_EQ(Saved().coin, 1000);
    EXPECT_TRUE(Saved().dailyClaimed);
    EXPECT_EQ(Saved().currentDaily, 0) << "the day moves on only at the next start on another day";
    EXPECT_EQ(Stored(TimeManager::kDailyKey), "2026-03-05T10:00:00.0000000+01:00");
    EXPECT_EQ(Faces(0), "HL-");
    EXPECT_FALSE(Shown("Claim")) << "taken: the buttons give way to the note";
    EXPECT_TRUE(Shown("DailyPopup/Panel/ComeBack"));
    // At 500 coins this button offered a video, since the upgrade costs 600. With 1000 it shows
    // the price, so the claim must also have refreshed the menu behind the popup.
    EXPECT_EQ(TextOf("UpgradeAttack/Price"), "600<sprite=0>") << "the main menu sees the new coins";
}

TEST_F(PopupTest, TripleRewardReadsTheDayWhenTheVideoPays) {
    dm->userData.currentDaily = 2;
    ASSERT_TRUE(Tap("Daily"));
    // Called directly rather than tapped. The reward waits for the next Step, which leaves room to
    // change the day in between.
    daily()->OnClick_x3();
    dm->userData.currentDaily = 5;  // the day as it is when the reward arrives
    EXPECT_EQ(dm->userData.coin, 500);
    Step();
    // The gain is 6000, three times the 2000 of day 5. Day 5 is also the one marked as taken, so
    // nothing may be remembered from the moment of the press.
    EXPECT_EQ(Saved().coin, 6500);
    EXPECT_TRUE(Saved().dailyClaimed);
    EXPECT_EQ(Faces(5), "HL-");
}

TEST_F(PopupNoVideoTest, TripleRewardWithoutAVideoPaysNothing) {
    ASSERT_TRUE(Tap("Daily"));
    EXPECT_FALSE(Interactable("x3"));
    // Even a call that gets past the disabled button pays nothing, and the day stays unclaimed.
    daily()->OnClick_x3();
    Seconds(0.5f);
    EXPECT_EQ(dm->userData.coin, 500);
    EXPECT_FALSE(dm->userData.dailyClaimed);
}

// ---- shop gift ------------------------------------------------------------------------------

TEST_F(PopupTest, GiftGrowsWithTheLevel) {
    // The amount is 25 per level on top of 525, so level 10 gives 250 + 525 = 775. The first entry
    // is a full tuple so that the list's element type can be deduced, and the second converts to
    // it.
    for (auto [level, text] : {std::tuple{0, "+525<sprite=0>"}, {10, "+775<sprite=0>"}}) {
        dm->userData.currentLevel = level;
        shop()->gameObject()->SetActive(false);
        shop()->gameObject()->SetActive(true);
        EXPECT_EQ(TextOf("ShopPopup/Panel/Amount"), text);
        EXPECT_EQ(shop()->currentCoin(), 25 * level + 525);
    }
}

TEST_F(PopupTest, LockedGiftCountsDownAndComesBackWhileOpen) {
    // A gift taken 2:57:56.5 ago under a 4-hour lock: 1:02:03.5 to go, less
    // the few frames until the popup shows.
    eng::Prefs::Main().SetString(TimeManager::kShopRewardKey,
                                 eng::DeviceClock::Now().AddSeconds(-(2 * 3600 + 57 * 60 + 56.5)).ToRoundTrip());
    TimeManager* tm = MakeTimeManager();
    ASSERT_TRUE(Tap("Shop"));
    // Fractions of a second are cut off, so with 3723.5 seconds left the text holds at 1:02:03
    // until the spare half second is used up.
    EXPECT_EQ(TextOf("Countdown/Text"), "Remaining\n1:02:03") << "hours while there are any";
    EXPECT_TRUE(Shown("ShopPopup/Panel/Countdown"));
    EXPECT_FALSE(Shown("GetNowGift"));
    EXPECT_FALSE(Shown("GetNow/Dot"));
    EXPECT_FALSE(Interactable("GetNow"));

    // The clock runs under the hour, to a second before the end, then past it.
    tm->now = tm->now.AddSeconds(2 * 60 + 4);
    Step();
    EXPECT_EQ(TextOf("Countdown/Text"), "Remaining\n59:59");
    tm->now = tm->now.AddSeconds(3600 - 2);
    Step();
    EXPECT_EQ(TextOf("Countdown/Text"), "Remaining\n00:01");
    tm->now = tm->now.AddSeconds(1.5);
    Step();
    EXPECT_TRUE(Shown("GetNowGift"));
    EXPECT_TRUE(Shown("GetNow/Dot"));
    EXPECT_FALSE(Shown("ShopPopup/Panel/Countdown"));
    EXPECT_TRUE(Interactable("GetNow")) << "the button follows video availability again";
    EXPECT_EQ(Stored(TimeManager::kShopRewardKey), "");
}

TEST_F(PopupTest, GiftPaysAfterTheVideoAndLocks) {
    MakeTimeManager();
    dm->userData.currentLevel = 10;
    ASSERT_TRUE(Tap("Shop"));
    EXPECT_TRUE(Interactable("GetNow"));
    ASSERT_TRUE(Tap("GetNow"));
    Step();
    // At level 10 the gift is 775, added to the 500 at the start.
    EXPECT_EQ(Saved().coin, 500 + 775);
    ASSERT_EQ(analytics.events.size(), 1u);
    EXPECT_EQ(analytics.events[0].name, "free_coin");
    EXPECT_NE(Stored(TimeManager::kShopRewardKey), "") << "the lock starts";
    EXPECT_EQ(TextOf("UpgradeAttack/Price"), "600<sprite=0>");
    // The countdown reports with the frames, so one more is needed for the text. A few
    // milliseconds off 4 hours already read as 3:59:59.
    Step();
    EXPECT_EQ(TextOf("Countdown/Text"), "Remaining\n3:59:59") << "the full lock, not its last hour";
    EXPECT_FALSE(Interactable("GetNow"));
    Tap("GetNow");  // locked: no click
    Step();
    EXPECT_EQ(Saved().coin, 500 + 775);
}

TEST_F(PopupNoVideoTest, ReadyGiftWithoutAVideoCannotBePressed) {
    MakeTimeManager();
    ASSERT_TRUE(Tap("Shop"));
    EXPECT_TRUE(Shown("GetNowGift"));
    // A gift that is ready is not enough: the button also needs a video to offer, so it stays off
    // although the gift itself shows.
    EXPECT_FALSE(Interactable("GetNow"));
}

// Every commit that reaches the store holds a purchase whole or not at all: a
// kill between two commits would otherwise keep the coins paid and lose what
// they bought. Each case presses its buttons and looks at the profile as each
// commit left it.
TEST_F(PopupTest, EveryPurchaseAndWinReachesTheStoreInOneCommit) {
    struct Case {
        const char* what;
        // Takes the test as an argument, since the lambdas below capture nothing. A failed ASSERT
        // in one ends only that lambda, and the checks after it still run.
        std::function<void(PopupTest&)> press;
        // The two halves of the change, as the saved profile shows them.
        std::function<bool(const DataManager::UserData&)> paid, got;
        // Left empty where the change lives in the profile alone. The daily reward also stores the
        // time of the claim under a key of its own, which has to arrive in the same commit.
        std::string otherKey;  // a second key that belongs to the same change
    };
    // Every case starts from 700 coins: 700 - 600 is 100, 700 + 800 - 1500 is 0, 700 + 120 is 820
    // and 700 + 500 is 1200. A commit made before the purchase, such as one for the 800 coins
    // added first, holds neither half and passes.
    const Case cases[] = {
        {"an upgrade for coins", [](PopupTest& t) { ASSERT_TRUE(t.Tap("UpgradeAttack")); },
         [](const DataManager::UserData& u) { return u.coin == 100; },
         [](const DataManager::UserData& u) { return u.attackLv == 1; }, ""},
        {"a hero for coins",
         [](PopupTest& t) {
             t.dm->AddCoin(800);  // 1500, Brann's price
             t.Seconds(0.5f);
             t.OpenHeroes();
             t.Tap("Next");
             ASSERT_TRUE(t.Tap("Buy"));
         },
         [](const DataManager::UserData& u) { return u.coin == 0; },
         [](const DataManager::UserData& u) { return u.unlockedCharacterIds.size() == 2; }, ""},
        {"a win's coins with its level step",
         [](PopupTest& t) {
             t.gui->ShowEndScreen(true, 120);
             t.Seconds(1.05f);
             ASSERT_TRUE(t.Tap("NoThanks"));
         },
         [](const DataManager::UserData& u) { return u.coin == 820; },
         [](const DataManager::UserData& u) { return u.currentLevel == 1; }, ""},
        {"the daily reward with its claim",
         [](PopupTest& t) {
             ASSERT_TRUE(t.Tap("Daily"));
             ASSERT_TRUE(t.Tap("Claim"));
         },
         [](const DataManager::UserData& u) { return u.coin == 1200; },
         [](const DataManager::UserData& u) { return u.dailyClaimed; }, TimeManager::kDailyKey},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        eng::Prefs& prefs = eng::Prefs::Main();
        // Each case starts from an empty store and a fresh profile. That profile is saved before
        // the hook is set, so its own commit is not among those recorded.
        prefs.DeleteAll();
        dm->userData = DataManager::UserData{};
        dm->userData.coin = 700;
        dm->userData.unlockedCharacterIds = {0};
        dm->SaveUserData();
        // The pointer is taken again from the manager at the end of each round, and the UI is
        // built anew when there was none.
        if (!gui) gui = Kovalt::UI::BuildGameUI(world, nullptr);
        Step();
        // The profile was replaced directly, so the menu has to look again. Otherwise its buttons
        // could still reflect the coins of the case before.
        if (auto* m = gui->mainScreen.get()) m->CheckUpgradeState();
        std::vector<std::pair<DataManager::UserData, bool>> commits;  // the profile, the other key present
        // Runs at each commit and reads the profile back from the store, not from memory, so it
        // sees what would be left if the game stopped there. A profile that cannot be parsed is
        // not recorded.
        prefs.onCommit = [&] {
            DataManager::UserData u;
            if (DataManager::FromJson(prefs.GetString(DataManager::kUserDataKey), u))
                commits.emplace_back(u, !c.otherKey.empty() && prefs.HasKey(c.otherKey));
        };
        // The hook refers to locals of this round and must not outlive them. Declared after the
        // list of commits, this guard is destroyed before it, even if the round is left early.
        struct Unhook {
            ~Unhook() { eng::Prefs::Main().onCommit = nullptr; }
        } unhook;
        c.press(*this);
        // Two more frames let a reward or a save that is still waiting come through before the
        // hook is taken off.
        Step(1 / 60.0f, 2);
        prefs.onCommit = nullptr;
        bool done = false;
        for (const auto& [u, other] : commits) {
            // The two tests must agree, so both halves or neither pass, and one alone fails.
            EXPECT_EQ(c.paid(u), c.got(u)) << "a commit holds one half: " << DataManager::ToJson(u);
            if (!c.otherKey.empty()) {
                EXPECT_EQ(c.got(u), other) << "a commit holds one half of the claim";
            }
            // Without this, a case that saved nothing or only the state before the purchase would
            // pass. At least one commit must hold the whole change.
            done = done || (c.paid(u) && c.got(u));
        }
        EXPECT_TRUE(done) << "the change reached the store";
        gui = Kovalt::Manager::GuiManager::Instance();
    }
}

TEST_F(PopupTest, AnUpgradeAtItsLastLevelSaysSoAndTakesNoCoins) {
    dm->userData.coin = 1000000;
    dm->userData.attackLv = DataManager::kMaxUpgradeLevel;
    // One upgrade stands at the cap and the other one level below it, so the same profile shows
    // both the refusal and the last sale.
    dm->userData.healthLv = DataManager::kMaxUpgradeLevel - 1;
    dm->SaveUserData();
    gui->mainScreen->CheckUpgradeState();
    EXPECT_EQ(TextOf("UpgradeAttack/Price"), "MAX");
    EXPECT_FALSE(Interactable("UpgradeAttack"));
    EXPECT_FALSE(Shown("UpgradeAttack/VideoUpgrade"));
    EXPECT_FALSE(Shown("UpgradeAttack/Dot"));
    // Two ways in are tried, a tap on the disabled button and a direct call of its handler.
    // Neither may change the coins or the level.
    Tap("UpgradeAttack");
    gui->mainScreen->OnClick_UpgradeAttack();  // even a press that reached it
    Step();
    EXPECT_EQ(Saved().coin, 1000000);
    EXPECT_EQ(Saved().attackLv, DataManager::kMaxUpgradeLevel);
    // One level below the cap still sells, and then says MAX.
    EXPECT_NE(TextOf("UpgradeHealth/Price"), "MAX");
    ASSERT_TRUE(Tap("UpgradeHealth"));
    EXPECT_EQ(Saved().healthLv, DataManager::kMaxUpgradeLevel);
    // That price is 500500, and 1000000 - 500500 leaves 499500. By the same sum the first level
    // costs 100 x 0 + 600 = 600, the price the menu shows in the tests above.
    EXPECT_EQ(Saved().coin, 499500) << "the price of level 5000: 100 x 4999 + 600";
    EXPECT_EQ(TextOf("UpgradeHealth/Price"), "MAX");
    // Health has just reached the cap, so the call itself returns false and the limit does not
    // depend on the button being off.
    EXPECT_FALSE(dm->UpgradeHealth()) << "the profile's own call refuses too";
}
