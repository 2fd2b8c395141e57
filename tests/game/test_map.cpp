// The chain of sections of a level: which templates, where they stand, how
// they show, open and hand over; the themes; the checks of section content.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "GameFixture.h"
#include "tests/TempDir.h"
#include "engine/core/GameObject.h"
#include "engine/platform/Paths.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/MeshRenderer.h"
#include "game/Core/DitherFade.h"
#include "game/Boot.h"
#include "game/Content/Sections.h"
#include "game/Controller/MapManager.h"
#include "game/Controller/MapModule.h"
#include "game/Controller/Character.h"
#include "game/Controller/DamageDetector.h"
#include "game/Manager/CharacterManager.h"
#include "game/Manager/EffectManager.h"
#include "engine/audio/AudioSource.h"
#include "game/Manager/GameplayManager.h"

namespace {

using Kovalt::Boot;
using Kovalt::GameContent;
using Kovalt::Controller::MapManager;
using Kovalt::Controller::MapModule;
using Kovalt::Manager::DataManager;
using Kovalt::Manager::GameplayManager;

const GameContent& Shipped() {
    static GameContent c = [] {
        GameContent g;
        std::string error;
        EXPECT_TRUE(Boot::LoadContent(eng::ContentDir(), g, &error)) << error;
        return g;
    }();
    return c;
}

struct MapTest : testgame::GameFixture {
    int Wins() { return GameplayManager::Instance()->isEnded && GameplayManager::Instance()->levelStats().isWin; }

    // The game scene on `level` of the catalogue `levels`, started.
    void Load(const std::string& levels, int level = 0) {
        DataManager::UserData profile;
        profile.currentLevel = level;
        eng::Prefs::Main().SetString(DataManager::kUserDataKey, DataManager::ToJson(profile));
        GameContent content = Shipped();
        content.levelDataJson = levels;
        Kovalt::GameSceneSettings settings;
        settings.screens = false;
        Boot::RegisterScenes(world, content, settings);
        world.LoadSceneNow(Boot::kGameScene);
        world.Step(1.0f / 60);  // Start: SpawnMap
    }
    MapManager* Map() { return MapManager::Instance(); }
    MapModule* Section(int i) { return Map()->modules[size_t(i)].get(); }
    void Run(float seconds) {
        for (int i = 0; i < int(seconds * 60 + 0.5f); ++i) world.Step(1.0f / 60);
    }
    // The deaths of every enemy of the active section, as the death handler reports them.
    void KillAll() {
        MapModule* m = Map()->GetCurrentModule();
        for (int i = m->remainCharacters; i > 0; --i) {
            m->OnCharacterDeath();
            Map()->CanNextModule();
        }
    }
};

struct Chain {
    int bossLv;
    const char* names[3];
    bool hasBoss;
};

struct ChainTest : MapTest, ::testing::WithParamInterface<Chain> {};

TEST_P(ChainTest, TheLevelConfigPicksOrdinaryAndBossSections) {
    const Chain& c = GetParam();
    Load(R"([{"id":0,"enemy_lv":2,"boss_lv":)" + std::to_string(c.bossLv) +
         R"(,"module_1":2,"module_2":0,"module_3":3}])");
    ASSERT_EQ(Map()->TotalModules(), 3);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Section(i)->gameObject()->name, c.names[i]);
    EXPECT_EQ(Map()->HasBoss, c.hasBoss);
    EXPECT_FALSE(Section(0)->isLastModule);
    EXPECT_FALSE(Section(1)->isLastModule);
    EXPECT_TRUE(Section(2)->isLastModule);

    // The boss of a boss section fights at the level's boss_lv.
    int bosses = 0;
    for (auto& r : Section(2)->characters) {
        Kovalt::Controller::DamageDetector* dd = r->damageDetector();
        if (!dd || !dd->isBoss) continue;
        ++bosses;
        const bool buff = r->GetController() && r->GetController()->IsBuffAttack();
        EXPECT_EQ(dd->maxHealth, DataManager::BossHealthAt(3, buff));
        EXPECT_EQ(dd->attack, DataManager::BossAttackAt(3, buff));
    }
    EXPECT_EQ(bosses, c.hasBoss ? 1 : 0);

    // Entering the last section: the boss music only where the boss stands.
    auto* em = Kovalt::Manager::EffectManager::Instance();
    auto bossVolume = [&] { return em->ingameBossMusic ? em->ingameBossMusic->volume : 0.0f; };
    Map()->LoadNextModule();
    Run(1);
    EXPECT_FLOAT_EQ(bossVolume(), 0);
    Map()->LoadNextModule();
    Run(1);
    EXPECT_FLOAT_EQ(bossVolume(), c.hasBoss ? 0.2f : 0.0f);
    EXPECT_EQ(Map()->currentModulesIndex, 2);
    Map()->LoadNextModule();  // no section after the last: nothing
    EXPECT_EQ(Map()->currentModulesIndex, 2);
    EXPECT_EQ(Map()->GetNextPlayerPosition(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(BossOrNot, ChainTest,
                         ::testing::Values(Chain{3, {"mill_green", "gate_yard", "sanctum"}, true},
                                           Chain{-1, {"mill_green", "gate_yard", "bridge_deck"}, false}));

TEST_F(MapTest, SectionsStandSeventyFivePastTheConnectionAndWaitHidden) {
    Load(R"([{"id":0,"enemy_lv":2,"module_1":2,"module_2":0,"module_3":3}])");
    // mill_green leaves at z 6, gate_yard at z 4 of its own frame.
    EXPECT_FLOAT_EQ(Section(0)->connection->transform().position().z, 6);
    EXPECT_FLOAT_EQ(Section(1)->transform().position().z, 81);
    EXPECT_FLOAT_EQ(Section(2)->transform().position().z, 160);
    for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(Section(i)->transform().position().x, 0) << i;

    // Section 0 stands, section 1 drops in from 80, section 2 waits hidden at 80.
    EXPECT_TRUE(Section(0)->gameObject()->activeSelf());
    EXPECT_FLOAT_EQ(Section(0)->transform().localPosition().y, 0);
    EXPECT_TRUE(Section(1)->gameObject()->activeSelf());
    EXPECT_GT(Section(1)->transform().localPosition().y, 70);
    EXPECT_FALSE(Section(2)->gameObject()->activeSelf());
    EXPECT_FLOAT_EQ(Section(2)->transform().localPosition().y, 80);
    EXPECT_FALSE(Section(0)->connection->activeSelf());
    EXPECT_EQ(Map()->GetNextPlayerPosition(), Section(1)->playerPosition.get());

    // The first section is the start area; the hero stands on its marker.
    EXPECT_EQ(Section(0)->remainCharacters, 0);
    EXPECT_GT(Section(1)->remainCharacters, 0);
    auto* cm = Kovalt::Manager::CharacterManager::Instance();
    ASSERT_NE(cm->player(), nullptr);
    EXPECT_LT(glm::distance(cm->player()->transform().position(), Section(0)->PlayerPosition()), 1e-3f);
    EXPECT_TRUE(cm->enemies().empty());
}

TEST_F(MapTest, ClearingAMiddleSectionOpensItAndDropsTheNextOneIn) {
    Load(R"([{"id":0,"enemy_lv":2,"module_1":2,"module_2":0,"module_3":3}])");
    Run(3);
    Map()->LoadNextModule();  // the hero landed in section 1
    EXPECT_FALSE(Section(0)->gameObject()->activeSelf());
    auto* cm = Kovalt::Manager::CharacterManager::Instance();
    EXPECT_EQ(int(cm->enemies().size()), Section(1)->remainCharacters);

    // One death short of clear: nothing opens.
    const int enemies = Section(1)->remainCharacters;
    ASSERT_GE(enemies, 2);
    for (int i = 1; i < enemies; ++i) {
        Section(1)->OnCharacterDeath();
        EXPECT_FALSE(Map()->CanNextModule());
    }
    EXPECT_FALSE(Section(1)->connection->activeSelf());
    EXPECT_FALSE(Section(2)->gameObject()->activeSelf());
    Section(1)->OnCharacterDeath();
    EXPECT_TRUE(Map()->CanNextModule());
    EXPECT_TRUE(Section(1)->connection->activeSelf());
    EXPECT_TRUE(Section(2)->gameObject()->activeSelf());
    EXPECT_EQ(Wins(), 0);

    // An ease-out-quart drop: 80 (1 - t)^4 from the top.
    Run(1.25f);
    EXPECT_NEAR(Section(2)->transform().localPosition().y, 5.0f, 0.3f);
    Run(1.3f);
    EXPECT_FLOAT_EQ(Section(2)->transform().localPosition().y, 0);

    // More deaths than enemies leave the count at 0.
    Section(1)->OnCharacterDeath();
    Section(1)->OnCharacterDeath();
    EXPECT_EQ(Section(1)->remainCharacters, 0);
}

// Past the pad the way ends in a low bar, and the rails run on beside the
// pad: a hero who crossed the pad without touching it (a dodge over it)
// meets the bar, and one who steps off its side meets a rail, instead of
// walking off into the void. The bar stays below a launch's flight.
TEST_F(MapTest, TheWayPastThePadEndsInABarWithRailsBesideThePad) {
    Load(R"([{"id":0,"enemy_lv":0,"module_1":3,"module_2":0}])");
    GameplayManager::Instance()->OnStartGame();
    KillAll();
    ASSERT_TRUE(Section(0)->connection->activeSelf());
    eng::Transform* pad = Section(0)->connection->transform().FindDeep("JumpPad");
    ASSERT_NE(pad, nullptr);
    world.Step(1.0f / 60);  // the colliders take their places
    using namespace Kovalt::Content;
    const eng::Vec3 p = pad->position();
    const float padEnd = p.z + kPadLength * 0.5f;
    // Knee high rays along and across the pad: each meets a barrier within a step.
    for (float x : {-2.2f, 0.0f, 2.2f}) {
        const eng::Vec3 from(p.x + x, p.y + 0.25f, padEnd - 0.2f);
        EXPECT_TRUE(eng::Physics::Raycast(from, {0, 0, 1}, 1.0f)) << "nothing past the pad at x " << x;
        EXPECT_FALSE(eng::Physics::Raycast(from + eng::Vec3(0, kEndBarHeight, 0), {0, 0, 1}, 1.0f))
            << "the bar stands in the flight's way at x " << x;
    }
    for (float side : {-1.0f, 1.0f})
        for (float z : {p.z - 0.8f, p.z, p.z + 0.8f}) {
            const eng::Vec3 from(p.x + side * 2.0f, p.y + 0.25f, z);
            EXPECT_TRUE(eng::Physics::Raycast(from, {side, 0, 0}, 1.0f)) << "no rail beside the pad at z " << z - p.z;
        }
}

TEST_F(MapTest, FightersLeftStandingGoWithTheirSection) {
    Load(R"([{"id":0,"enemy_lv":2,"module_1":2,"module_2":0,"module_3":3}])");
    Run(3);
    Map()->LoadNextModule();
    auto* cm = Kovalt::Manager::CharacterManager::Instance();
    ASSERT_FALSE(cm->enemies().empty());
    // Section 1 opens with its fighters still standing (as on the start of play);
    // the hero lands in section 2.
    Section(1)->ShowConnection();
    Map()->ShowNextModule();
    Run(3);
    Map()->LoadNextModule();
    EXPECT_FALSE(Section(1)->gameObject()->activeSelf());
    EXPECT_EQ(int(cm->enemies().size()), Section(2)->remainCharacters);
    for (auto& e : cm->enemies()) EXPECT_TRUE(e && e->gameObject()->activeInHierarchy());
}

TEST_F(MapTest, ClearingTheLastSectionWinsAndAOneSectionLevelFightsInItsOnlySection) {
    Load(R"([{"id":0,"enemy_lv":0,"module_1":4}])");
    ASSERT_EQ(Map()->TotalModules(), 1);
    EXPECT_TRUE(Section(0)->isLastModule);
    EXPECT_EQ(Map()->GetNextPlayerPosition(), nullptr);
    ASSERT_GT(Section(0)->remainCharacters, 0) << "no start area in a level of one section";
    GameplayManager::Instance()->OnStartGame();
    EXPECT_FALSE(Section(0)->connection->activeSelf()) << "the start of play opens no way out of the last section";
    EXPECT_TRUE(Section(0)->closedGate->activeSelf());
    Map()->ShowNextModule();  // none: nothing happens
    KillAll();
    EXPECT_EQ(Wins(), 1);
    EXPECT_FALSE(Section(0)->connection->activeSelf()) << "the last section never opens";
    EXPECT_TRUE(GameplayManager::Instance()->isEnded);
}

TEST_F(MapTest, TheThemeFollowsTheLevelRoundFive) {
    const std::string levels = R"([{"id":0,"module_1":0,"module_2":1},{"id":1,"module_1":0,"module_2":1}])";
    Load(levels, 7);  // past the catalogue's end: the last level's sections, theme 7 mod 5
    EXPECT_EQ(Map()->theme().name, "frost dusk");
    const eng::Color fog = eng::RenderSettings::Current().fogColor;
    EXPECT_NEAR(fog.r, 0.74f, 1e-5f);
    EXPECT_NEAR(fog.g, 0.8f, 1e-5f);
    EXPECT_NEAR(fog.b, 0.9f, 1e-5f);
    world.LoadScene(Boot::kGameScene);
    DataManager::Instance()->userData.currentLevel = 3;
    world.Step(1.0f / 60);
    world.Step(1.0f / 60);
    EXPECT_EQ(Map()->theme().name, "ember night");
}

// ---- content checks ----------------------------------------------------------------------

const char* kGoodLayout = R"({
  "floor": [{"box": [0, -5, 20, 30]}],
  "walls": [{"from": [-10, -20], "to": [-10, 10], "height": 3}],
  "scenery": [{"kind": "pillar", "at": [5, 0], "size": [1, 4, 1]}],
  "crates": [[4, -4], [-4, 4]],
  "enemies": [{"kind": "brawler", "at": [0, 0], "from_lv": 0}],
  "start": [0, -15],
  "exit": 10
})";

TEST(SectionContent, AGoodLayoutParses) {
    Kovalt::Content::SectionLayout l;
    std::string error;
    ASSERT_TRUE(Kovalt::Content::ParseSectionLayout(kGoodLayout, "s.json", {"brawler"}, l, &error)) << error;
    EXPECT_EQ(l.floor.size(), 1u);
    EXPECT_EQ(l.crates.size(), 2u);
    EXPECT_EQ(l.EnemiesAt(0), 1);
    EXPECT_FLOAT_EQ(l.exit, 10);
    // The most crate spots a section may have.
    std::string five = kGoodLayout;
    five.replace(five.find("[[4, -4], [-4, 4]]"), 18, "[[4, -4], [-4, 4], [0, 2], [2, 2], [-2, 2]]");
    ASSERT_TRUE(Kovalt::Content::ParseSectionLayout(five, "s.json", {"brawler"}, l, &error)) << error;
    EXPECT_EQ(l.crates.size(), 5u);
}

TEST(SectionContent, FaultsNameTheFileAndTheEntry) {
    struct Case {
        const char* from;
        const char* to;
        const char* message;
    } cases[] = {
        {R"("kind": "brawler")", R"("kind": "dragon")", R"(s.json: "enemies" entry 0: "kind" must name an enemy kind)"},
        {R"("at": [0, 0])", R"("at": [40, 0])", R"(s.json: "enemies" entry 0: not on the floor)"},
        {R"([[4, -4], [-4, 4]])", R"([[4, -4]])", R"(s.json: "crates" must list 2 to 5 crate spots)"},
        {R"([[4, -4], [-4, 4]])", R"([[4, -4], [-4, 4], [0, 2], [2, 2], [-2, 2], [0, -2]])",
         R"(s.json: "crates" must list 2 to 5 crate spots)"},
        {R"([-4, 4]])", R"([-4, 40]])", R"(s.json: "crates" entry 1: not on the floor)"},
        {R"("start": [0, -15])", R"("start": [8, -15])", R"(s.json: "start" must stand within 5 units of (0, -15))"},
        {R"("exit": 10)", R"("exit": 4)", R"(s.json: "exit" must lie on the floor's far edge, not inside it)"},
        {R"("exit": 10)", R"("exit": 14)", R"(s.json: "exit" must lie on the floor's far edge)"},
        {R"("box": [0, -5, 20, 30])", R"("box": [0, 5, 20, 30])", R"(s.json: "start" is not on the floor)"},
        {R"("box": [0, -5, 20, 30])", R"("ring": [0, -5, 20])", R"(s.json: "floor" entry 0: must be {"box")"},
        {R"("kind": "pillar")", R"("kind": "tower")", R"(s.json: "scenery" entry 0: "kind" must be one of)"},
        {R"("height": 3)", R"("height": "tall")", R"(s.json: "walls" entry 0: "height" must be a number)"},
        {R"("from_lv": 0)", R"("from_lv": -2)", R"(s.json: "enemies" entry 0: "from_lv" must be a whole number)"},
        {R"("exit": 10)", R"("exit": 1e999)", R"(s.json: not valid JSON)"},
        {R"("exit": 10)", R"("exit": "far")", R"(s.json: "exit" must be the local z)"},
    };
    for (const Case& c : cases) {
        std::string text = kGoodLayout;
        const size_t at = text.find(c.from);
        ASSERT_NE(at, std::string::npos) << c.from;
        text.replace(at, std::string(c.from).size(), c.to);
        Kovalt::Content::SectionLayout l;
        std::string error;
        EXPECT_FALSE(Kovalt::Content::ParseSectionLayout(text, "s.json", {"brawler"}, l, &error)) << c.to;
        EXPECT_EQ(error.rfind(c.message, 0), 0u) << error;
    }
}

TEST(SectionContent, ThemesNeedFiveAndEveryColour) {
    std::vector<Kovalt::AssetManager::ThemeMap> themes;
    std::string error;
    EXPECT_FALSE(Kovalt::Content::ParseThemes("[]", "themes.json", themes, &error));
    EXPECT_EQ(error, "themes.json: lists 0 themes; a level cycle needs 5");
    // The shipped file cut to four themes is refused; its five are read.
    const nlohmann::json file = nlohmann::json::parse(testutil::ReadAll(eng::ContentDir() + "/themes.json"));
    ASSERT_GE(file.size(), 5u);
    nlohmann::json four = nlohmann::json::array(), fiveThemes = nlohmann::json::array();
    for (size_t i = 0; i < 5; ++i) (i < 4 ? four : fiveThemes).push_back(file[i]);
    fiveThemes.insert(fiveThemes.begin(), four.begin(), four.end());
    EXPECT_FALSE(Kovalt::Content::ParseThemes(four.dump(), "themes.json", themes, &error));
    EXPECT_EQ(error, "themes.json: lists 4 themes; a level cycle needs 5");
    EXPECT_TRUE(Kovalt::Content::ParseThemes(fiveThemes.dump(), "themes.json", themes, &error)) << error;
    EXPECT_EQ(themes.size(), 5u);
    EXPECT_FALSE(Kovalt::Content::ParseThemes(R"([{"name": "x"},{},{},{},{}])", "themes.json", themes, &error));
    EXPECT_EQ(error, R"(themes.json: entry 0 (x): "sky_top" must be [r, g, b] in 0..1)");
    ASSERT_EQ(Shipped().themes.size(), 5u);
    for (size_t i = 0; i < 5; ++i)
        for (size_t j = i + 1; j < 5; ++j) {
            const auto& a = Shipped().themes[i].fogColor;
            const auto& b = Shipped().themes[j].fogColor;
            EXPECT_GT(std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b), 0.1f) << i << " " << j;
        }
}

TEST(SectionContent, ShippedSectionsHaveWhatALevelNeeds) {
    const auto& s = Shipped().sections;
    ASSERT_GE(s.sections.size(), 10u);
    ASSERT_GE(s.bossSections.size(), 4u);
    std::set<std::string> kinds;
    for (const auto* list : {&s.sections, &s.bossSections})
        for (const auto& t : *list) {
            SCOPED_TRACE(t.name);
            ASSERT_NE(t.layout, nullptr);
            EXPECT_GE(t.layout->walls.size(), 2u);
            EXPECT_GE(t.layout->scenery.size(), 1u);
            EXPECT_GE(t.layout->EnemiesAt(29), t.layout->EnemiesAt(0) + 3) << "the group grows with enemy_lv";
            const bool boss = list == &s.bossSections;
            bool hasBoss = false;
            for (const auto& e : t.layout->enemies) {
                kinds.insert(e.kind);
                hasBoss |= e.kind == "boss";
            }
            EXPECT_EQ(hasBoss, boss);
        }
    EXPECT_EQ(kinds, (std::set<std::string>{"boss", "brawler", "knife_thrower", "rocketeer", "swordsman"}));
}

TEST(SectionContent, ALaterSectionWithoutAnEnemyAtTheLevelsStrengthIsNamed) {
    GameContent c = Shipped();
    auto layout = std::make_shared<Kovalt::Content::SectionLayout>(*c.sections.sections[0].layout);
    for (auto& e : layout->enemies) e.fromLv = 5;
    c.sections.sections[0].layout = layout;
    c.levelFile = "levels.json";
    c.levelDataJson = R"([{"id":0,"enemy_lv":6,"module_1":1,"module_2":0},{"id":1,"enemy_lv":4,"module_1":0,"module_2":0}])";
    std::string error;
    EXPECT_FALSE(Boot::CheckLevelSections(c, &error));
    EXPECT_EQ(error.rfind("levels.json: entry 1 (id 1): section 2 (gate_yard) has no enemy at enemy_lv 4 in ", 0), 0u)
        << error;
    c.levelDataJson = R"([{"id":0,"enemy_lv":4,"module_1":0,"module_2":1}])";  // first: the start area
    EXPECT_TRUE(Boot::CheckLevelSections(c, &error)) << error;
}

TEST(SectionContent, ABrokenSectionFileStopsTheLoadNamingIt) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("tarnvale-map-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::copy(eng::ContentDir(), dir, fs::copy_options::recursive);
    std::ofstream(dir / "sections" / "ring_wall.json") << R"({"floor": []})";
    GameContent c;
    std::string error;
    EXPECT_FALSE(Boot::LoadContent(dir.string(), c, &error));
    EXPECT_EQ(error, (dir / "sections" / "ring_wall.json").string() + R"(: "floor" must be a non-empty array)");
    fs::remove(dir / "sections" / "ring_wall.json");
    EXPECT_FALSE(Boot::LoadContent(dir.string(), c, &error));
    EXPECT_EQ(error, (dir / "sections" / "ring_wall.json").string() + ": cannot be read (No such file or directory)");
    fs::remove_all(dir);
}

}  // namespace

namespace {

TEST_F(MapTest, ScenerySeenBetweenTheCameraAndTheHeroFades) {
    Load(R"([{"id":0,"enemy_lv":0,"module_1":8,"module_2":0}])");  // temple steps: rows of pillars
    GameplayManager::Instance()->OnStartGame();
    // The hero up the steps, past two rows of pillars; the camera follows.
    Kovalt::Manager::CharacterManager::Instance()->player()->transform().SetPosition({0, 0.05f, 8});
    Run(2);  // the boom pulls back into the fight view
    eng::Camera* cam = eng::Camera::Main();
    ASSERT_NE(cam, nullptr);
    const float hero = glm::distance(cam->transform().position(),
                                     Kovalt::Manager::CharacterManager::Instance()->player()->transform().position());
    std::vector<Kovalt::DitherFade*> fades;
    Section(0)->gameObject()->GetComponentsInChildren(fades, true);
    ASSERT_FALSE(fades.empty());
    int nearer = 0, farther = 0;
    for (Kovalt::DitherFade* f : fades) {
        ASSERT_TRUE(f->fades());
        const float d = glm::distance(cam->transform().position(), f->transform().position());
        if (d < hero - 8) {
            ++nearer;
            EXPECT_LT(f->opacity(), 0.9f) << f->gameObject()->name << " at " << d;
        } else if (d > hero + 2) {
            ++farther;
            EXPECT_GT(f->opacity(), 0.99f) << f->gameObject()->name << " at " << d;
        }
    }
    EXPECT_GT(nearer, 0);
    EXPECT_GT(farther, 0);
}

// A tall pillar right in front of the hero (towards the camera) fades to the
// least opacity, however tall its pieces; one right behind the hero stays whole.
TEST_F(MapTest, ATallPillarJustInFrontOfTheHeroFadesFullyOneBehindItStays) {
    struct Case {
        float heroZ;
        bool faded;  // the pillar at (6.5, 4) of the temple steps
    } cases[] = {{6, true}, {5.2f, true}, {2, false}, {1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.heroZ);
        Load(R"([{"id":0,"enemy_lv":0,"module_1":8,"module_2":0}])");
        GameplayManager::Instance()->OnStartGame();
        Kovalt::Manager::CharacterManager::Instance()->player()->transform().SetPosition({6.5f, 0.05f, c.heroZ});
        Run(2);  // the boom pulls back into the fight view, the fade settles
        std::vector<Kovalt::DitherFade*> fades;
        Section(0)->gameObject()->GetComponentsInChildren(fades, true);
        int pieces = 0;
        for (Kovalt::DitherFade* f : fades) {
            const eng::Vec3 at = f->transform().position();
            if (std::fabs(at.x - 6.5f) > 0.1f || std::fabs(at.z - 4) > 0.1f) continue;
            ++pieces;
            if (c.faded)
                EXPECT_LT(f->opacity(), Kovalt::DitherFade::kMinOpacity + 0.05f) << "at height " << at.y;
            else
                EXPECT_GT(f->opacity(), 0.95f) << "at height " << at.y;
        }
        EXPECT_EQ(pieces, 3) << "the shaft and its two caps";
    }
}

// Where floor pieces overlap (the crossroads' two arms, the ring's rim), their
// drawn tops are a hair apart, so the checkers never fight over one depth; the
// floor still reads as level with the ground the fighters stand on.
TEST_F(MapTest, OverlappingFloorPiecesAreDrawnAtDistinctHeights) {
    for (int section : {5, 9}) {  // crossroads, ring wall
        SCOPED_TRACE(section);
        Load(R"([{"id":0,"enemy_lv":0,"module_1":)" + std::to_string(section) + R"(,"module_2":0}])");
        std::vector<float> tops;
        for (eng::Transform* child : Section(0)->transform().children()) {
            if (child->gameObject()->name != "Floor") continue;
            std::vector<eng::MeshRenderer*> meshes;
            child->gameObject()->GetComponentsInChildren(meshes, true);
            ASSERT_FALSE(meshes.empty());
            float top = -1e9f;  // the highest drawn face of the piece
            for (eng::MeshRenderer* m : meshes) {
                const eng::Transform& t = m->transform();
                const float half = t.lossyScale().y * 0.5f;  // both sections' pieces are boxes
                top = std::max(top, t.position().y + half);
            }
            tops.push_back(top);
        }
        ASSERT_GE(tops.size(), 2u);
        std::sort(tops.begin(), tops.end());
        for (size_t i = 1; i < tops.size(); ++i) EXPECT_GT(tops[i] - tops[i - 1], 0.002f);
        EXPECT_LT(std::fabs(tops.back()), 1e-4f);
        EXPECT_GT(tops.front(), -0.05f);
    }
}

// The arrows on the floor lead the way out of every section: none lies in or
// points into a wall, a rail or a piece of scenery.
TEST_F(MapTest, TheWayArrowsOfEverySectionLeadThroughOpenFloor) {
    for (int section = 0; section < 10; ++section) {
        SCOPED_TRACE(section);
        Load(R"([{"id":0,"enemy_lv":0,"module_1":)" + std::to_string(section) + R"(,"module_2":0}])");
        GameplayManager::Instance()->OnStartGame();
        KillAll();
        world.Step(1.0f / 60);  // the colliders take their places
        int arrows = 0;
        std::vector<eng::Collider*> hits;
        for (eng::Transform* t : Section(0)->connection->transform().children()) {
            if (t->gameObject()->name != "WayArrow") continue;
            ++arrows;
            for (float ahead : {0.0f, 1.0f, 2.0f}) {  // where it lies and where it points
                const eng::Vec3 at = t->position() + eng::Vec3(0, 0.7f, ahead);
                EXPECT_EQ(eng::Physics::OverlapSphere(at, 0.6f, hits, 1u << eng::Layers::kDefault,
                                                      eng::QueryTriggers::Ignore),
                          0)
                    << "at z " << at.z << ": " << (hits.empty() ? "" : hits[0]->gameObject()->name);
            }
        }
        EXPECT_GE(arrows, 3);
    }
}

}  // namespace
