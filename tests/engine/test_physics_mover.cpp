// The capsule mover: grounded report, walls, steps, slopes, hit callbacks.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/World.h"
#include "engine/physics/PhysicsWorld.h"

using namespace eng;

namespace {

struct HitLog : Component {
    std::vector<std::string> names;
    std::vector<ControllerHit> hits;
    void OnControllerColliderHit(const ControllerHit& h) override {
        names.push_back(h.gameObject->name);
        hits.push_back(h);
    }
};

struct MoverTest : ::testing::Test {
    World w;
    CharacterController* cc = nullptr;
    HitLog* log = nullptr;

    void SetUp() override {
        Physics::ResetCollisionMatrix();
        PhysicsWorld::Of(w);
        Box("floor", {0, -0.5f, 0}, {40, 1, 40});
        GameObject* hero = w.CreateObject("hero");
        hero->transform().SetPosition({0, 0.05f, 0});
        cc = hero->AddComponent<CharacterController>();
        cc->center = {0, 1, 0};
        cc->radius = 0.4f;
        cc->height = 2.0f;
        cc->stepOffset = 0.3f;
        log = hero->AddComponent<HitLog>();
        w.Step(0.02f);
    }
    GameObject* Box(const char* name, Vec3 at, Vec3 size, Quat rot = Quat(1, 0, 0, 0)) {
        GameObject* go = w.CreateObject(name);
        go->transform().SetPositionAndRotation(at, rot);
        go->AddComponent<BoxCollider>()->size = size;
        return go;
    }
    Vec3 pos() const { return cc->transform().position(); }
    // One motor step: horizontal speed plus a vertical speed, at 50 Hz.
    void Walk(Vec3 speed, int steps, float vy = -5) {
        for (int i = 0; i < steps; ++i) {
            cc->Move((speed + Vec3(0, vy, 0)) * 0.02f);
            w.Step(0.02f);
        }
    }
};

TEST_F(MoverTest, SettlesOnTheFloorAndIsGrounded) {
    EXPECT_FALSE(cc->isGrounded());  // nothing moved it yet
    Walk({0, 0, 0}, 10);
    EXPECT_TRUE(cc->isGrounded());
    EXPECT_NEAR(pos().y, 0.0f, cc->skinWidth + 0.01f);
    EXPECT_GE(pos().y, -1e-3f);  // never sinks into the floor
    EXPECT_TRUE(cc->collisionFlags() & kCollidedBelow);
    // Walking on flat ground stays grounded at the same height.
    Walk({3, 0, 0}, 25);
    EXPECT_TRUE(cc->isGrounded());
    EXPECT_NEAR(pos().x, 1.5f, 0.02f);
    EXPECT_NEAR(cc->velocity().x, 3.0f, 0.05f);
    EXPECT_NEAR(pos().y, 0.0f, cc->skinWidth + 0.01f);
}

TEST_F(MoverTest, NotGroundedInTheAirNorAtTheApexOfAJump) {
    Walk({0, 0, 0}, 5);
    ASSERT_TRUE(cc->isGrounded());
    // A jump: 10 up, gravity 20: the apex is 2.5 up after 0.5 s.
    float vy = 10;
    float apex = 0;
    bool groundedInFlight = false;
    int steps = 0;
    do {
        cc->Move(Vec3(0, vy, 0) * 0.02f);
        w.Step(0.02f);
        vy -= 20 * 0.02f;
        apex = std::max(apex, pos().y);
        if (pos().y > 0.1f) groundedInFlight = groundedInFlight || cc->isGrounded();
        ++steps;
    } while (!cc->isGrounded() && steps < 200);
    EXPECT_FALSE(groundedInFlight);
    EXPECT_NEAR(apex, 2.5f, 0.15f);
    EXPECT_LT(steps, 60);  // back down in about a second
    EXPECT_NEAR(pos().y, 0.0f, 0.05f);
    // Lifted off the floor by hand: not grounded even with a fall move,
    // until the fall reaches the floor.
    cc->transform().SetPosition({0, 3, 0});
    cc->Move({0, -0.1f, 0});
    EXPECT_FALSE(cc->isGrounded());
    EXPECT_FALSE(cc->collisionFlags() & kCollidedBelow);
}

TEST_F(MoverTest, BlockedByAWallAndSlidesAlongIt) {
    GameObject* wall = Box("wall", {2, 2, 0}, {1, 4, 20});  // its face at x = 1.5
    Walk({0, 0, 0}, 2);
    // Straight into it: stops at the face, keeping radius and skin.
    Walk({4, 0, 0}, 40);
    EXPECT_NEAR(pos().x, 1.5f - cc->radius, cc->skinWidth + 0.01f);
    EXPECT_TRUE(cc->collisionFlags() & kCollidedSides);
    EXPECT_TRUE(cc->isGrounded());
    const ControllerHit* wallHit = nullptr;
    for (auto& h : log->hits)
        if (h.gameObject == wall) wallHit = &h;
    ASSERT_NE(wallHit, nullptr);
    EXPECT_NEAR(wallHit->normal.x, -1.0f, 1e-3f);
    EXPECT_NEAR(wallHit->point.x, 1.5f, 0.01f);
    EXPECT_NEAR(wallHit->moveDirection.x, 4.0f / std::sqrt(16.0f + 25.0f), 1e-3f);
    // At 45 degrees into it: slides along z at the wall-parallel part.
    float z0 = pos().z;
    Walk({3, 0, 3}, 25);
    EXPECT_NEAR(pos().x, 1.5f - cc->radius, cc->skinWidth + 0.01f);
    EXPECT_NEAR(pos().z - z0, 1.5f, 0.05f);
}

TEST_F(MoverTest, ClimbsALedgeBelowTheStepOffsetOnly) {
    Box("ledge", {3, 0.1f, 0}, {2, 0.2f, 4});   // 0.2 high, from x = 2
    Box("block", {-3, 0.25f, 0}, {2, 0.5f, 4});  // 0.5 high, from x = -2
    Walk({0, 0, 0}, 2);
    Walk({4, 0, 0}, 30);  // 2.4 along: onto the ledge
    EXPECT_GT(pos().x, 2.0f);
    EXPECT_NEAR(pos().y, 0.2f, cc->skinWidth + 0.01f);
    EXPECT_TRUE(cc->isGrounded());
    Walk({-4, 0, 0}, 60);  // back down and on to the high block: blocked
    EXPECT_NEAR(pos().x, -2.0f + cc->radius, cc->skinWidth + 0.01f);
    EXPECT_NEAR(pos().y, 0.0f, cc->skinWidth + 0.01f);
    EXPECT_TRUE(cc->isGrounded());
}

TEST_F(MoverTest, WalksUpGentleSlopesButNotSteepOnes) {
    // Ramps rising toward +x (20 degrees) and toward -x (60 degrees).
    Box("gentle", {6, 0, 0}, {8, 0.2f, 4}, math::AngleAxis(20, {0, 0, 1}));
    Box("steep", {-5, 0, 0}, {8, 0.2f, 4}, math::AngleAxis(-60, {0, 0, 1}));
    Walk({0, 0, 0}, 2);
    Walk({4, 0, 0}, 110);  // to x = 8.8, where the ramp is about 1.1 high
    EXPECT_GT(pos().y, 0.9f);
    EXPECT_TRUE(cc->isGrounded());
    cc->transform().SetPosition({0, 0.05f, 0});
    Walk({0, 0, 0}, 5);
    Walk({-4, 0, 0}, 60);
    EXPECT_LT(pos().y, 0.8f);  // it gets no higher than the step and the cap's roll
}

TEST_F(MoverTest, ReportsWhatItHitsOncePerMoveAndPassesThroughTriggers) {
    GameObject* pad = Box("JumpPad", {1.2f, 0.05f, 0}, {1, 0.1f, 1});
    pad->tag = "JumpUp";
    GameObject* zone = Box("zone", {0, 1, 0}, {3, 3, 3});
    zone->GetComponent<BoxCollider>()->isTrigger = true;
    Walk({0, 0, 0}, 3);
    log->names.clear();
    log->hits.clear();
    Walk({3, 0, 0}, 20);  // steps up onto the pad and walks over it
    bool sawPad = false;
    for (auto& h : log->hits) {
        EXPECT_NE(h.gameObject->name, "zone");
        EXPECT_EQ(h.controller, cc);
        if (h.gameObject->CompareTag("JumpUp")) sawPad = true;
    }
    EXPECT_TRUE(sawPad);
    // A single move touching the floor reports it once.
    log->names.clear();
    cc->Move({0, -0.5f, 0});
    EXPECT_EQ(log->names.size(), 1u);
}

TEST_F(MoverTest, DisabledMoverDoesNotMoveAndIsIgnoredByOthers) {
    Walk({0, 0, 0}, 3);
    cc->SetEnabled(false);
    Vec3 before = pos();
    EXPECT_EQ(cc->Move({1, 0, 0}), 0);
    EXPECT_EQ(pos(), before);
    EXPECT_FALSE(cc->isGrounded());
    // A second mover walks through the disabled one's place.
    GameObject* other = w.CreateObject("other");
    other->transform().SetPosition({-2, 0.05f, 0});
    auto* cc2 = other->AddComponent<CharacterController>();
    cc2->center = {0, 1, 0};
    cc2->radius = 0.4f;
    for (int i = 0; i < 50; ++i) cc2->Move({0.1f, -0.1f, 0});
    EXPECT_GT(other->transform().position().x, 2.0f);
    // Enabled again, it blocks.
    cc->SetEnabled(true);
    other->transform().SetPosition({-2, 0.05f, 0});
    w.Step(0.02f);
    for (int i = 0; i < 50; ++i) cc2->Move({0.1f, -0.1f, 0});
    EXPECT_NEAR(other->transform().position().x, before.x - 0.8f, 0.05f);
}

TEST_F(MoverTest, PushedOutWhenLeftInsideACollider) {
    Walk({0, 0, 0}, 3);
    Box("crate", {0.5f, 0.5f, 0}, {1, 1, 1});  // now overlapping the capsule
    w.Step(0.02f);
    cc->Move({0, -0.1f, 0});
    Vec3 p = pos();
    // Out of the crate to one side or on top of it.
    EXPECT_TRUE(p.x <= 0.0f - cc->radius + 0.05f || p.y >= 0.95f) << p.x << " " << p.y;
}

}  // namespace

namespace {
// The same 0.2 ledge with a step offset below it: blocked.
TEST_F(MoverTest, LedgeAboveTheStepOffsetBlocks) {
    cc->stepOffset = 0.1f;
    Box("ledge", {3, 0.1f, 0}, {2, 0.2f, 4});
    Walk({0, 0, 0}, 2);
    Walk({4, 0, 0}, 40);
    // The round bottom meets the edge a little past the capsule's side.
    float r = cc->radius, below = r - (0.2f - pos().y);
    EXPECT_NEAR(pos().x, 2.0f - std::sqrt(r * r - below * below), cc->skinWidth + 0.01f);
    EXPECT_LT(pos().y, 0.05f);
    EXPECT_TRUE(cc->collisionFlags() & kCollidedSides);
}
}  // namespace

namespace {
// Walking straight along x into one obstacle: the capsule (radius 0.4) stops
// where it touches, less the skin, and neither drifts sideways nor sinks.
// Each case has its own mover in its own lane.
TEST_F(MoverTest, StopsWhereItTouchesEachKindOfObstacle) {
    struct Case {
        const char* what;
        float stopX;  // where the capsule's axis ends up
    };
    const Case cases[] = {
        {"upright capsule of radius 0.5 at x = 3", 3.0f - 0.5f - 0.4f},
        {"ball of radius 0.5 at x = 3, at the capsule's middle", 3.0f - 0.5f - 0.4f},
        {"post 1 x 1 turned 45 degrees, its edge at x = 3 - 0.707", 3.0f - 0.70710678f - 0.4f},
        {"wall turned 90 degrees, its face at x = 2.5", 2.5f - 0.4f},
    };
    const float lanes[] = {-16, -10, 10, 16};
    CharacterController* movers[4];
    for (int i = 0; i < 4; ++i) {
        const float z = lanes[i];
        GameObject* hero = w.CreateObject("mover");
        hero->transform().SetPosition({0, 0.05f, z});
        movers[i] = hero->AddComponent<CharacterController>();
        movers[i]->center = {0, 1, 0};
        movers[i]->radius = 0.4f;
        movers[i]->height = 2.0f;
        movers[i]->stepOffset = 0.3f;
        GameObject* go = w.CreateObject(cases[i].what);
        switch (i) {
            case 0: {
                go->transform().SetPosition({3, 0.2f, z});
                auto* c = go->AddComponent<CapsuleCollider>();
                c->radius = 0.5f;
                c->height = 2.5f;
                c->center = {0, 1.25f, 0};
                break;
            }
            case 1:
                go->transform().SetPosition({3, 1, z});
                go->AddComponent<SphereCollider>()->radius = 0.5f;
                break;
            case 2:
                go->transform().SetPositionAndRotation({3, 2, z}, glm::angleAxis(0.7853982f, Vec3(0, 1, 0)));
                go->AddComponent<BoxCollider>()->size = {1, 4, 1};
                break;
            case 3:
                go->transform().SetPositionAndRotation({3, 2, z}, glm::angleAxis(1.5707964f, Vec3(0, 1, 0)));
                go->AddComponent<BoxCollider>()->size = {4, 4, 1};
                break;
        }
    }
    w.Step(0.02f);
    for (int step = 0; step < 63; ++step) {
        for (CharacterController* m : movers) m->Move(Vec3(step < 3 ? 0 : 3, -5, 0) * 0.02f);
        w.Step(0.02f);
    }
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(cases[i].what);
        const Vec3 p = movers[i]->transform().position();
        EXPECT_NEAR(p.x, cases[i].stopX - movers[i]->skinWidth, 0.005f);
        EXPECT_NEAR(p.z, lanes[i], 1e-3f);
        EXPECT_NEAR(p.y, 0.0f, movers[i]->skinWidth + 0.01f);
        EXPECT_TRUE(movers[i]->collisionFlags() & kCollidedSides);
    }
}
}  // namespace
