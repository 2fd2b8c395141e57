// The hero and level catalogues, the current-level lookups and the stat formulas.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "GameFixture.h"
#include "game/Manager/DataManager.h"

using Kovalt::Manager::DataManager;
using Kovalt::Manager::RoundHalfEven;
using testgame::GameFixture;

namespace {
// Builds a level catalogue whose ids run from 0 to count - 1. Both enemy_lv and module_1 derive
// from the id, so an entry found later tells which level it came from: level 19 carries module 19
// % 3 = 1. A count of 0 gives "[]".
std::string Levels(int count) {
    std::string s = "[";
    for (int i = 0; i < count; ++i) {
        if (i) s += ",";
        s += R"({"id":)" + std::to_string(i) + R"(,"enemy_lv":)" + std::to_string(i) + R"(,"module_1":)" +
             std::to_string(i % 3) + "}";
    }
    return s + "]";
}
}  // namespace

TEST(Catalogues, RoundingIsHalfToEven) {
    struct Case {
        float x;
        int r;
    };
    // 2.5 and 3.5 are exact ties and go to the even neighbours 2 and 4, where rounding half up
    // would give 3 and 4. 2.4999 is just under a tie and must go down on its own account.
    for (Case c : {Case{2.5f, 2}, {3.5f, 4}, {3.7f, 4}, {-2.5f, -2}, {0.5f, 0}, {1.5f, 2}, {2.4999f, 2}})
        EXPECT_EQ(RoundHalfEven(c.x), c.r) << c.x;
}

// The slots not set here must start out negative, or they would show up in the expected lists.
TEST(Catalogues, ConfigSkipsNegativeSlots) {
    DataManager::LevelData l;
    l.module_1 = 3;
    l.module_2 = -1;
    l.module_3 = 5;
    EXPECT_EQ(DataManager::BuildConfig(l), (std::vector<int>{3, 5}));
    // Zero is a real module number, so the filter has to test for below zero and not for zero or
    // less.
    l.module_9 = 0;
    EXPECT_EQ(DataManager::BuildConfig(l), (std::vector<int>{3, 5, 0}));
}

// Faults that loading tolerates: a null field keeps its default, a null entry is dropped, an
// unknown key is ignored, and a repeated id loses to the earlier one. None of them may set
// catalogueError.
TEST_F(GameFixture, CatalogueNullMissingAndDuplicateEntries) {
    auto* dm = MakeDataManager(
        R"([{"id":0,"name":null,"price":null},{"id":1,"name":"Brann","video":2},{"id":1,"name":"Copy"},null])",
        R"([{"id":0,"module_1":3,"module_2":-1,"module_3":5},{"id":1,"module_1":1},{"id":0,"module_1":9},)"
        R"({"id":2,"enemy_lv":null,"module_1":2,"unknown":"x"}])");
    ASSERT_TRUE(dm->catalogueError.empty()) << dm->catalogueError;
    EXPECT_EQ(dm->GetHeroDataWithId(0).name, "Super hero");
    EXPECT_EQ(dm->GetHeroDataWithId(0).price, 0);
    EXPECT_EQ(dm->GetHeroDataWithId(1).name, "Brann") << "the first of an id wins";
    EXPECT_EQ(dm->GetHeroDataWithId(1).video, 2);
    // Four entries go in; the second id 1 and the null entry fall out.
    EXPECT_EQ(dm->heroesData.size(), 2u);
    // The later entry for id 0 has module_1 = 9. The config must come from the same first entry as
    // the level data, so no 9 appears.
    EXPECT_EQ(dm->levelConfigs.at(0), (std::vector<int>{3, 5}));
    EXPECT_EQ(dm->levelDatas.size(), 3u);
    EXPECT_EQ(dm->levelDatas.at(2).enemy_lv, -1);
    EXPECT_EQ(dm->levelDatas.at(2).boss_lv, -1);
    EXPECT_EQ(dm->GetHeroDataWithId(7).id, -1) << "an id not in the catalogue yields the default entry";
}

// A player can finish the last level and have currentLevel run past the catalogue. With ids 0 to
// 19, 25 falls back to 19, for the data and the config alike.
TEST_F(GameFixture, CurrentLevelLookupsClampToTheLastLevel) {
    auto* dm = MakeDataManager(testgame::kHeroes, Levels(20));
    dm->userData.currentLevel = 25;
    EXPECT_EQ(dm->GetCurrentLevelData().id, 19);
    EXPECT_EQ(dm->GetCurrentLevelConfig(), std::vector<int>{19 % 3});
    dm->userData.currentLevel = 7;
    EXPECT_EQ(dm->GetCurrentLevelData().id, 7);
}

TEST_F(GameFixture, HeroStatsFollowTheUpgradeLevels) {
    auto* dm = MakeDataManager(R"([{"id":0,"attack":10,"health":0},{"id":1,"attack":50,"health":25},)"
                               R"({"id":2,"attack":70,"health":5},{"id":3,"attack":30}])");
    struct Case {
        int hero, attackLv, healthLv, attack, health;
    };
    // The rows fit a base of 25 + 12 per attack level and 200 + 60 per health level, plus the
    // hero's percentage of that base rounded half to even. Hero 2 at health level 1: 200 + 60 =
    // 260, 5% is 13, total 273. Hero 3 has no health key and so gets no bonus.
    const Case cases[] = {
        {0, 0, 0, 27, 200},  // 10% of 25 = 2.5 rounds to 2
        {0, 1, 2, 41, 320},  // 10% of 37 = 3.7 rounds to 4; health 0 at level 2
        {1, 0, 0, 37, 250},  // 12.5 rounds to 12
        {2, 0, 1, 43, 273},  // 70% of 25 = 17.5 rounds to 18; 5% of 260 = 13
        {3, 1, 0, 48, 200},  // 30% of 37 = 11.1
    };
    for (const Case& c : cases) {
        // Packs the row into one number for the failure output: hero 2 with levels 0 and 1 prints
        // 201.
        SCOPED_TRACE(c.hero * 100 + c.attackLv * 10 + c.healthLv);
        dm->userData.attackLv = c.attackLv;
        dm->userData.healthLv = c.healthLv;
        EXPECT_EQ(dm->GetHeroAttack(c.hero), c.attack);
        EXPECT_EQ(dm->GetHeroHealth(c.hero), c.health);
    }
}

TEST_F(GameFixture, EnemyAndBossStatsOfTheCurrentLevel) {
    auto* dm = MakeDataManager(testgame::kHeroes,
                               R"([{"id":0,"enemy_lv":4,"boss_lv":0,"module_1":0},{"id":1,"enemy_lv":9,"boss_lv":2,"module_1":0}])");
    // The flag trades health for attack: at enemy_lv 4 it moves attack from 22 to 52 and health
    // from 120 to 60. Plain attack fits 10 + 3 per level, 22 at 4 and 37 at 9.
    EXPECT_EQ(dm->GetEnemyAttack(false), 22);
    EXPECT_EQ(dm->GetEnemyHealth(false), 120);
    EXPECT_EQ(dm->GetEnemyAttack(true), 52);
    EXPECT_EQ(dm->GetEnemyHealth(true), 60);
    EXPECT_EQ(dm->GetBossAttack(false), 35);
    EXPECT_EQ(dm->GetBossHealth(false), 1000);
    EXPECT_EQ(dm->GetBossAttack(true), 70);
    EXPECT_EQ(dm->GetBossHealth(true), 600);
    // The stats follow currentLevel at the time of the call, so this alone switches them to
    // enemy_lv 9 and boss_lv 2.
    dm->userData.currentLevel = 1;
    EXPECT_EQ(dm->GetEnemyAttack(false), 37);
    EXPECT_EQ(dm->GetEnemyHealth(true), 85);
    EXPECT_EQ(dm->GetBossAttack(false), 105);
    EXPECT_EQ(dm->GetBossHealth(true), 1000);
}

TEST(Catalogues, ParseFaultsNameTheFileAndTheEntry) {
    struct Case {
        const char* json;
        const char* message;
    };
    // Entries are counted from 0, and the id is added where the entry is an object that has one.
    // 1e309 is beyond the largest double, about 1.8e308, so it fails while the JSON is read,
    // before any range check on "attack".
    const Case heroes[] = {
        {R"([{"id":0},{"id":1,"price":"cheap"}])", R"(heroes.json: entry 1 (id 1): "price" must be an integer)"},
        {R"([{"id":0,"name":3}])", R"(heroes.json: entry 0 (id 0): "name" must be a string)"},
        {R"([{"id":0},7])", "heroes.json: entry 1: not a JSON object"},
        {R"({"id":0})", "heroes.json: the document must be a JSON array of entries"},
        {R"([{"id":0},)", "heroes.json: not valid JSON"},
        {R"([{"id":0,"attack":1e309}])", "heroes.json: not valid JSON (number overflow"},
        {R"([{"id":0,"price":-5}])", R"(heroes.json: entry 0 (id 0): "price" is -5, outside 0 to 1000000)"},
        {R"([{"id":0,"attack":-101}])", R"(heroes.json: entry 0 (id 0): "attack" is -101, outside -100 to 1000000)"},
        {R"([{"id":0,"health":2000000}])", R"(heroes.json: entry 0 (id 0): "health" is 2000000, outside -100)"},
    };
    for (const Case& c : heroes) {
        std::vector<DataManager::HeroData> out;
        std::string error;
        EXPECT_FALSE(DataManager::ParseHeroes(c.json, "heroes.json", out, &error)) << c.json;
        // Matches the start of the message, which leaves the JSON reader's own wording after it
        // free to change.
        EXPECT_EQ(error.rfind(c.message, 0), 0u) << error;
    }
    std::vector<DataManager::LevelData> levels;
    std::string error;
    EXPECT_FALSE(DataManager::ParseLevels(R"([{"id":0,"module_1":1},{"id":1,"module_4":2.5}])", "levels.json",
                                          levels, &error));
    // The same error string serves the calls below, and the whole text is compared, so a failure
    // must replace the old message and not append to it.
    EXPECT_EQ(error, R"(levels.json: entry 1 (id 1): "module_4" must be an integer)");
    // Strength levels are bounded so the stat formulas stay far inside int.
    EXPECT_FALSE(DataManager::ParseLevels(R"([{"id":0,"enemy_lv":1000000000,"module_1":0}])", "levels.json", levels,
                                          &error));
    EXPECT_EQ(error, R"(levels.json: entry 0 (id 0): "enemy_lv" is 1000000000, outside -1 to 10000)");
    EXPECT_FALSE(DataManager::ParseLevels(R"([{"id":0,"boss_lv":10001,"module_1":0}])", "levels.json", levels, &error));
    EXPECT_NE(error.find(R"("boss_lv" is 10001)"), std::string::npos) << error;
    // The upper bound itself is allowed, and a boss_lv below -1 is accepted.
    EXPECT_TRUE(DataManager::ParseLevels(R"([{"id":0,"enemy_lv":10000,"boss_lv":-7,"module_1":0}])", "levels.json",
                                         levels, &error));
}

TEST_F(GameFixture, StatFormulasHoldAtTheLargestLevels) {
    // Levels no play reaches, set by hand: the formulas saturate instead of overflowing.
    auto* dm = MakeDataManager();
    dm->userData.attackLv = INT_MAX;
    dm->userData.healthLv = INT_MAX;
    dm->userData.goldLv = INT_MAX;
    EXPECT_EQ(dm->GetUpgradeAttackPrice(), INT_MAX);
    EXPECT_EQ(dm->GetUpgradeCoinPrice(), INT_MAX);
    EXPECT_EQ(dm->GetHeroAttack(1), INT_MAX);
    EXPECT_EQ(dm->GetHeroHealth(0), INT_MAX);
    EXPECT_EQ(DataManager::BossHealthAt(INT_MAX, false), INT_MAX);
    EXPECT_EQ(DataManager::BossAttackAt(INT_MIN, true), INT_MIN);
    // Upgrading from a level already past the cap brings it back down to the cap.
    dm->UpgradeAttack();
    EXPECT_EQ(dm->userData.attackLv, DataManager::kMaxUpgradeLevel) << "an upgrade never runs past the cap";
    // At the cap: 100 * 5000 + 600, and 12 * 5000 + 25 = 60025 with hero 1's 10 %: 60025 + 6002.5 -> 66027.
    EXPECT_EQ(dm->GetUpgradeAttackPrice(), 500600);
    // 6002.5 is a tie, so the bonus becomes the even 6002; rounding it up would give 66028.
    EXPECT_EQ(dm->GetHeroAttack(1), 66027);
}

TEST_F(GameFixture, UnreadableCatalogueLeavesItEmptyAndSaysWhy) {
    auto* dm = MakeDataManager("[{\"id\":0", testgame::kLevels);
    // The text breaks off inside the first entry, so nothing of it is kept. The level catalogue is
    // read on its own and still loads its four entries.
    EXPECT_TRUE(dm->heroesData.empty());
    EXPECT_EQ(dm->levelDatas.size(), 4u);
    EXPECT_EQ(dm->catalogueError.rfind("heroes.json: not valid JSON", 0), 0u) << dm->catalogueError;
    EXPECT_EQ(dm->GetHeroAttack(0), 25) << "no crash: the default entry";
}
