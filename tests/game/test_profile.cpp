// The player's profile: loading and saving, the economy, and stored data that
// cannot be read.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <vector>

#include <sqlite3.h>

#include "GameFixture.h"
#include "tests/TempDir.h"
#include "game/Manager/DataManager.h"

using Kovalt::Manager::DataManager;
using testgame::GameFixture;

namespace {
// This is the exact text that saving an untouched profile produces. Tests compare it as a whole
// string, so adding, renaming or reordering a saved field means changing this constant as well.
constexpr const char* kNewProfileJson =
    R"({"coin":500,"video":0,"currentLevel":0,"currentCharacterId":0,"unlockedCharacterIds":[0],)"
    R"("attackLv":0,"healthLv":0,"goldLv":0,"currentDaily":0,"dailyClaimed":false})";

// Make() hooks a listener to GoldCallback that appends each reported coin value to `seen`, so a
// test can check the whole sequence of a count and not just its end. Tests that construct a
// DataManager directly skip this hook and call the load themselves.
struct ProfileTest : GameFixture {
    std::vector<int> seen;
    DataManager* Make() {
        DataManager* dm = MakeDataManager();
        dm->GoldCallback.Add([this](int v) { seen.push_back(v); });
        return dm;
    }
};
}  // namespace

// Loading from an empty store fills in the defaults in memory only. The two HasKey checks hold the
// rule that a load by itself writes neither the profile nor a backup.
TEST_F(ProfileTest, FirstStartIsANewProfileNotYetSaved) {
    DataManager* dm = Make();
    const auto& u = dm->userData;
    EXPECT_EQ(u.coin, 500);
    EXPECT_EQ(u.video, 0);
    EXPECT_EQ(u.currentLevel, 0);
    EXPECT_EQ(u.currentCharacterId, 0);
    EXPECT_EQ(u.unlockedCharacterIds, std::vector<int>{0});
    EXPECT_EQ(u.attackLv + u.healthLv + u.goldLv, 0);
    EXPECT_EQ(u.currentDaily, 0);
    EXPECT_FALSE(u.dailyClaimed);
    EXPECT_FALSE(eng::Prefs::Main().HasKey("USERDATA"));
    EXPECT_FALSE(eng::Prefs::Main().HasKey("USERDATA_BACKUP"));
}

TEST_F(ProfileTest, SavesCompactJsonInFieldOrder) {
    DataManager* dm = Make();
    dm->SaveUserData();
    EXPECT_EQ(Stored("USERDATA"), kNewProfileJson);
    // No explicit SaveUserData follows these three calls, so the text below also shows that they
    // save by themselves. Hero 2 is appended after 0, and claiming the daily reward sets the flag
    // while coins and day stay as they were.
    dm->UnlockHero(2);
    dm->SelectHero(2);
    dm->ClaimDaily();
    EXPECT_EQ(Stored("USERDATA"),
              R"({"coin":500,"video":0,"currentLevel":0,"currentCharacterId":2,"unlockedCharacterIds":[0,2],)"
              R"("attackLv":0,"healthLv":0,"goldLv":0,"currentDaily":0,"dailyClaimed":true})");
}

TEST_F(ProfileTest, StoredProfileIsReadBackAsWritten) {
    const std::string text =
        R"({"coin":77,"video":4,"currentLevel":12,"currentCharacterId":2,"unlockedCharacterIds":[0,2,1],)"
        R"("attackLv":5,"healthLv":2,"goldLv":1,"currentDaily":4,"dailyClaimed":true})";
    // The text has to be stored before Make(), because the profile is already loaded when Make()
    // returns.
    eng::Prefs::Main().SetString("USERDATA", text);
    DataManager* dm = Make();
    EXPECT_EQ(dm->userData.coin, 77);
    // The ids 0, 2, 1 are deliberately unsorted: the load must keep their order, or the round trip
    // below would give a different text.
    EXPECT_EQ(dm->userData.unlockedCharacterIds, (std::vector<int>{0, 2, 1}));
    EXPECT_EQ(DataManager::ToJson(dm->userData), text);
}

TEST_F(ProfileTest, MissingNullAndUnknownKeys) {
    // A null counts as a missing key and takes the default, and an unknown key such as "skin" is
    // skipped. Neither is damage, so no backup is made, unlike a value of the wrong type, which
    // does cause one.
    eng::Prefs::Main().SetString("USERDATA", R"({"coin":42,"goldLv":null,"skin":"red","currentLevel":3})");
    DataManager* dm = Make();
    EXPECT_EQ(dm->userData.coin, 42);
    EXPECT_EQ(dm->userData.currentLevel, 3);
    EXPECT_EQ(dm->userData.goldLv, 0);
    EXPECT_EQ(dm->userData.unlockedCharacterIds, std::vector<int>{0}) << "the new-profile value";
    EXPECT_FALSE(eng::Prefs::Main().HasKey("USERDATA_BACKUP"));
}

// When the text cannot be parsed as an object, FromJson returns false, and the load falls back to
// a new profile and copies the old text to USERDATA_BACKUP. The original entry stays until the
// first save replaces it, and the backup outlives that save.
TEST_F(ProfileTest, UnreadableProfileStartsANewOneAndKeepsTheText) {
    const char* bad[] = {
        R"({"coin":)",            // truncated
        "not json at all",        //
        "[1,2,3]",                // not an object
        "42",                     //
        R"({"coin":1e309})",      // a number too large for a double
        R"({"x":[[-1e400]]})",    // even under a key nobody reads
    };
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        // This also removes the backup left by the previous case, which could otherwise satisfy
        // the check on USERDATA_BACKUP.
        eng::Prefs::Main().DeleteAll();
        eng::Prefs::Main().SetString("USERDATA", text);
        DataManager::UserData parsed;
        EXPECT_FALSE(DataManager::FromJson(text, parsed));

        DataManager dmData;  // not in a world: only the load is exercised
        dmData.LoadUserData();
        EXPECT_EQ(DataManager::ToJson(dmData.userData), kNewProfileJson);
        EXPECT_EQ(Stored("USERDATA_BACKUP"), text);
        EXPECT_EQ(Stored("USERDATA"), text) << "nothing is overwritten before the first change";
        dmData.SaveUserData();
        EXPECT_EQ(Stored("USERDATA"), kNewProfileJson);
        EXPECT_EQ(Stored("USERDATA_BACKUP"), text);
    }
}

TEST_F(ProfileTest, AProfileStoredAsANumberOrNullIsKeptAsABackupWithOneWarning) {
    // Prefs writes ints and text only: these come from another program, so the
    // store is a file made with SQLite itself.
    struct Case {
        const char* value;   // as SQL
        const char* backup;  // what USERDATA_BACKUP keeps
    } cases[] = {{"7", "7"}, {"NULL", "null"}};
    // The destructor runs even when a fatal ASSERT leaves the test early, so later tests don't go
    // on using this test's database file.
    struct BackToMemory {
        ~BackToMemory() { eng::Prefs::Main().Open(""); }
    } back;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        testutil::TempDir dir("profile-kind");
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((dir / "prefs.db").c_str(), &db), SQLITE_OK);
        // The value column has no declared type, so SQLite keeps 7 as an integer and NULL as null.
        // With a TEXT column the 7 would be converted to text and the case would no longer test a
        // number.
        const std::string sql =
            std::string("CREATE TABLE prefs(key TEXT PRIMARY KEY, value); INSERT INTO prefs VALUES('USERDATA', ") +
            c.value + ");";
        ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
        // The connection that built the file is closed before Prefs opens the same file.
        sqlite3_close(db);
        ASSERT_TRUE(eng::Prefs::Main().Open(dir.str()));
        // Capturing starts after the store is open, so the warnings counted below come from
        // creating the DataManager and loading the profile.
        testing::internal::CaptureStderr();
        DataManager dmData;
        dmData.LoadUserData();
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(DataManager::ToJson(dmData.userData), kNewProfileJson);
        EXPECT_EQ(Stored("USERDATA_BACKUP"), c.backup);
        size_t warnings = 0;
        // Each search starts one character past the last hit, so every "profile:" in the output is
        // counted once and the loop ends at npos.
        for (size_t at = err.find("profile:"); at != std::string::npos; at = err.find("profile:", at + 1)) ++warnings;
        EXPECT_EQ(warnings, 1u) << err;
        // The store leaves this case's file while `dir` is still in scope.
        eng::Prefs::Main().Open("");
    }
}

// A field of the wrong type falls back to its default alone, while its neighbours keep their
// stored values. Any such loss still backs up the complete old text.
TEST_F(ProfileTest, OneBadFieldLosesOnlyThatField) {
    // Coins 900, level 4, hero 1 owned with hero 0: whatever else is broken, these survive.
    const std::string keep = R"("coin":900,"currentLevel":4,"currentCharacterId":1,)";
    struct Case {
        const char* extra;     // the broken part of the profile
        const char* expected;  // the profile as read, in JSON
    };
    // A number is not accepted as a bool, nor a bool, a string, a fraction or a value beyond int
    // as an int. In a list only the bad entries go: [0,"two",1,1] becomes [0,1], losing the text
    // and the repeated 1. If the list is itself no list it becomes [0], and hero 1 stays selected
    // although not owned, because this load does not compare the two.
    const Case cases[] = {
        {R"("dailyClaimed":1,"unlockedCharacterIds":[0,1])",
         R"({"coin":900,"video":0,"currentLevel":4,"currentCharacterId":1,"unlockedCharacterIds":[0,1],)"
         R"("attackLv":0,"healthLv":0,"goldLv":0,"currentDaily":0,"dailyClaimed":false})"},
        {R"("attackLv":"5","healthLv":2.5,"goldLv":99999999999,"unlockedCharacterIds":[0,1])",
         R"({"coin":900,"video":0,"currentLevel":4,"currentCharacterId":1,"unlockedCharacterIds":[0,1],)"
         R"("attackLv":0,"healthLv":0,"goldLv":0,"currentDaily":0,"dailyClaimed":false})"},
        {R"("unlockedCharacterIds":[0,"two",1,1],"video":true)",
         R"({"coin":900,"video":0,"currentLevel":4,"currentCharacterId":1,"unlockedCharacterIds":[0,1],)"
         R"("attackLv":0,"healthLv":0,"goldLv":0,"currentDaily":0,"dailyClaimed":false})"},
        {R"("unlockedCharacterIds":3,"currentDaily":"x","dailyClaimed":true)",
         R"({"coin":900,"video":0,"currentLevel":4,"currentCharacterId":1,"unlockedCharacterIds":[0],)"
         R"("attackLv":0,"healthLv":0,"goldLv":0,"currentDaily":0,"dailyClaimed":true})"},
    };
    for (const Case& c : cases) {
        const std::string text = "{" + keep + c.extra + "}";
        SCOPED_TRACE(text);
        eng::Prefs::Main().DeleteAll();
        eng::Prefs::Main().SetString("USERDATA", text);
        DataManager dm;
        dm.LoadUserData();
        EXPECT_EQ(DataManager::ToJson(dm.userData), c.expected);
        EXPECT_EQ(Stored("USERDATA_BACKUP"), text) << "the whole old text is kept";
        EXPECT_EQ(Stored("USERDATA"), text) << "nothing is overwritten before the first change";
    }
}

// Numbers of the right type but outside their range are corrected, and the old text is backed up.
// Most fields move to the nearest limit, such as goldLv 5001 to 5000. The day is different: 6
// becomes 0 and not 5, since it is a position in a cycle.
TEST_F(ProfileTest, StoredNumbersOutOfBoundsAreCorrected) {
    struct Case {
        const char* text;
        const char* key;  // the corrected field, as it reads back in JSON
    };
    const Case cases[] = {
        {R"({"coin":-40})", R"("coin":0)"},
        {R"({"currentLevel":-3})", R"("currentLevel":0)"},
        {R"({"currentLevel":2147483647})", R"("currentLevel":1000000)"},  // shown plus one
        {R"({"video":2147483647})", R"("video":1000000)"},                // a watched video adds one
        {R"({"video":-2})", R"("video":0)"},
        {R"({"attackLv":2147483647})", R"("attackLv":5000)"},
        {R"({"healthLv":-1})", R"("healthLv":0)"},
        {R"({"goldLv":5001})", R"("goldLv":5000)"},
        {R"({"currentDaily":2147483647})", R"("currentDaily":0)"},
        {R"({"currentDaily":6})", R"("currentDaily":0)"},
        {R"({"currentDaily":-1})", R"("currentDaily":0)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        eng::Prefs::Main().DeleteAll();
        eng::Prefs::Main().SetString("USERDATA", c.text);
        DataManager dm;
        dm.LoadUserData();
        EXPECT_NE(DataManager::ToJson(dm.userData).find(c.key), std::string::npos) << DataManager::ToJson(dm.userData);
        EXPECT_EQ(Stored("USERDATA_BACKUP"), c.text);
    }
    // In bounds: no backup.
    eng::Prefs::Main().DeleteAll();
    // These values sit exactly on their limits, coin 0, upgrade level 5000 and day 5, so a
    // comparison that is off by one would alter them or write a backup.
    eng::Prefs::Main().SetString("USERDATA", R"({"coin":0,"attackLv":5000,"currentDaily":5})");
    DataManager dm;
    dm.LoadUserData();
    EXPECT_EQ(dm.userData.attackLv, 5000);
    EXPECT_EQ(dm.userData.currentDaily, 5);
    EXPECT_FALSE(eng::Prefs::Main().HasKey("USERDATA_BACKUP"));
}

// The replacement is the first owned hero the catalogue knows: with 9 selected and [9,2,0] owned,
// 9 is skipped and 2 is chosen. When no owned hero is known, as with [7], hero 0 is selected and
// appended to the list. Unknown ids stay in these short lists.
TEST_F(ProfileTest, SelectedHeroTheCatalogueDoesNotKnowIsReplaced) {
    // The fixture's catalogue has heroes 0, 1 and 2.
    struct Case {
        const char* text;
        int selected;
        std::vector<int> owned;
    };
    const Case cases[] = {
        {R"({"currentCharacterId":9,"unlockedCharacterIds":[9,2,0]})", 2, {9, 2, 0}},
        {R"({"currentCharacterId":-4,"unlockedCharacterIds":[7]})", 0, {7, 0}},
        {R"({"currentCharacterId":1,"unlockedCharacterIds":[0,1]})", 1, {0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        eng::Prefs::Main().DeleteAll();
        eng::Prefs::Main().SetString("USERDATA", c.text);
        DataManager dm;  // not in a world: the load and the catalogues only
        // Both catalogues must be set before OnAwake, which loads the profile and checks the
        // selection against the heroes.
        dm.heroDataJson = testgame::kHeroes;
        dm.levelDataJson = testgame::kLevels;
        dm.OnAwake();
        EXPECT_EQ(dm.userData.currentCharacterId, c.selected);
        EXPECT_EQ(dm.userData.unlockedCharacterIds, c.owned);
        // Only the third case selects hero 1, and it is also the only one that needs no
        // correction, so `selected != 1` stands for "a backup is expected".
        EXPECT_EQ(eng::Prefs::Main().HasKey("USERDATA_BACKUP"), c.selected != 1);
    }
}

// A list with more distinct ids than the catalogue is cut down to the ids the catalogue has,
// instead of keeping unknown ones as a short list does.
TEST_F(ProfileTest, AListOfOwnedHeroesLongerThanTheCatalogueKeepsTheCataloguesWithOneWarning) {
    // 200,000 ids, each twice, with the catalogue's heroes 2 and 1 among them
    // (hero 0 is owned by every profile).
    std::string ids = "2";
    // This gives 2 once, each id from 3 to 199999 twice, then 1 and 2 again. Without repeats that
    // is 1 + 199997 + 1 = 199999 heroes, the number the warning must report.
    for (int i = 3; i < 200'000; ++i) ids += "," + std::to_string(i) + "," + std::to_string(i);
    ids += ",1,2";
    const std::string text = R"({"coin":77,"currentCharacterId":1,"unlockedCharacterIds":[)" + ids + "]}";
    eng::Prefs::Main().SetString("USERDATA", text);
    testing::internal::CaptureStderr();
    DataManager dm;
    dm.heroDataJson = testgame::kHeroes;
    dm.levelDataJson = testgame::kLevels;
    dm.OnAwake();
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(dm.userData.unlockedCharacterIds, (std::vector<int>{2, 1})) << "in their first order";
    EXPECT_EQ(dm.userData.currentCharacterId, 1);
    EXPECT_EQ(dm.userData.coin, 77) << "the rest of the profile is kept";
    EXPECT_EQ(Stored("USERDATA_BACKUP"), text);
    EXPECT_NE(log.find("\"unlockedCharacterIds\" holds 199999 heroes, more than the 3 of"), std::string::npos) << log;
    // One newline means one line of output, so the dropped ids are not reported one by one.
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
}

// Each counter is pushed to INT_MAX, where a plain addition would overflow, which is undefined
// behaviour for a signed int.
TEST_F(ProfileTest, CountersAtTheirLimitsDoNotOverflow) {
    DataManager* dm = Make();
    dm->userData.coin = INT_MAX - 5;
    // Only 5 of the 100 coins fit, so the total stops at INT_MAX. The 20 frames that follow last a
    // third of a second, longer than the quarter-second count.
    dm->AddCoin(100);
    EXPECT_EQ(dm->userData.coin, INT_MAX) << "a full purse stays full";
    for (int i = 0; i < 20; ++i) world.Step(1.0f / 60);
    ASSERT_FALSE(seen.empty());
    // A float cannot hold INT_MAX - 5 and would round it up to 2147483648, beyond int, so the
    // values between need a wider type.
    for (int v : seen) EXPECT_GE(v, INT_MAX - 5) << "the counter never shows a wrapped total";
    EXPECT_EQ(seen.back(), INT_MAX);
    dm->userData.currentDaily = INT_MAX;  // set by hand past the cycle
    dm->userData.dailyClaimed = true;
    dm->TryUpDaily();
    EXPECT_EQ(dm->userData.currentDaily, 0);
    dm->userData.currentLevel = INT_MAX;
    dm->TryNextLevel();
    EXPECT_EQ(dm->userData.currentLevel, 3) << "the last of four levels";
}

// A price above the purse is refused as a whole: there is no partial payment, save or callback.
// Spending exactly what is there is allowed and leaves 0.
TEST_F(ProfileTest, AddCoinRefusesToGoBelowZero) {
    DataManager* dm = Make();
    dm->AddCoin(-600);
    // Half a second is twice the length of a count, so a late callback would have shown up in
    // `seen`.
    for (int i = 0; i < 30; ++i) world.Step(1.0f / 60);
    EXPECT_EQ(dm->userData.coin, 500);
    EXPECT_FALSE(eng::Prefs::Main().HasKey("USERDATA")) << "no save";
    EXPECT_TRUE(seen.empty()) << "no listener called";
    dm->AddCoin(-500);
    EXPECT_EQ(dm->userData.coin, 0);
}

// The total and the stored text change inside AddCoin, and only the value shown to listeners
// counts up over later frames. Code that needs the real amount must read userData.coin, not the
// callback.
TEST_F(ProfileTest, AddCoinSavesAtOnceAndCountsOverAQuarterSecond) {
    DataManager* dm = Make();
    dm->AddCoin(100);
    EXPECT_EQ(dm->userData.coin, 600);
    EXPECT_NE(Stored("USERDATA").find(R"("coin":600)"), std::string::npos);
    // Frames of 1/16 s: ease-out-quad progress 0.4375, 0.75, 0.9375, then the end.
    for (int i = 0; i < 6; ++i) world.Step(0.0625f);
    // From 500 to 600 the steps are 543.75, 575 and 593.75, rounded to 544, 575 and 594. The end
    // value is reported twice, then the callbacks stop: six frames give five values.
    EXPECT_EQ(seen, (std::vector<int>{544, 575, 594, 600, 600}));
}

TEST_F(ProfileTest, CoinCountRoundsHalvesToEven) {
    DataManager* dm = Make();
    dm->AddCoin(6);  // 500 -> 506: 502.625, 504.5, 505.625
    for (int i = 0; i < 6; ++i) world.Step(0.0625f);
    // 504.5 is the deciding value: it goes to the even 504, where rounding halves up would give
    // 505.
    EXPECT_EQ(seen, (std::vector<int>{503, 504, 506, 506, 506}));
}

// The second call comes 0.1 s into the first count. Whatever the two counts report between, the
// last value must be 500 + 100 + 50 = 650 and not the first count's goal of 600.
TEST_F(ProfileTest, OverlappingAddCoinsEndOnTheTrueTotal) {
    DataManager* dm = Make();
    dm->AddCoin(100);
    world.Step(0.1f);
    dm->AddCoin(50);
    for (int i = 0; i < 30; ++i) world.Step(1.0f / 60);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back(), 650);
    EXPECT_EQ(dm->userData.coin, 650);
}

// Three upgrades raise each price by 300, from 600 to 900. The purse holds 500, less than the
// first price, and the levels still rise, so the Upgrade methods leave checking the price to their
// caller.
TEST_F(ProfileTest, UpgradePricesAndLevels) {
    DataManager* dm = Make();
    EXPECT_EQ(dm->GetUpgradeAttackPrice(), 600);
    EXPECT_EQ(dm->GetUpgradeHealthPrice(), 600);
    EXPECT_EQ(dm->GetUpgradeCoinPrice(), 600);
    for (int i = 0; i < 3; ++i) {
        dm->UpgradeAttack();
        dm->UpgradeHealth();
        dm->UpgradeCoin();
    }
    EXPECT_EQ(dm->GetUpgradeAttackPrice(), 900);
    EXPECT_EQ(dm->GetUpgradeHealthPrice(), 900);
    EXPECT_EQ(dm->GetUpgradeCoinPrice(), 900);
    EXPECT_NE(Stored("USERDATA").find(R"("attackLv":3,"healthLv":3,"goldLv":3)"), std::string::npos);
}

// The day advances only if its reward was claimed: 2 becomes 3, and 5, the last day, wraps to 0.
// The flag is then cleared for the new day and the profile saved. Without a claim nothing changes
// and nothing is written.
TEST_F(ProfileTest, DailyCycle) {
    struct Case {
        int day;
        bool claimed;
        int dayAfter;
        bool saved;
    };
    for (Case c : {Case{5, true, 0, true}, {2, true, 3, true}, {2, false, 2, false}, {0, false, 0, false}}) {
        SCOPED_TRACE(c.day);
        // The load writes no USERDATA entry, so after this wipe the key can exist only if
        // TryUpDaily saved.
        eng::Prefs::Main().DeleteAll();
        DataManager dm;
        dm.LoadUserData();
        dm.userData.currentDaily = c.day;
        dm.userData.dailyClaimed = c.claimed;
        dm.TryUpDaily();
        EXPECT_EQ(dm.userData.currentDaily, c.dayAfter);
        EXPECT_FALSE(dm.userData.dailyClaimed);
        EXPECT_EQ(eng::Prefs::Main().HasKey("USERDATA"), c.saved);
    }
}

TEST_F(ProfileTest, HeroesAndLevels) {
    DataManager* dm = Make();
    dm->UnlockHero(0);
    EXPECT_EQ(dm->userData.unlockedCharacterIds, std::vector<int>{0}) << "no duplicate";
    EXPECT_TRUE(eng::Prefs::Main().HasKey("USERDATA")) << "saved in every case";
    EXPECT_FALSE(dm->IsUnlockedHero(1));
    dm->UnlockHero(1);
    EXPECT_TRUE(dm->IsUnlockedHero(1));
    dm->SelectHero(2);
    EXPECT_EQ(dm->userData.currentCharacterId, 2) << "selection does not check ownership";

    dm->TryNextLevel();
    EXPECT_EQ(dm->userData.currentLevel, 1);
    dm->userData.currentLevel = 3;  // the last of four
    // Levels are indexed from 0, so 3 is the last of four and the call leaves it there.
    dm->TryNextLevel();
    EXPECT_EQ(dm->userData.currentLevel, 3);
}

// Each switch is its own int entry in Prefs, apart from the profile text. A missing entry or 1
// means on, other values mean off. Turning a switch writes the opposite of its current state, so a
// stored 2 reads as off and the next turn makes it on.
TEST_F(ProfileTest, SoundAndMusicSwitches) {
    DataManager* dm = Make();
    EXPECT_TRUE(dm->IsSoundOn()) << "no entry counts as on";
    EXPECT_TRUE(dm->IsMusicOn());
    dm->TurnSound();
    // The default of -1 differs from both states, so a 0 here proves that the entry was written.
    EXPECT_EQ(eng::Prefs::Main().GetInt("SOUND", -1), 0);
    EXPECT_FALSE(dm->IsSoundOn());
    EXPECT_TRUE(dm->IsMusicOn());
    dm->TurnSound();
    EXPECT_EQ(eng::Prefs::Main().GetInt("SOUND", -1), 1);
    eng::Prefs::Main().SetInt("MUSIC", 2);
    EXPECT_FALSE(dm->IsMusicOn()) << "on only when exactly 1";
    dm->TurnMusic();
    EXPECT_TRUE(dm->IsMusicOn());
}
