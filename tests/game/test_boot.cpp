// The shipped content, the start-up content check and the two scenes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>

#include "GameFixture.h"
#include "engine/platform/Paths.h"
#include "game/Boot.h"
#include "game/Content/Arena.h"
#include "game/Controller/RocketController.h"
#include "game/Manager/GameplayManager.h"
#include "game/Manager/DataManager.h"
#include "game/Manager/TimeManager.h"
#include "tests/TempDir.h"

using Kovalt::Boot;
using Kovalt::GameContent;
using Kovalt::Manager::DataManager;
using Kovalt::Manager::TimeManager;
using testgame::GameFixture;

namespace {
// Loads from disk on each call and returns by value, so a test may alter its copy freely. A failed
// load is reported, but the test goes on with whatever was filled in.
GameContent ShippedContent() {
    GameContent c;
    std::string error;
    EXPECT_TRUE(Boot::LoadContent(eng::ContentDir(), c, &error)) << error;
    return c;
}
}  // namespace

// Checks the prices as well as the form: a hero must be obtainable in exactly one way, and each
// way must be used by at least two heroes.
TEST(Content, ShippedHeroCatalogue) {
    GameContent c = ShippedContent();
    std::vector<DataManager::HeroData> heroes;
    ASSERT_TRUE(DataManager::ParseHeroes(c.heroDataJson, c.heroFile, heroes, nullptr));
    ASSERT_GE(heroes.size(), 6u);
    int byCoins = 0, byVideo = 0;
    for (size_t i = 0; i < heroes.size(); ++i) {
        const auto& h = heroes[i];
        // An id must equal its place in the list, so the catalogue can be indexed by id.
        EXPECT_EQ(h.id, int(i));
        EXPECT_NE(h.name, "Super hero") << "every hero is named";
        if (h.id == 0) {
            EXPECT_EQ(h.price, 0) << "hero 0 is free";
            // At most 0, not exactly 0, because a negative count also stands for "no videos" here.
            EXPECT_LE(h.video, 0);
            continue;
        }
        // Comparing the two conditions with != acts as an exclusive or: price 1500 with video 0
        // passes, while a hero with both prices or with neither fails.
        EXPECT_TRUE((h.price > 0) != (h.video > 0)) << "hero " << h.id << " is bought with coins or with videos";
        byCoins += h.price > 0;
        byVideo += h.video > 0;
    }
    EXPECT_GE(byCoins, 2);
    EXPECT_GE(byVideo, 2);
}

TEST(Content, ShippedLevelCatalogue) {
    GameContent c = ShippedContent();
    std::vector<DataManager::LevelData> levels;
    ASSERT_TRUE(DataManager::ParseLevels(c.levelDataJson, c.levelFile, levels, nullptr));
    ASSERT_GE(levels.size(), 30u);
    std::set<std::string> names;
    // The set drops repeats, so its size falls below the list's as soon as two sections share a
    // name.
    for (const auto& s : c.sections.sections) names.insert(s.name);
    EXPECT_EQ(names.size(), c.sections.sections.size()) << "section names are unique";
    for (size_t i = 0; i < levels.size(); ++i) {
        const auto& l = levels[i];
        SCOPED_TRACE(l.id);
        EXPECT_EQ(l.id, int(i));
        // Enemies never grow weaker, but a boss level may stand above the
        // levels after it: the level after a boss is a breather.
        if (i > 0 && !levels[i - 1].HasBoss()) {
            EXPECT_GE(l.enemy_lv, levels[i - 1].enemy_lv) << "enemies never grow weaker";
        }
        // Looks past the boss to the level before it: at i = 5, after the boss at i = 4, the
        // comparison is with level 3. The i > 1 guard also keeps the unsigned i - 2 from wrapping
        // round.
        if (i > 1 && levels[i - 1].HasBoss()) {
            EXPECT_GE(l.enemy_lv, levels[i - 2].enemy_lv) << "after a boss, no weaker than before it";
        }
        // Counted from 0, so the bosses stand at ids 4, 9, 14 and so on, and every other level
        // must have none.
        EXPECT_EQ(l.HasBoss(), i % 5 == 4) << "a boss on every fifth level";
        const auto config = DataManager::BuildConfig(l);
        // Two is the least that makes a level: a start section without a fight, then at least one
        // more.
        EXPECT_GE(config.size(), 2u);
        EXPECT_LE(config.size(), 9u) << "the HUD shows nine sections at most";
    }
}

// The first levels teach one thing at a time: level 1 is a fight of brawlers
// only (four of them at once in one section), each of the next brings one new thing (swordsmen, knife throwers,
// rocketeers, the first boss, crates), and no level has fewer enemies than
// the one before it.
TEST(Content, FirstLevelsBringOneThingAtATime) {
    GameContent c = ShippedContent();
    std::vector<DataManager::LevelData> levels;
    ASSERT_TRUE(DataManager::ParseLevels(c.levelDataJson, c.levelFile, levels, nullptr));
    // Returns the kinds met in level `i` (counted from 0) and writes the number of enemies to
    // `count`, which is cleared first. A kind enters the set once, however many enemies share it.
    auto kindsOf = [&](size_t i, int& count) {
        std::set<std::string> kinds;
        count = 0;
        const auto& l = levels[i];
        const auto config = DataManager::BuildConfig(l);
        for (size_t k = 1; k < config.size(); ++k) {  // the first section is the safe start
            // The last section of a boss level indexes the boss list instead of the ordinary one.
            // With three sections, k = 2 is the last, as 2 + 1 == 3. Looking it up in the wrong
            // list would count another section's enemies.
            const bool boss = l.HasBoss() && k + 1 == config.size();
            const auto& list = boss ? c.sections.bossSections : c.sections.sections;
            const auto& layout = list.at(size_t(config[k])).layout;
            // An enemy is present only once the level's enemy_lv has reached its fromLv, so one
            // layout yields more enemies on later levels.
            for (const auto& e : layout->enemies)
                if (e.fromLv <= l.enemy_lv) {
                    kinds.insert(e.kind);
                    ++count;
                }
        }
        // The setting counts levels from 1 and `i` from 0, hence the + 1. Crates join the kinds
        // but not the enemy count.
        if (int(i) + 1 >= c.settings.cratesFromLevel) kinds.insert("crates");
        return kinds;
    };
    int count = 0, before = 0;
    EXPECT_EQ(kindsOf(0, count), std::set<std::string>{"brawler"});
    EXPECT_GE(count, 4);
    // One of level 1's fights holds four brawlers at once: a real fight from the first level on.
    size_t most = 0;
    const auto first = DataManager::BuildConfig(levels[0]);
    // Takes the largest single section rather than the sum, because four brawlers spread over two
    // sections would not be a fight of four.
    for (size_t k = 1; k < first.size(); ++k) {
        size_t here = 0;
        for (const auto& e : c.sections.sections.at(size_t(first[k])).layout->enemies)
            if (e.fromLv <= levels[0].enemy_lv) ++here;
        most = std::max(most, here);
    }
    EXPECT_GE(most, 4u) << "a level-1 section with four brawlers";
    // Entry i - 1 belongs to level index i: "swordsman" must first appear at index 1, the second
    // level, and "crates" at index 5, the sixth.
    const char* news[] = {"swordsman", "knife_thrower", "rocketeer", "boss", "crates"};
    std::set<std::string> met = {"brawler"};
    for (size_t i = 0; i < levels.size(); ++i) {
        SCOPED_TRACE(i + 1);
        std::set<std::string> kinds = kindsOf(i, count);
        if (i > 0) {
            EXPECT_GE(count, before) << "no level has fewer enemies than the one before";
        }
        // Updated before the `continue`, so the enemy count is compared over the whole catalogue,
        // while the one-new-thing check ends at index 5.
        before = count;
        if (i == 0 || i > 5) continue;
        // What this level has and no earlier one had. It must equal a set of exactly one name, so
        // a level that brings two new things fails, and so does one that brings none.
        std::set<std::string> fresh;
        for (const auto& k : kinds)
            if (!met.count(k)) fresh.insert(k);
        EXPECT_EQ(fresh, std::set<std::string>{news[i - 1]});
        met.insert(kinds.begin(), kinds.end());
    }
}

TEST(Content, CheckNamesTheFileAndTheEntry) {
    GameContent good = ShippedContent();
    // A null catalogue means "keep the shipped one", so each case breaks one file only.
    struct Case {
        const char* levels;
        const char* heroes;
        const char* message;
    };
    // The messages are the beginnings of the expected errors. Those ending in "but " stop there
    // because the rest depends on the shipped sections. The second case has a boss, so its last
    // index, 4, is held against the boss sections.
    const Case cases[] = {
        {R"([{"id":0,"module_1":0},{"id":1,"module_1":0,"module_2":10}])", nullptr,
         "levels.json: entry 1 (id 1): module_2 is 10, but "},
        {R"([{"id":0,"boss_lv":0,"module_1":0,"module_2":4}])", nullptr,
         "levels.json: entry 0 (id 0): module_2 is 4, but "},
        {R"([{"id":0,"module_1":0},{"id":1}])", nullptr,
         "levels.json: entry 1 (id 1): the level lists no section"},
        {R"([{"id":0,"module_1":0},{"id":2,"module_1":0}])", nullptr,
         "levels.json: entry 1 (id 2): ids must run from 0 without gaps, and id 1 is missing"},
        {"[]", nullptr, "levels.json: the catalogue lists no levels"},
        {nullptr, R"([{"id":0},{"id":1,"attack":"lots"}])", R"(heroes.json: entry 1 (id 1): "attack" must be an integer)"},
        {nullptr, R"([{"id":1}])", "heroes.json: entry 0 (id 1): ids must run from 0"},
        {nullptr, R"([{"name":"nobody"}])", "heroes.json: entry 0 (id -1): an id must be 0 or more"},
    };
    for (const Case& c : cases) {
        // Starts again from the good content, so that one case's fault cannot hide the next one's.
        GameContent bad = good;
        // Plain file names keep the expected messages free of the folder the content was loaded
        // from.
        bad.heroFile = "heroes.json";
        bad.levelFile = "levels.json";
        if (c.levels) bad.levelDataJson = c.levels;
        if (c.heroes) bad.heroDataJson = c.heroes;
        std::string error;
        EXPECT_FALSE(Boot::CheckContent(bad, &error)) << c.message;
        // rfind with position 0 can match only at the very start, so this tests for a prefix.
        EXPECT_EQ(error.rfind(c.message, 0), 0u) << error;
    }
    // A repeated id is used only once: its later copy is not checked.
    GameContent dup = good;
    // Index 99 would be refused in a checked entry, as 10 already is in the first case above, so
    // success shows that the second copy was passed over.
    dup.levelDataJson = R"([{"id":0,"module_1":0},{"id":0,"module_1":99}])";
    EXPECT_TRUE(Boot::CheckContent(dup, nullptr));
}

// `s` and `error` are shared by all the calls, so each failing parse must also replace the message
// of the one before.
TEST(Content, SectionCatalogueFaults) {
    Kovalt::SectionCatalogue s;
    std::string error;
    EXPECT_FALSE(Kovalt::SectionCatalogue::Parse(R"({"sections":[{"index":1,"name":"a","shape":"square","width":1,"length":1}],"boss_sections":[]})",
                                                 "sections.json", s, &error));
    EXPECT_EQ(error, R"(sections.json: sections entry 0: "index" must be 0, its place in the list)");
    EXPECT_FALSE(Kovalt::SectionCatalogue::Parse(R"({"sections":[]})", "sections.json", s, &error));
    EXPECT_EQ(error, R"(sections.json: "boss_sections" must be an array of sections)");
    EXPECT_FALSE(Kovalt::SectionCatalogue::Parse("{", "sections.json", s, &error));
    // Only the beginning is compared, as the rest is the JSON library's wording. The text is one
    // byte long, so the parser fails at byte 2, where the input ends.
    EXPECT_EQ(error.rfind("sections.json: not valid JSON (byte 2: ", 0), 0u) << error;
    // Floor sizes are bounded: a section a million units wide is a typing slip.
    EXPECT_FALSE(Kovalt::SectionCatalogue::Parse(
        R"({"sections":[{"index":0,"name":"a","shape":"square","width":1e6,"length":1}],"boss_sections":[]})",
        "sections.json", s, &error));
    EXPECT_EQ(error, R"(sections.json: sections entry 0: "width" must be a number above 0, at most 1000)");
}

// The whole folder is absent, yet the error must name a file together with the system's reason,
// and heroes.json is the one expected.
TEST(Content, MissingFileIsNamed) {
    GameContent c;
    std::string error;
    EXPECT_FALSE(Boot::LoadContent("/nonexistent/tarnvale", c, &error));
    EXPECT_EQ(error, "/nonexistent/tarnvale/heroes.json: cannot be read (No such file or directory)");
}

TEST(Content, AMissingOrUnreadableFileOfAContentFolderStopsTheLoadNamingIt) {
    namespace fs = std::filesystem;
    struct Case {
        const char* file;
        bool folder;  // a folder in the file's place, else the file is gone
        const char* expected;
    } cases[] = {
        {"actions/attacks.json", true, ": is a folder, not a file"},
        {"actions/attacks.json", false, ": cannot be read (No such file or directory)"},
        {"effects/combat.json", false, ": cannot be read (No such file or directory)"},
        {"sounds/music.json", false, ": cannot be read (No such file or directory)"},
        {"sounds/ui.json", true, ": is a folder, not a file"},
        {"sections/ring_wall.json", true, ": is a folder, not a file"},
    };
    // Each case damages its own fresh copy of the content folder, so the shipped files stay
    // untouched and the faults do not add up.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + (c.folder ? " as a folder" : " missing"));
        testutil::TempDir dir("content");
        fs::copy(eng::ContentDir(), dir.path(), fs::copy_options::recursive);
        fs::remove(dir.path() / c.file);
        // create_directories makes the missing parents too, so the file's own path becomes a
        // folder, and one that is not empty.
        if (c.folder) fs::create_directories(dir.path() / c.file / "inside");
        GameContent content;
        std::string error;
        EXPECT_FALSE(Boot::LoadContent(dir.str(), content, &error));
        EXPECT_EQ(error, (dir.path() / c.file).string() + c.expected);
    }
}

TEST(Content, AnOutOfRangeColourStopsTheLoadNamingTheFileAndTheEntry) {
    namespace fs = std::filesystem;
    testutil::TempDir dir("content-range");
    fs::copy(eng::ContentDir(), dir.path(), fs::copy_options::recursive);
    const fs::path file = dir.path() / "effects/combat.json";
    nlohmann::json doc = nlohmann::json::parse(testutil::ReadAll(file));
    // Reaches the red value of the first colour key in the first emitter. 1e38 still fits a float,
    // so it is the range check that must stop it, not an overflow.
    doc["effects"][0]["emitters"][0]["colorOverLife"][0][1][0] = 1e38;
    // The stream is a temporary, closed at the end of this statement, so the changed file is fully
    // written before LoadContent reads it.
    std::ofstream(file) << doc.dump(1);
    GameContent content;
    std::string error;
    EXPECT_FALSE(Boot::LoadContent(dir.str(), content, &error));
    // The message counts entries and emitters from 0 but colour keys from 1: key 1 is the element
    // changed at index 0.
    EXPECT_EQ(error, R"(effects/combat.json: entry 0 ("hit"), emitter 0: 'colorOverLife' key 1: r, g, b and a must lie within 0 to 1)");
}

TEST_F(GameFixture, LoadingSceneLoadsTheGameSceneWithItsManagers) {
    Boot::RegisterScenes(world, ShippedContent());
    Boot::Start(world);
    EXPECT_EQ(world.activeScene(), Boot::kLoadingScene);
    // Gives the loading scene at most 300 steps, five seconds of game time, so a scene that never
    // changes fails the next check instead of hanging the test.
    for (int i = 0; i < 300 && world.activeScene() != Boot::kGameScene; ++i) world.Step(1.0f / 60);
    ASSERT_EQ(world.activeScene(), Boot::kGameScene);
    DataManager* dm = DataManager::Instance();
    TimeManager* tm = TimeManager::Instance();
    ASSERT_NE(dm, nullptr);
    ASSERT_NE(tm, nullptr);
    EXPECT_TRUE(dm->catalogueError.empty());
    EXPECT_GE(dm->heroesData.size(), 6u);
    EXPECT_GE(dm->levelDatas.size(), 30u);
    EXPECT_EQ(tm->shopRewardTimer.totalTimeSpan.TotalSeconds(), 4 * 3600.0) << "4 hours by default";
    EXPECT_EQ(tm->shopRewardTimer.KEY, "SHOP_REWARD_TIMER");

    // Every level reloads the game scene: the managers stay, their copies go.
    dm->AddCoin(100);
    tm->StartCountdownShopReward();
    // This step must come before the objects are counted. Without it, the count would miss what
    // the scene creates when it starts and could not be compared with the one after the reload.
    world.Step(1.0f / 60);  // the scene starts: its fighters step on stage
    const size_t objects = world.ObjectCount();
    world.LoadScene(Boot::kGameScene);
    world.Step(1.0f / 60);
    world.Step(1.0f / 60);
    EXPECT_EQ(DataManager::Instance(), dm);
    EXPECT_EQ(TimeManager::Instance(), tm);
    // The 100 coins added above came on top of 500, and the balance must survive the reload.
    EXPECT_EQ(dm->userData.coin, 600);
    EXPECT_EQ(world.ObjectCount(), objects);
    // The loading scene, the game scene and its reload.
    EXPECT_EQ(world.sceneLoadCount(), 3);
}

// content/settings.json sets where waiting enemies stand, a rocket's blast
// and the shop gift's countdown; a scene setting of the countdown wins.
TEST_F(GameFixture, SettingsSetTheRingsTheRocketBlastAndTheShopCountdown) {
    GameContent content = ShippedContent();
    // The first list becomes the capacities and the second the radii, paired by place: 2 enemies
    // at radius 1 and 6 at radius 3.5.
    content.settings.meleeRings = {{2, 6}, {1, 3.5f}};
    content.settings.rangedRings = {{4}, {6}};
    content.settings.rocketBlastRadius = 2.5f;
    content.settings.shopGiftMinutes = 45;
    // No scene settings are passed, so the countdown comes from the content's 45 minutes, 2700
    // seconds.
    Boot::RegisterScenes(world, content);
    world.LoadSceneNow(Boot::kGameScene);
    auto* gm = Kovalt::Manager::GameplayManager::Instance();
    ASSERT_NE(gm, nullptr);
    EXPECT_EQ(gm->aiMelee.capacity, (std::vector<int>{2, 6}));
    EXPECT_EQ(gm->aiMelee.radius, (std::vector<float>{1, 3.5f}));
    EXPECT_EQ(gm->aiLargeRange.capacity, (std::vector<int>{4}));
    EXPECT_EQ(gm->aiLargeRange.radius, (std::vector<float>{6}));
    EXPECT_EQ(TimeManager::Instance()->shopRewardTimer.totalTimeSpan.TotalSeconds(), 45 * 60.0);
    // The blast radius is read from a rocket instantiated from the arena's assets, which shows
    // that the setting reaches the rockets a fight would create.
    eng::GameObject* rocket = world.Instantiate(Kovalt::Content::Arena::Assets().rocket);
    ASSERT_NE(rocket, nullptr);
    ASSERT_NE(rocket->GetComponent<Kovalt::Controller::RocketController>(), nullptr);
    EXPECT_FLOAT_EQ(rocket->GetComponent<Kovalt::Controller::RocketController>()->radius, 2.5f);
}

TEST_F(GameFixture, ShopCountdownLengthIsASceneSetting) {
    Kovalt::GameSceneSettings settings;
    // The hours are set to 0 as well, so the total is 30 minutes alone, 1800 seconds, in place of
    // the four hours the shipped content gives.
    settings.shopRewardHours = 0;
    settings.shopRewardMinutes = 30;
    Boot::RegisterScenes(world, ShippedContent(), settings);
    world.LoadSceneNow(Boot::kGameScene);
    EXPECT_EQ(TimeManager::Instance()->shopRewardTimer.totalTimeSpan.TotalSeconds(), 1800.0);
}
