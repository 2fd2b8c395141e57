// Rockets, knives and their warning markers.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "FighterFixture.h"
#include "engine/physics/Rigidbody.h"
#include "game/Content/Fighters.h"
#include "game/Content/Props.h"
#include "game/Controller/MapModule.h"
#include "game/Controller/Projectiles.h"
#include "game/Core/WeaponInfo.h"

namespace testgame {
namespace {

using Kovalt::Utility::ObjectPool;

// Fires rockets and knives from a shooter at the origin and follows them step by step until they
// hit a character, a wall or the floor, checking flight, damage, warning markers and the return to
// the object pool. The hero starts 8 units ahead with 100 health, and many tests move it out of
// the way or into the path. Shots lists the projectiles under the gameplay manager, FlyingRocket
// and FlyingKnife pick the one in flight, and the static pool's counts show what has come back.
// The loading of ranged fighters from a catalogue file and the building of shots in advance are
// checked as well.
struct ShotTest : FighterFixture {
    Fighter hero, shooter;
    eng::GameObject* firePoint = nullptr;

    void SetUp() override {
        FighterFixture::SetUp();
        hero = MakeFighter("hero", {0, 0, 8}, true);
        hero.dd->health = hero.dd->maxHealth = 100;
        shooter = MakeFighter("shooter", {0, 0, 0}, false);
        // With 17 a single hit leaves 83 health and a double hit 66, so the tests can tell them
        // apart.
        shooter.dd->attack = 17;
        // Capsules stand on their own layer, which shots pass through.
        hero.go->SetLayer(Kovalt::Content::CharacterLayer());
        shooter.go->SetLayer(Kovalt::Content::CharacterLayer());
        firePoint = world.CreateObject("FirePoint", &shooter.go->transform());
        firePoint->transform().SetLocalPosition({0, 1.4f, 0.5f});
        shooter.dd->weaponInfo = shooter.go->AddComponent<Kovalt::WeaponInfo>();
        // Throws start from the weapon info's fire point; a test that clears weaponInfo gets no
        // shots at all.
        shooter.dd->weaponInfo->firePoint = firePoint;
        Step();
    }
    template <class T>
    std::vector<T*> Shots() {
        std::vector<T*> out;
        // The true includes inactive children, so shots waiting in the pool are listed too. The
        // tests that compare list sizes rely on this to tell a reused shot from a newly built one.
        gm->gameObject()->GetComponentsInChildren(out, true);
        return out;
    }
    RocketController* FlyingRocket() {
        for (auto* r : Shots<RocketController>())
            if (r->gameObject()->activeSelf()) return r;
        return nullptr;
    }
    KnifeController* FlyingKnife() {
        // A stuck knife stays active, so the active flag alone would report it as flying;
        // stopped() rules it out.
        for (auto* k : Shots<KnifeController>())
            if (k->gameObject()->activeSelf() && !k->stopped()) return k;
        return nullptr;
    }
    // A knife thrown at a wall 4 m ahead, one step into its flight; the hero
    // stands far away.
    KnifeController* KnifeTowardAWall() {
        hero.go->transform().SetPosition({0, 0, -30});
        Wall(4);
        shooter.dd->ThrowKnife({0, 0, 10});
        KnifeController* k = FlyingKnife();
        // When no knife was launched the null goes back to the caller, whose assertion reports it.
        if (k) Step();
        return k;
    }
    eng::GameObject* Wall(float z) {
        eng::GameObject* w = world.CreateObject("wall");
        w->transform().SetPosition({0, 1.5f, z});
        // The box is half a unit thick and centred on z, so Wall(4) meets a shot at 3.75. It is
        // centred 1.5 up and 3 high, so it stands on height 0.
        w->AddComponent<eng::BoxCollider>()->size = {10, 3, 0.5f};
        Step();
        return w;
    }
};

TEST_F(ShotTest, ARocketAimsAtTheFloorHeightWhateverTheTargetsHeight) {
    // The heights lie on, above and below the floor; the aim keeps x and z but has to come out at
    // 0.51 for all three.
    for (float y : {0.0f, 2.5f, -1.0f}) {
        shooter.dd->FireRocket({3, y, 9});
        RocketController* r = FlyingRocket();
        ASSERT_NE(r, nullptr);
        EXPECT_FLOAT_EQ(r->targetPosition.y, 0.51f) << "target height " << y;
        EXPECT_FLOAT_EQ(r->targetPosition.x, 3);
        EXPECT_FLOAT_EQ(r->targetPosition.z, 9);
        EXPECT_EQ(r->damage, 17);
        // Switching the rocket off by hand keeps FlyingRocket from finding it again in the next
        // round.
        r->gameObject()->SetActive(false);
    }
}

TEST_F(ShotTest, AShotTurnsAtMostOneDegreePerStepAlongTheHeadingItHad) {
    hero.go->transform().SetPosition({0, 0, -30});  // out of the way
    firePoint->transform().SetLocalEulerAngles({0, 90, 0});  // launched along +x, aimed along +z
    shooter.dd->ThrowKnife({0, 0, 30});
    KnifeController* k = FlyingKnife();
    ASSERT_NE(k, nullptr);
    eng::Rigidbody* body = k->RocketRgb.get();
    Step();
    // The knife starts about 90 degrees off its aim. Thirty steps at one degree cannot close that
    // gap, so the turn stays at its limit for the whole loop.
    for (int i = 0; i < 30; ++i) {
        const eng::Quat before = body->rotation();
        const eng::Vec3 p0 = body->position();
        Step();
        ASSERT_TRUE(k->gameObject()->activeSelf());
        const float turned = eng::math::Angle(before, body->rotation());
        EXPECT_NEAR(turned, 1.0f, 0.02f) << "step " << i;
        // It moved along the heading it had before the turn, at its speed.
        const eng::Vec3 moved = body->position() - p0;
        // Speed 10 over a 0.02 s step gives 0.2 units.
        EXPECT_NEAR(glm::length(moved), 10 * 0.02f, 1e-3f);
        // The bound is tight enough to tell the old heading from the new one: the cosine of one
        // degree is about 0.99985, so moving along the heading after the turn would fail.
        EXPECT_GT(glm::dot(eng::math::Normalized(moved), before * eng::Vec3(0, 0, 1)), 0.9999f);
    }
}

TEST_F(ShotTest, ABlastHurtsOneCharacterEvenWithTwoInside) {
    Fighter second = MakeFighter("second", {1.5f, 0, 8}, true);
    second.go->SetLayer(Kovalt::Content::CharacterLayer());
    second.dd->health = second.dd->maxHealth = 100;
    cm->SetPlayer(hero.body);
    Step();
    // The aim point lies midway between the two heroes, at x 0 and 1.5, so both are well inside
    // the blast.
    shooter.dd->FireRocket({0.75f, 0, 8});
    // The step limit turns a rocket that never explodes into a failed assertion instead of an
    // endless loop.
    for (int i = 0; i < 100 && FlyingRocket(); ++i) Step();
    ASSERT_EQ(FlyingRocket(), nullptr) << "the rocket never exploded";
    // Either hero may be the one that is hit, so the losses are added: 17 means one was hurt, 34
    // would mean both.
    const int lost = (100 - hero.dd->health) + (100 - second.dd->health);
    EXPECT_EQ(lost, 17);
    EXPECT_TRUE(hero.dd->health == 100 || second.dd->health == 100);
    EXPECT_EQ(ObjectPool::Count<RocketController>(), 1u);
}

// A rocket that lands on the floor hurts the hero 4 units away and not 7:
// its blast reaches 5 units.
TEST_F(ShotTest, ABlastReachesFiveUnits) {
    eng::GameObject* floor = world.CreateObject("floor");
    floor->transform().SetPosition({0, -0.5f, 0});
    floor->AddComponent<eng::BoxCollider>()->size = {60, 1, 60};  // its top at 0, as a section's
    cm->SetPlayer(hero.body);
    for (float away : {4.0f, 7.0f}) {
        SCOPED_TRACE(away);
        // The first distance leaves the hero at 83, so health is refilled before the second.
        hero.dd->health = 100;
        hero.go->transform().SetPosition({away, 0, 10});
        Step();
        shooter.dd->FireRocket({0, 0, 10});
        eng::Vec3 last{0};
        for (int i = 0; i < 200 && FlyingRocket(); ++i) {
            // The position has to be read before the step, because once the rocket explodes
            // FlyingRocket returns null.
            last = FlyingRocket()->transform().position();
            Step();
        }
        ASSERT_EQ(FlyingRocket(), nullptr) << "the rocket never exploded";
        EXPECT_LT(glm::distance(last, eng::Vec3(0, 0.5f, 10)), 1.0f) << "it came down at the aim point";
        EXPECT_EQ(hero.dd->health, away < 5 ? 100 - 17 : 100);
    }
}

TEST_F(ShotTest, ARocketsMarkerShowsAtTheAimPointAndReturnsAQuarterSecondAfterTheBlast) {
    hero.go->transform().SetPosition({0, 0, -30});
    shooter.dd->FireRocket({0, 0, 6});
    RocketController* r = FlyingRocket();
    Step();
    eng::GameObject* marker = r->areaNotify();
    ASSERT_NE(marker, nullptr);
    EXPECT_TRUE(marker->activeSelf());
    EXPECT_NEAR(glm::distance(marker->transform().position(), eng::Vec3(0, 0.51f, 6)), 0.0f, 1e-5f);
    // After these 0.32 s the marker has grown to its full width of 5 and is still a flat disc 0.01
    // high.
    Step(0.02f, 16);
    EXPECT_NEAR(marker->transform().localScale().x, 5, 1e-4f);
    EXPECT_NEAR(marker->transform().localScale().y, 0.01f, 1e-6f);
    int steps = 0;
    while (r->gameObject()->activeSelf() && steps++ < 200) Step();
    ASSERT_FALSE(r->gameObject()->activeSelf());
    EXPECT_EQ(hero.dd->health, 100) << "nobody was in reach";
    EXPECT_TRUE(marker->activeSelf()) << "the marker shrinks first";
    EXPECT_EQ(ObjectPool::Count(RocketController::kAreaKey), 0u);
    // Fourteen steps are 0.28 s, just past the quarter second the marker takes to shrink and go
    // back to the pool.
    Step(0.02f, 14);
    EXPECT_FALSE(marker->activeSelf());
    EXPECT_EQ(ObjectPool::Count(RocketController::kAreaKey), 1u);
}

TEST_F(ShotTest, AKnifeSticksInAWallAndItsMarkerReturnsForTheNextKnife) {
    KnifeController* k = KnifeTowardAWall();
    ASSERT_NE(k, nullptr);
    eng::GameObject* marker = k->areaNotify();
    ASSERT_NE(marker, nullptr);
    int steps = 0;
    while (!k->stopped() && steps++ < 100) Step();
    ASSERT_TRUE(k->stopped());
    EXPECT_TRUE(k->gameObject()->activeSelf()) << "a stuck knife stays in the scene";
    EXPECT_TRUE(k->RocketRgb->isKinematic());
    // A stuck knife is not handed back to the pool, which is why the next throw below has to get a
    // different one.
    EXPECT_EQ(ObjectPool::Count<KnifeController>(), 0u);
    const eng::Vec3 at = k->transform().position();
    // The wall's near face is at 3.75, so the knife must come to rest close to it and not beyond
    // the wall's centre.
    EXPECT_LT(at.z, 4.0f);
    EXPECT_GT(at.z, 3.0f);
    // Inert: it stays put, and later contacts change nothing.
    Step(0.02f, 5);
    EXPECT_NEAR(glm::distance(k->transform().position(), at), 0.0f, 1e-4f);
    // The marker shrinks for 0.2 s, then goes back to the pool.
    EXPECT_EQ(ObjectPool::Count(KnifeController::kAreaKey), 0u);
    // With the five steps above this makes 0.22 s since the knife stuck, just over the marker's
    // 0.2 s.
    Step(0.02f, 6);
    EXPECT_FALSE(marker->activeSelf());
    EXPECT_EQ(ObjectPool::Count(KnifeController::kAreaKey), 1u);
    shooter.dd->ThrowKnife({0, 0, 10});
    KnifeController* next = FlyingKnife();
    ASSERT_NE(next, nullptr);
    EXPECT_NE(next, k) << "a stuck knife is never reused";
    EXPECT_EQ(next->areaNotify(), marker);
}

TEST_F(ShotTest, AKnifeStuckInASectionGoesWithTheSection) {
    hero.go->transform().SetPosition({0, 0, -30});
    eng::GameObject* section = world.CreateObject("section");
    section->AddComponent<Kovalt::Controller::MapModule>();
    // The wall hangs under the section, so a knife that sticks in it can be tied to the section's
    // life.
    Wall(4)->transform().SetParent(&section->transform());
    Step();
    shooter.dd->ThrowKnife({0, 0, 10});
    KnifeController* k = FlyingKnife();
    ASSERT_NE(k, nullptr);
    int steps = 0;
    while (!k->stopped() && steps++ < 100) Step();
    ASSERT_TRUE(k->stopped());
    const eng::Vec3 at = k->transform().position();
    Step(0.02f, 3);
    EXPECT_NEAR(glm::distance(k->transform().position(), at), 0.0f, 1e-4f) << "it stays where it stuck";
    section->SetActive(false);  // the hero has moved on
    // The check is on activeInHierarchy because the knife's own flag may stay set while a parent
    // is switched off.
    EXPECT_FALSE(k->gameObject()->activeInHierarchy()) << "no knife hangs where the section stood";
}

// A stuck knife has let go of its marker: when the knife goes away later, the
// marker it once showed may be warning of another knife and stays with it.
TEST_F(ShotTest, AStuckKnifeThatGoesAwayLeavesTheNextKnifesMarkerAlone) {
    KnifeController* k = KnifeTowardAWall();
    ASSERT_NE(k, nullptr);
    eng::GameObject* marker = k->areaNotify();
    int steps = 0;
    while (!k->stopped() && steps++ < 100) Step();
    ASSERT_TRUE(k->stopped());
    EXPECT_EQ(k->areaNotify(), nullptr) << "a stuck knife holds no marker";
    // Twelve steps are 0.24 s, enough for the marker to shrink and reach the pool, where the next
    // knife will take it.
    Step(0.02f, 12);
    ASSERT_EQ(ObjectPool::Count(KnifeController::kAreaKey), 1u);
    shooter.dd->ThrowKnife({0, 0, 10});
    KnifeController* next = FlyingKnife();
    ASSERT_NE(next, nullptr);
    Step();
    // Both knives must have had the same marker, or the check after the old knife goes away would
    // prove nothing.
    ASSERT_EQ(next->areaNotify(), marker);
    ASSERT_TRUE(marker->activeSelf());
    k->gameObject()->SetActive(false);
    EXPECT_TRUE(marker->activeSelf()) << "the flying knife's warning stays shown";
    EXPECT_EQ(next->areaNotify(), marker);
    // A count of 1 here would mean that the old knife had put a marker still in use back into the
    // pool.
    EXPECT_EQ(ObjectPool::Count(KnifeController::kAreaKey), 0u);
}

TEST_F(ShotTest, AKnifeHurtsTheHeroOnceAndReturnsWithItsMarkerAtOnce) {
    hero.go->transform().SetPosition({0, 0, 5});
    Step();
    shooter.dd->ThrowKnife({0, 0, 5});
    KnifeController* k = FlyingKnife();
    ASSERT_NE(k, nullptr);
    Step();
    // The marker is fetched while the knife still flies, so that it can be examined after the
    // knife has gone back.
    eng::GameObject* marker = k->areaNotify();
    int steps = 0;
    while (k->gameObject()->activeSelf() && steps++ < 100) Step();
    ASSERT_FALSE(k->gameObject()->activeSelf());
    EXPECT_FALSE(k->stopped());
    EXPECT_EQ(hero.dd->health, 100 - 17);
    EXPECT_EQ(ObjectPool::Count<KnifeController>(), 1u);
    EXPECT_FALSE(marker->activeSelf());
    EXPECT_EQ(ObjectPool::Count(KnifeController::kAreaKey), 1u);
    // The extra steps would expose a second hit, which would leave 66 health, or a marker returned
    // twice, which would raise the count to 2.
    Step(0.02f, 20);
    EXPECT_EQ(hero.dd->health, 100 - 17);
    EXPECT_EQ(ObjectPool::Count(KnifeController::kAreaKey), 1u);
}

TEST_F(ShotTest, AKillingKnifeQueuesTheDeathForTheNextStep) {
    hero.go->transform().SetPosition({0, 0, 5});
    // Ten health against 17 damage: health has to stop at 0 and not run on to -7.
    hero.dd->health = 10;
    Step();
    shooter.dd->ThrowKnife({0, 0, 5});
    KnifeController* k = FlyingKnife();
    int steps = 0;
    while (k->gameObject()->activeSelf() && steps++ < 100) {
        Step();
        // The check must fall in the very step that empties the health, since one step later the
        // hero is expected to be dead.
        if (hero.dd->health == 0) {
            EXPECT_FALSE(hero.body->IsDied) << "the death waits for the next physics step";
            break;
        }
    }
    ASSERT_EQ(hero.dd->health, 0);
    Step();
    EXPECT_TRUE(hero.body->IsDied);
}

TEST_F(ShotTest, AShooterWithoutAFirePointFiresNothing) {
    shooter.dd->weaponInfo = nullptr;
    shooter.dd->FireRocket({0, 0, 6});
    shooter.dd->ThrowKnife({0, 0, 6});
    Step();
    // Inactive shots are listed too, so an empty list means that none was even built.
    EXPECT_TRUE(Shots<RocketController>().empty());
    EXPECT_TRUE(Shots<KnifeController>().empty());
}

TEST_F(ShotTest, ShotsComeBackFromThePoolInALongFight) {
    hero.go->transform().SetPosition({0, 0, -30});
    for (int i = 0; i < 6; ++i) {
        shooter.dd->FireRocket({0, 0, 6});
        for (int s = 0; s < 100 && FlyingRocket(); ++s) Step();
        // These 0.3 s let the marker finish shrinking and return. A rocket fired sooner would find
        // no marker in the pool and a second one would be built.
        Step(0.02f, 15);
    }
    EXPECT_EQ(Shots<RocketController>().size(), 1u);
    size_t n = 0;
    // Markers are counted by object name among the manager's direct children, whether active or
    // not.
    for (eng::Transform* c : gm->transform().children()) n += c->gameObject()->name == "rocketAreaNotify" ? 1 : 0;
    EXPECT_EQ(n, 1u);
}

}  // namespace
}  // namespace testgame

namespace testgame {
namespace {

TEST(FireTest, ARangedFighterWithoutAFirePointIsAContentError) {
    // The process id in the name keeps test runs going on at the same time out of each other's
    // files.
    const auto dir = std::filesystem::temp_directory_path() / ("tv_fire_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const auto path = (dir / "fighters.json").string();
    const struct {
        const char* enemy;
        const char* error;  // empty: loads
    } cases[] = {
        {R"({"kind": "k", "weapon": "knife", "weaponId": 5})", "enemies entry 0 (k): a ranged fighter (weaponId 5) needs a \"firePoint\""},
        {R"({"kind": "k", "weapon": "knife", "weaponId": 5, "firePoint": [0, 1]})", "\"firePoint\" must be [x, y, z]"},
        {R"({"kind": "k", "weapon": "knife", "weaponId": 5, "firePoint": [0.3, 1.5, 0.5]})", ""},
    };
    for (const auto& c : cases) {
        // The stream is a temporary, so it is closed at the end of this statement and the file is
        // complete before Load reads it.
        std::ofstream(path) << R"({"heroes": [{"id": 0}], "enemies": [)" << c.enemy << "]}";
        Kovalt::Content::FighterCatalog cat;
        std::string err;
        const bool ok = Kovalt::Content::FighterCatalog::Load(path, cat, &err);
        if (*c.error == 0) {
            EXPECT_TRUE(ok) << err;
            ASSERT_EQ(cat.enemies.count("k"), 1u);
            EXPECT_TRUE(cat.enemies["k"].hasFirePoint);
        } else {
            EXPECT_FALSE(ok) << c.enemy;
            // The message also carries the file name, so the expected text is searched for as a
            // part of it and not compared whole.
            EXPECT_NE(err.find(c.error), std::string::npos) << err;
            EXPECT_NE(err.find("fighters.json"), std::string::npos) << err;
        }
    }
    std::filesystem::remove_all(dir);
}

// A thrower's shots are built when it appears: its throws take them from the
// pool, knives are used up one by one (a stuck knife stays), rockets come back.
TEST_F(ShotTest, ARangedEnemyBringsItsShotsAndItsThrowsTakeThem) {
    struct Case {
        int weaponId;
        size_t built;      // by one thrower
        size_t afterMore;  // after two more throwers, with at most 20 waiting
    };
    // Three knife throwers would bring 24 knives, but the limit of 20 waiting cuts that off.
    // Weapon 4 brings 4 rockets each time, 12 in all, and never reaches the limit; weapon 1 brings
    // none.
    const Case cases[] = {{5, 8, 20}, {4, 4, 12}, {1, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE("weapon " + std::to_string(c.weaponId));
        // The counts below are absolute, so the pool has to be empty before each case.
        ObjectPool::Clear();
        auto count = [&] {
            return c.weaponId == 5 ? ObjectPool::Count<KnifeController>() : ObjectPool::Count<RocketController>();
        };
        const char* area = c.weaponId == 5 ? KnifeController::kAreaKey : RocketController::kAreaKey;
        EXPECT_EQ(Kovalt::Controller::ReserveShots(world, c.weaponId, 8, 20), int(c.built));
        EXPECT_EQ(count(), c.built);
        EXPECT_EQ(ObjectPool::Count(area), c.built) << "each shot has its marker";
        Kovalt::Controller::ReserveShots(world, c.weaponId, 8, 20);
        Kovalt::Controller::ReserveShots(world, c.weaponId, 8, 20);
        EXPECT_EQ(count(), c.afterMore);
        // A weapon without shots has nothing to throw, so the rest does not apply to it.
        if (c.built == 0) continue;
        const size_t shotsBefore =
            c.weaponId == 5 ? Shots<KnifeController>().size() : Shots<RocketController>().size();
        if (c.weaponId == 5)
            shooter.dd->ThrowKnife({0, 0, 10});
        else
            shooter.dd->FireRocket({0, 0, 10});
        Step();
        const size_t shotsAfter =
            c.weaponId == 5 ? Shots<KnifeController>().size() : Shots<RocketController>().size();
        // An unchanged total together with one fewer waiting, 19 of 20 or 11 of 12, shows that the
        // shot came out of the pool.
        EXPECT_EQ(shotsAfter, shotsBefore) << "the throw built nothing";
        EXPECT_EQ(count(), c.afterMore - 1);
        EXPECT_TRUE(c.weaponId == 5 ? FlyingKnife() != nullptr : FlyingRocket() != nullptr);
        Step(0.02f, 200);  // let it land before the next case
    }
}

}  // namespace
}  // namespace testgame
