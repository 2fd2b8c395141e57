// Whole levels, headless: the hero crosses the sections of a level through
// the real joystick path, from the start marker over each bridge and jump pad
// to the win.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>

#include "FightFixture.h"
#include "game/Controller/MapManager.h"
#include "game/Controller/MapModule.h"
#include "engine/physics/CharacterController.h"
#include "engine/render/Camera.h"
#include "game/Content/Props.h"
#include "game/Core/ThreatMarker.h"
#include "game/Manager/DataManager.h"
#include "game/UI/ThreatArrows.h"

namespace {

using Kovalt::Controller::MapManager;
using Kovalt::Controller::MapModule;
using Kovalt::Manager::DataManager;

struct LevelTest : fight::FightFixture {
    // How the level ended (it ends once).
    int Wins() { return Gameplay()->isEnded && Gameplay()->levelStats().isWin ? 1 : 0; }
    int Losses() { return Gameplay()->isEnded && !Gameplay()->levelStats().isWin ? 1 : 0; }

    // Loads the game scene on the level `level` of `levels` (the shipped
    // catalogue when empty) and lets it start.
    void StartLevel(int level, const std::string& levels = "") {
        DataManager::UserData profile;
        profile.currentLevel = level;
        eng::Prefs::Main().SetString(DataManager::kUserDataKey, DataManager::ToJson(profile));
        Kovalt::GameContent content;
        std::string err;
        ASSERT_TRUE(Kovalt::Boot::LoadContent(eng::ContentDir(), content, &err)) << err;
        if (!levels.empty()) content.levelDataJson = levels;
        // A reload keeps the profile's manager: it takes the level from there.
        if (auto* dm = DataManager::Instance()) dm->userData.currentLevel = level;
        Kovalt::GameSceneSettings settings;
        settings.screens = false;  // the level alone: the stage's joystick takes every touch
        Kovalt::Boot::RegisterScenes(world, content, settings);
        world.LoadSceneNow(Kovalt::Boot::kGameScene);
        Step();  // Start: the sections are built and the hero stands on the start marker
        ASSERT_NE(Hero(), nullptr);
        ASSERT_NE(Map(), nullptr);
    }
    MapManager* Map() { return MapManager::Instance(); }
    MapModule* Section(int i) { return Map()->modules[size_t(i)].get(); }

    // Every enemy of the active section falls (the death the brains ask for
    // when a fighter drops out of the world).
    void ClearSection() {
        for (auto* e : Enemies()) e->damageDetector()->TakeDamageMyself();
        Run(0.1f);
    }
};

TEST_F(LevelTest, TwoSectionsFromTheStartMarkerOverTheJumpPadToTheWin) {
    StartLevel(0, R"([{"id":0,"enemy_lv":0,"module_1":3,"module_2":0}])");
    EXPECT_EQ(Map()->TotalModules(), 2);
    EXPECT_FALSE(Map()->HasBoss);
    const eng::Vec3 start = Section(0)->playerPosition->transform().position();
    EXPECT_LT(glm::distance(Hero()->transform().position(), start), 0.1f);
    EXPECT_EQ(Section(0)->remainCharacters, 0) << "the start area waits empty";
    EXPECT_TRUE(Enemies().empty());
    const auto registered = Enemies();
    for (auto& e : Section(1)->characters)
        EXPECT_EQ(std::count(registered.begin(), registered.end(), e.get()), 0) << "section 1 waits its turn";

    // The next section drops in from height 80 over 2.5 s.
    EXPECT_GT(Section(1)->transform().localPosition().y, 40.0f);
    Run(2.6f);
    EXPECT_NEAR(Section(1)->transform().localPosition().y, 0.0f, 1e-3f);
    EXPECT_NEAR(Section(1)->transform().position().z,
                Section(0)->connection->transform().position().z + 75, 1e-3f);

    // The first touch starts the level and opens the way out of the start section.
    EXPECT_FALSE(Section(0)->connection->activeSelf());
    Tap();
    EXPECT_FALSE(Gameplay()->OnMainMenu);
    EXPECT_TRUE(Section(0)->connection->activeSelf());
    EXPECT_EQ(Wins(), 0);

    // Up the section, along the bridge, onto the pad: the flight lands in section 1.
    ASSERT_TRUE(RunAhead(20, [&] { return Map()->currentModulesIndex == 1; }))
        << "the hero stopped at z " << Hero()->transform().position().z;
    EXPECT_FALSE(Section(0)->gameObject()->activeSelf()) << "the section left behind goes";
    const eng::Vec3 landed = Hero()->transform().position();
    const eng::Vec3 start1 = Section(1)->playerPosition->transform().position();
    EXPECT_LT(std::abs(landed.z - start1.z), 5.0f) << "lands in the start area, z " << landed.z;
    EXPECT_EQ(int(Enemies().size()), Section(1)->remainCharacters);
    EXPECT_EQ(Section(1)->remainCharacters, 2);  // the two that stand from the first enemy level

    // The last section never opens its way out; clearing it wins.
    ClearSection();
    EXPECT_FALSE(Section(1)->connection->activeSelf());
    EXPECT_EQ(Wins(), 1);
    EXPECT_EQ(Losses(), 0);
    EXPECT_TRUE(Gameplay()->isEnded);
    EXPECT_FALSE(Hero()->IsDied);
}

// Every section as a start area (walked from its marker to its way out) and
// as the next section (landed in from the jump pad), the boss sections too;
// then a shipped level of three sections, section after section, to the win.
TEST_F(LevelTest, TheHeroCrossesEverySectionToTheWin) {
    std::string levels = "[";
    for (int s = 0; s < 14; ++s) {
        const bool boss = s >= 10;
        const int next = boss ? s - 10 : (s + 1) % 10;
        levels += s ? "," : "";
        levels += std::string(R"({"id":)") + std::to_string(s) + R"(,"enemy_lv":3,"boss_lv":)" +
                  (boss ? "0" : "-1") + R"(,"module_1":)" + std::to_string(boss ? (s - 10) * 2 : s) +
                  R"(,"module_2":)" + std::to_string(next) + "}";
    }
    levels += R"(,{"id":14,"enemy_lv":12,"module_1":6,"module_2":3,"module_3":0}])";
    std::set<std::string> crossed;
    for (int level = 0; level <= 14; ++level) {
        SCOPED_TRACE(level);
        StartLevel(level, levels);
        Tap();
        const int n = Map()->TotalModules();
        ASSERT_GE(n, 2);
        for (int k = 0; k < n; ++k) crossed.insert(Section(k)->gameObject()->name);
        for (int k = 0; k < n; ++k) {
            EXPECT_EQ(Map()->currentModulesIndex, k);
            EXPECT_EQ(int(Enemies().size()), Section(k)->remainCharacters) << "section " << k;
            ClearSection();
            EXPECT_EQ(Section(k)->remainCharacters, 0) << "section " << k;
            if (k + 1 == n) break;
            ASSERT_TRUE(RunAhead(25, [&] { return Map()->currentModulesIndex == k + 1; }))
                << Section(k)->gameObject()->name << ": the hero stopped at " << Hero()->transform().position().x
                << ", " << Hero()->transform().position().z;
            const eng::Vec3 landed = Hero()->transform().position() - Section(k + 1)->transform().position();
            EXPECT_LT(glm::length(eng::Vec2(landed.x, landed.z + 15)), 5.0f)
                << Section(k + 1)->gameObject()->name << ": landed at " << landed.x << ", " << landed.z;
        }
        EXPECT_EQ(Wins(), 1);
        EXPECT_EQ(Losses(), 0);
    }
    EXPECT_EQ(crossed.size(), 14u);
}

// The last enemies fall while the hero lies dead: their win waits for the
// revive, then comes at once (before, the revived hero stood in an empty
// section that never ended).
TEST_F(LevelTest, ALastSectionClearedWhileTheHeroIsDownIsWonAtTheRevive) {
    StartLevel(0, R"([{"id":0,"enemy_lv":0,"module_1":3}])");
    Tap();
    Kovalt::Controller::Character* hero = Hero();
    hero->damageDetector()->TakeDamageMyself();
    Run(0.1f);
    ASSERT_TRUE(hero->IsDied);
    EXPECT_EQ(Losses(), 1);
    ClearSection();
    EXPECT_EQ(Map()->GetCurrentModule()->remainCharacters, 0);
    EXPECT_EQ(Wins(), 0) << "a second end waits while the level is over";
    hero->OnRevive();  // the revive screen's reward
    Step();
    EXPECT_EQ(Wins(), 1);
    EXPECT_EQ(Gameplay()->levelStats().revives, 1);
    EXPECT_FALSE(hero->IsDied);
}

// A hero that walks onto the pad slowly still flies over the kerb at the far
// side and lands in the start area.
TEST_F(LevelTest, ASlowWalkOntoThePadStillLandsInTheNextSection) {
    StartLevel(0, R"([{"id":0,"enemy_lv":0,"module_1":0,"module_2":2}])");
    Tap();
    const float slowest = 30;  // a gentle push on the stick: a slow walk
    ASSERT_TRUE(RunAhead(60, [&] { return Map()->currentModulesIndex == 1; }, slowest))
        << "the hero stopped at z " << Hero()->transform().position().z;
    const eng::Vec3 landed = Hero()->transform().position() - Section(1)->transform().position();
    EXPECT_LT(glm::length(eng::Vec2(landed.x, landed.z + 15)), 5.0f) << landed.z;
    EXPECT_GT(Hero()->transform().position().y, -0.5f);
}

TEST_F(LevelTest, OnTheMainMenuTheHeroWaitsUnharmed) {
    StartLevel(3);
    for (int k = 1; k < Map()->TotalModules(); ++k) EXPECT_GT(Section(k)->remainCharacters, 0) << k;
    const int health = Hero()->damageDetector()->health;
    Run(20);
    EXPECT_TRUE(Gameplay()->OnMainMenu);
    ASSERT_NE(Hero(), nullptr);
    EXPECT_EQ(Hero()->damageDetector()->health, health);
}

// The fight view, once play has started and the rig has settled: the
// portrait view spans at least 13 units at the hero (the ranged ring of
// radius 5 on both sides, with a margin), a fighter still stands at least
// 4.5 % of the screen's height, the hero a little below the centre and the
// way ahead (+z) higher up the screen.
TEST_F(LevelTest, TheFightViewShowsTheRingsAroundTheHeroAndTheHeroLargeEnough) {
    StartLevel(0, R"([{"id":0,"enemy_lv":0,"module_1":3,"module_2":0}])");
    Tap();
    Run(3);
    eng::Camera* cam = eng::Camera::Main();
    ASSERT_NE(cam, nullptr);
    cam->aspect = 9.0f / 16.0f;  // the portrait view
    const auto* mover = Hero()->GetComponent<eng::CharacterController>();
    ASSERT_NE(mover, nullptr);
    // The capsule's outline on screen: its lowest and highest points as the
    // camera sees them (the ends of the capsule, pushed along the camera's up).
    const eng::Vec3 feet = Hero()->transform().position();
    const eng::Vec3 up = cam->transform().rotation() * eng::Vec3(0, 1, 0);
    const float r = mover->radius;
    const eng::Vec3 low = feet + eng::Vec3(0, r, 0) - up * r;
    const eng::Vec3 high = feet + eng::Vec3(0, mover->height - r, 0) + up * r;
    const eng::Vec3 f = cam->WorldToViewportPoint(low), h = cam->WorldToViewportPoint(high);
    EXPECT_GE(h.y - f.y, 0.045f) << "a fighter is " << (h.y - f.y) * 100 << " % of the screen's height";
    const float middle = (f.y + h.y) / 2;
    EXPECT_GT(middle, 0.3f);
    EXPECT_LT(middle, 0.5f) << "viewport y grows up the screen";
    EXPECT_GT(cam->WorldToViewportPoint(feet + eng::Vec3(0, 0, 10)).y, h.y) << "ahead is up the screen";

    // The width at the hero: where the screen's left and right edges meet
    // the floor on the hero's row.
    const float depth = cam->WorldToViewportPoint(feet).z;
    const eng::Vec3 left = cam->ViewportToWorldPoint({0, f.y, depth});
    const eng::Vec3 right = cam->ViewportToWorldPoint({1, f.y, depth});
    std::printf("view %.2f units across, fighter %.2f %%\n", right.x - left.x, (h.y - f.y) * 100);
    EXPECT_GE(right.x - left.x, 13.0f) << "the view is " << right.x - left.x << " units across at the hero";
    for (float side : {-5.5f, 5.5f}) {
        const eng::Vec3 v = cam->WorldToViewportPoint(feet + eng::Vec3(side, 0, 0));
        EXPECT_GT(v.x, 0.0f) << side;
        EXPECT_LT(v.x, 1.0f) << side;
    }
}

// Off screen, every enemy of the section and every shot's warning disc gets
// an arrow at the screen's edge in its kind's colour, pointing at it; it
// fades out as the threat comes into view.
TEST_F(LevelTest, ThreatsOffScreenGetAnArrowAtTheEdgeThatFadesAsTheyComeIntoView) {
    StartLevel(0, R"([{"id":0,"enemy_lv":0,"module_1":0,"module_2":2}])");
    Tap();
    ASSERT_TRUE(RunAhead(30, [&] { return Map()->currentModulesIndex == 1; }));
    Run(2);  // the rig settles in the fight view
    eng::Camera* cam = eng::Camera::Main();
    ASSERT_NE(cam, nullptr);
    cam->aspect = 9.0f / 16.0f;
    auto* arrows = world.CreateObject("Arrows")->AddComponent<Kovalt::UI::ThreatArrows>();
    std::vector<Kovalt::Controller::Character*> enemies = Enemies();
    ASSERT_GE(enemies.size(), 1u);
    for (auto* e : enemies) Pacify(e);
    const eng::Vec3 hero = Hero()->transform().position();
    // All of them in view, around the hero: no arrow.
    for (size_t i = 0; i < enemies.size(); ++i)
        enemies[i]->transform().SetPosition(hero + eng::Vec3(-2.0f + float(i) * 1.5f, 0, 2.5f));
    Step();
    EXPECT_EQ(arrows->arrowCount(), 0);

    // One far to the right: an arrow at the right edge, pointing right, in its colour.
    Kovalt::Controller::Character* far = enemies[0];
    far->transform().SetPosition(hero + eng::Vec3(14, 0, 0));
    Step();
    ASSERT_EQ(arrows->arrowCount(), 1);
    const auto& a = arrows->arrows()[0];
    const auto* marker = far->GetComponent<Kovalt::ThreatMarker>();
    ASSERT_NE(marker, nullptr);
    EXPECT_GT(a.position.x, 900.0f);
    EXPECT_GT(a.direction.x, 0.9f);
    EXPECT_FLOAT_EQ(a.color.r, marker->color.r);
    EXPECT_FLOAT_EQ(a.color.g, marker->color.g);
    EXPECT_NEAR(a.color.a, 1.0f, 1e-4f) << "far out: the full arrow";
    // Nearer the edge it fades; once in view it is gone.
    float last = a.color.a;
    for (float x : {7.8f, 7.3f}) {
        far->transform().SetPosition(hero + eng::Vec3(x, 0, 0));
        Step();
        ASSERT_EQ(arrows->arrowCount(), 1) << x;
        EXPECT_LT(arrows->arrows()[0].color.a, last) << x;
        last = arrows->arrows()[0].color.a;
    }
    far->transform().SetPosition(hero + eng::Vec3(4, 0, 0));
    Step();
    EXPECT_EQ(arrows->arrowCount(), 0);

    // Behind the hero, off the bottom: the arrow at the bottom edge, pointing down.
    far->transform().SetPosition(hero + eng::Vec3(0, 0, -14));
    Step();
    ASSERT_EQ(arrows->arrowCount(), 1);
    EXPECT_GT(arrows->arrows()[0].position.y, 1600.0f);
    EXPECT_GT(arrows->arrows()[0].direction.y, 0.9f) << "canvas y grows down";
    // A dead one gets none.
    far->damageDetector()->TakeDamageMyself();
    Run(0.1f);
    EXPECT_EQ(arrows->arrowCount(), 0);

    // A shot's warning disc off the top of the screen gets one in the shot's colour.
    eng::GameObject* disc = world.Instantiate(Kovalt::Content::KnifeAreaTemplate());
    disc->transform().SetPosition(hero + eng::Vec3(0, 0, 30));
    disc->SetActive(true);
    Step();
    ASSERT_EQ(arrows->arrowCount(), 1);
    EXPECT_LT(arrows->arrows()[0].position.y, 300.0f);
    EXPECT_LT(arrows->arrows()[0].direction.y, -0.9f);
    EXPECT_FLOAT_EQ(arrows->arrows()[0].color.r, disc->GetComponent<Kovalt::ThreatMarker>()->color.r);
    disc->SetActive(false);
    Step();
    EXPECT_EQ(arrows->arrowCount(), 0);
}
}  // namespace
