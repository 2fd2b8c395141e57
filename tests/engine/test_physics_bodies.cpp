// Rigid bodies and ragdolls: gravity, kinematic bodies, velocity, move
// rotation, interpolation, joints holding a ragdoll together as it falls.
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/World.h"
#include "engine/physics/PhysicsWorld.h"

using namespace eng;

// Numbered layers of the test's own (the engine names none of them).
constexpr int kGround = 1;
constexpr int kDeath = 4;

namespace {

struct BodyTest : ::testing::Test {
    World w;
    void SetUp() override {
        Physics::ResetCollisionMatrix();
        PhysicsWorld::Of(w);
        GameObject* floor = w.CreateObject("floor");
        floor->SetLayer(kGround);
        floor->transform().SetPosition({0, -0.5f, 0});
        floor->AddComponent<BoxCollider>()->size = {50, 1, 50};
    }
    void Seconds(float s) {
        for (int i = 0; i < int(s * 50 + 0.5f); ++i) w.Step(0.02f);
    }
    Rigidbody* Ball(Vec3 at, float r = 0.5f) {
        GameObject* go = w.CreateObject("ball");
        go->transform().SetPosition(at);
        go->AddComponent<SphereCollider>()->radius = r;
        return go->AddComponent<Rigidbody>();
    }
};

TEST_F(BodyTest, FallsUnderGravityAndRestsOnTheFloor) {
    Rigidbody* rb = Ball({0, 5, 0});
    Seconds(0.5f);
    // Free fall: 5 - g t^2 / 2 at t = 0.5 (within a step of integration).
    EXPECT_NEAR(rb->transform().position().y, 5 - 0.5f * 9.81f * 0.25f, 0.1f);
    EXPECT_LT(rb->velocity().y, -4.0f);
    Seconds(3);
    EXPECT_NEAR(rb->transform().position().y, 0.5f, 0.05f);
    EXPECT_LT(glm::length(rb->velocity()), 0.1f);
}

TEST_F(BodyTest, KinematicAndGravityFreeBodiesDoNotFall) {
    Rigidbody* k = Ball({0, 5, 0});
    k->SetKinematic(true);
    Rigidbody* floating = Ball({3, 5, 0});
    floating->useGravity = false;
    floating->SetVelocity({1, 0, 0});
    Seconds(1);
    EXPECT_EQ(k->transform().position(), Vec3(0, 5, 0));
    EXPECT_NEAR(floating->transform().position().y, 5.0f, 1e-4f);
    EXPECT_NEAR(floating->transform().position().x, 4.0f, 0.02f);
    // A kinematic body follows its transform and MovePosition.
    k->transform().SetPosition({0, 6, 0});
    Seconds(0.1f);
    EXPECT_EQ(k->position(), Vec3(0, 6, 0));
    k->MovePosition({1, 6, 0});
    Seconds(0.02f);
    EXPECT_EQ(k->transform().position(), Vec3(1, 6, 0));
    // Switched to dynamic at run time, it falls.
    k->SetKinematic(false);
    Seconds(1);
    EXPECT_LT(k->transform().position().y, 2.0f);
}

TEST_F(BodyTest, SwitchingKinematicKeepsTheBodyAndItsMotion) {
    Rigidbody* rb = Ball({0, 20, 0});
    rb->useGravity = false;
    rb->SetVelocity({2, 0, 0});
    Seconds(0.2f);
    const long before = PhysicsWorld::LibraryAllocations();
    rb->SetKinematic(true);  // a shot that sticks: it stops where it is
    Seconds(0.2f);
    const Vec3 held = rb->transform().position();
    EXPECT_NEAR(held.x, 0.4f, 0.03f);
    Seconds(0.2f);
    EXPECT_EQ(rb->transform().position(), held);
    rb->SetKinematic(false);  // let go: it moves on as it moved before
    Seconds(0.5f);
    EXPECT_NEAR(rb->transform().position().x, held.x + 1.0f, 0.05f);
    EXPECT_EQ(PhysicsWorld::LibraryAllocations(), before) << "the same body, not a new one";
}

TEST_F(BodyTest, ImpulseAndVelocityChangeAndMoveRotation) {
    Rigidbody* a = Ball({0, 10, 0});
    a->useGravity = false;
    a->mass = 2;
    Rigidbody* b = Ball({5, 10, 0});
    b->useGravity = false;
    b->mass = 2;
    Seconds(0.02f);
    a->AddForce({4, 0, 0}, ForceMode::Impulse);         // 4 / 2 = 2 units/s
    b->AddForce({4, 0, 0}, ForceMode::VelocityChange);  // 4 units/s
    EXPECT_NEAR(a->velocity().x, 2.0f, 1e-4f);
    EXPECT_NEAR(b->velocity().x, 4.0f, 1e-4f);
    // Turning a flying body a degree a step, as the rockets do.
    Quat target = math::Euler(0, 90, 0);
    for (int i = 0; i < 30; ++i) {
        a->MoveRotation(math::RotateTowards(a->rotation(), target, 1));
        w.Step(0.02f);
    }
    EXPECT_NEAR(math::Angle(a->transform().rotation(), target), 60.0f, 0.5f);
    EXPECT_NEAR(a->velocity().x, 2.0f, 1e-3f);  // the turn leaves the velocity alone
}

TEST_F(BodyTest, AnInterpolatedBodyTurnedEveryStepKeepsItsPace) {
    // Frames of 1/60 s show poses between steps; the turn must not pull the
    // body back to the pose shown.
    Rigidbody* rb = Ball({0, 10, 0});
    rb->useGravity = false;
    rb->interpolation = RigidbodyInterpolation::Interpolate;
    struct Turner : Component {
        Rigidbody* rb = nullptr;
        void FixedUpdate() override {
            rb->SetVelocity(rb->rotation() * Vec3(0, 0, 10));
            rb->MoveRotation(math::RotateTowards(rb->rotation(), math::Euler(0, 90, 0), 0.1f));
        }
    };
    rb->gameObject()->AddComponent<Turner>()->rb = rb;
    for (int i = 0; i < 60; ++i) w.Step(1.0f / 60);
    // One second at 10 units/s, turned by at most 5 degrees: about 10 units from the start.
    EXPECT_NEAR(glm::length(rb->position() - Vec3(0, 10, 0)), 10.0f, 0.25f);
}

TEST_F(BodyTest, InterpolatedBodyShowsAPoseBetweenSteps) {
    Rigidbody* rb = Ball({0, 10, 0});
    rb->useGravity = false;
    rb->interpolation = RigidbodyInterpolation::Interpolate;
    rb->SetVelocity({5, 0, 0});
    w.Step(0.02f);
    w.Step(0.02f);
    float x0 = rb->position().x;
    // Half a step of frame time: the transform sits between the last two steps.
    w.Step(0.01f);
    float shown = rb->transform().position().x;
    EXPECT_LT(shown, x0);
    EXPECT_GT(shown, x0 - 0.1f);
    EXPECT_NEAR(rb->position().x, x0, 1e-5f);  // the simulation did not move
    w.Step(0.01f);                              // completes the step
    EXPECT_NEAR(rb->position().x, x0 + 0.1f, 1e-3f);
}

// A small ragdoll: box hips, a box chest above, two capsule legs below,
// joined by character joints, dropped from a height with a push.
struct Ragdoll {
    std::vector<Rigidbody*> bodies;
    std::vector<Vec3> anchorsLocalA, anchorsLocalB;
    std::vector<std::pair<Rigidbody*, Rigidbody*>> links;
};

Ragdoll BuildRagdoll(World& w, Vec3 at) {
    Ragdoll r;
    GameObject* hips = w.CreateObject("hips");
    hips->SetLayer(kDeath);
    hips->transform().SetPosition(at);
    hips->AddComponent<BoxCollider>()->size = {0.4f, 0.25f, 0.25f};
    Rigidbody* hipsBody = hips->AddComponent<Rigidbody>();
    hipsBody->mass = 3;
    r.bodies.push_back(hipsBody);
    auto limb = [&](const char* name, Vec3 local, bool box, Vec3 anchor) {
        GameObject* go = w.CreateObject(name, &hips->transform());
        go->SetLayer(kDeath);
        go->transform().SetLocalPosition(local);
        if (box) {
            go->AddComponent<BoxCollider>()->size = {0.4f, 0.4f, 0.25f};
        } else {
            auto* c = go->AddComponent<CapsuleCollider>();
            c->radius = 0.08f;
            c->height = 0.7f;
        }
        Rigidbody* rb = go->AddComponent<Rigidbody>();
        rb->mass = 1.5f;
        auto* j = go->AddComponent<CharacterJoint>();
        j->connectedBody = hipsBody;
        j->anchor = anchor;
        j->axis = {0, 1, 0};
        r.bodies.push_back(rb);
        r.links.push_back({rb, hipsBody});
        r.anchorsLocalA.push_back(anchor);
        r.anchorsLocalB.push_back(local + anchor);
    };
    limb("chest", {0, 0.35f, 0}, true, {0, -0.2f, 0});
    limb("legL", {-0.12f, -0.5f, 0}, false, {0, 0.35f, 0});
    limb("legR", {0.12f, -0.5f, 0}, false, {0, 0.35f, 0});
    return r;
}

TEST_F(BodyTest, RagdollFallsAndComesToRestInOnePiece) {
    Ragdoll doll = BuildRagdoll(w, {0, 3, 0});
    Seconds(0.02f);
    for (Rigidbody* rb : doll.bodies) rb->SetVelocity(Vec3(2, 1, 0));  // the death push
    float worstGap = 0;
    for (int i = 0; i < 4 * 50; ++i) {
        w.Step(0.02f);
        for (size_t k = 0; k < doll.links.size(); ++k) {
            Vec3 a = doll.links[k].first->transform().TransformPoint(doll.anchorsLocalA[k]);
            Vec3 b = doll.links[k].second->transform().TransformPoint(doll.anchorsLocalB[k]);
            worstGap = std::max(worstGap, glm::length(a - b));
        }
    }
    EXPECT_LT(worstGap, 0.1f);  // the joints hold the pieces together throughout
    for (Rigidbody* rb : doll.bodies) {
        Vec3 p = rb->transform().position();
        EXPECT_GT(p.y, 0.0f) << rb->gameObject()->name;   // on the floor, not through it
        EXPECT_LT(p.y, 0.45f) << rb->gameObject()->name;  // lying down
        EXPECT_LT(glm::length(rb->velocity()), 0.2f) << rb->gameObject()->name;
        EXPECT_GT(p.x, 0.2f);  // carried along by the push
    }
}

// A fighter's ragdoll rides the animation, kinematic, until death: its
// joints then join the solver and hold the pieces as they fall.
TEST_F(BodyTest, KinematicRagdollLetGoKeepsItsJoints) {
    Ragdoll doll = BuildRagdoll(w, {0, 3, 0});
    for (Rigidbody* rb : doll.bodies) rb->SetKinematic(true);
    for (int i = 0; i < 20; ++i) {  // carried along, as the animation does
        doll.bodies[0]->transform().SetPosition({0.05f * float(i), 3, 0});
        w.Step(0.02f);
    }
    EXPECT_NEAR(doll.bodies[0]->transform().position().y, 3.0f, 1e-4f) << "kinematic: it does not fall";
    for (Rigidbody* rb : doll.bodies) {
        rb->SetKinematic(false);
        rb->SetVelocity(Vec3(2, 1, 0));
    }
    float worstGap = 0;
    for (int i = 0; i < 2 * 50; ++i) {
        w.Step(0.02f);
        for (size_t k = 0; k < doll.links.size(); ++k) {
            Vec3 a = doll.links[k].first->transform().TransformPoint(doll.anchorsLocalA[k]);
            Vec3 b = doll.links[k].second->transform().TransformPoint(doll.anchorsLocalB[k]);
            worstGap = std::max(worstGap, glm::length(a - b));
        }
    }
    EXPECT_LT(worstGap, 0.1f);
    EXPECT_LT(doll.bodies[0]->transform().position().y, 1.0f) << "it fell once let go";
}

// A reserve of collider records made again with every level (the shots a
// level's throwers bring) tops the spare records up; records left by
// colliders that went away count toward it. Reserves made before one step
// add up.
TEST_F(BodyTest, ReservedColliderRecordsAreToppedUpNotPiledUp) {
    PhysicsWorld* pw = PhysicsWorld::Of(w);
    w.Step(0.02f);
    const size_t base = pw->SpareColliderCount();
    pw->ReserveColliders(10);
    pw->ReserveColliders(5);
    EXPECT_EQ(pw->SpareColliderCount(), base + 15) << "two reserves before a step add up";
    for (int level = 0; level < 20; ++level) {
        std::vector<GameObject*> shots;
        for (int i = 0; i < 12; ++i) shots.push_back(Ball({float(i) * 2, 5, 0})->gameObject());
        w.Step(0.02f);
        EXPECT_EQ(pw->SpareColliderCount(), base + 3) << "level " << level << ": the shots took their records";
        for (GameObject* s : shots) w.Destroy(s);
        w.Step(0.02f);
        pw->ReserveColliders(10);
        EXPECT_EQ(pw->SpareColliderCount(), base + 15) << "level " << level;
    }
}

TEST_F(BodyTest, SameSceneSameResult) {
    auto run = [] {
        World w2;
        PhysicsWorld::Of(w2);
        GameObject* floor = w2.CreateObject("floor");
        floor->transform().SetPosition({0, -0.5f, 0});
        floor->AddComponent<BoxCollider>()->size = {50, 1, 50};
        Ragdoll doll = BuildRagdoll(w2, {0, 2, 0});
        w2.Step(0.02f);
        for (Rigidbody* rb : doll.bodies) rb->SetVelocity(Vec3(1, 0, 2));
        for (int i = 0; i < 100; ++i) w2.Step(0.02f);
        std::vector<Vec3> out;
        for (Rigidbody* rb : doll.bodies) out.push_back(rb->transform().position());
        return out;
    };
    EXPECT_EQ(run(), run());
}

}  // namespace

namespace {
// A ragdoll bone while its character lives: a dynamic body that the
// animation puts somewhere every frame. It stays there, gathers no speed,
// and once the animation lets go it flies with the push it was given.
TEST_F(BodyTest, AnimatedDynamicBodyFollowsTheAnimationAndKeepsItsPush) {
    Rigidbody* bone = Ball({0, 3, 0}, 0.2f);
    bone->GetComponent<SphereCollider>()->isTrigger = true;
    w.Step(0.02f);  // the body exists (and has fallen a little)
    for (int i = 0; i < 100; ++i) {
        Vec3 pose(0.01f * float(1 + i % 7), 3, 0);  // the animation's pose this frame
        bone->transform().SetPosition(pose);
        w.Step(0.02f);
        ASSERT_EQ(bone->transform().position(), pose) << i;
    }
    // Two seconds driven, and no more speed than the free step before it gave.
    EXPECT_LT(glm::length(bone->velocity()), 9.81f * 0.02f + 1e-3f);
    // Death: the animation stops, the bone is made solid and pushed.
    bone->GetComponent<SphereCollider>()->isTrigger = false;
    bone->GetComponent<SphereCollider>()->Refresh();
    bone->SetVelocity({3, 0, 0});
    Seconds(0.2f);
    EXPECT_NEAR(bone->transform().position().x, 0.67f, 0.1f);
    EXPECT_LT(bone->transform().position().y, 3.0f);
    // Disabling the body leaves the collider in place as a plain collider.
    bone->SetEnabled(false);
    Vec3 held = bone->transform().position();
    Seconds(0.5f);
    EXPECT_EQ(bone->transform().position(), held);
    EXPECT_TRUE(bone->GetComponent<SphereCollider>()->InWorld());
    EXPECT_EQ(bone->GetComponent<SphereCollider>()->attachedRigidbody(), nullptr);
    bone->SetEnabled(true);
    Seconds(1);
    EXPECT_LT(bone->transform().position().y, held.y - 1);
}
}  // namespace

namespace {
// A ball dropped on a standing mover rests on its capsule: movers are solid
// to bodies (and are not pushed by them).
TEST_F(BodyTest, BodiesLandOnAMover) {
    GameObject* hero = w.CreateObject("hero");
    auto* cc = hero->AddComponent<CharacterController>();
    cc->center = {0, 1, 0};
    cc->radius = 0.5f;
    Rigidbody* ball = Ball({0, 4, 0}, 0.25f);
    Seconds(2);
    EXPECT_NEAR(ball->transform().position().y, 2.25f, 0.1f);
    EXPECT_EQ(hero->transform().position(), Vec3(0));
}
}  // namespace

namespace {
// A body switched on above colliders gathers them, and lets them go when
// switched off, however many bodies change in one frame; colliders elsewhere
// keep the body they had.
TEST_F(BodyTest, CollidersBelowABodyJoinItAndLeaveItAsItComesAndGoes) {
    for (int count : {1, 70}) {
        SCOPED_TRACE(count);
        Rigidbody* other = Ball({0, 20, 0}, 0.3f);
        other->SetKinematic(true);
        struct Limb {
            Rigidbody* body;
            SphereCollider* part;
        };
        std::vector<Limb> limbs;
        for (int i = 0; i < count; ++i) {
            GameObject* root = w.CreateObject("root");
            root->transform().SetPosition({float(i % 10) * 2 - 10, 10, float(i / 10) * 2 - 10});
            auto* rb = root->AddComponent<Rigidbody>();
            rb->SetKinematic(true);
            rb->SetEnabled(false);
            GameObject* arm = w.CreateObject("arm", &root->transform());
            GameObject* hand = w.CreateObject("hand", &arm->transform());
            auto* s = hand->AddComponent<SphereCollider>();
            s->radius = 0.2f;
            limbs.push_back({rb, s});
        }
        w.Step(0.02f);
        for (const Limb& l : limbs) ASSERT_EQ(l.part->attachedRigidbody(), nullptr);
        for (const Limb& l : limbs) l.body->SetEnabled(true);
        w.Step(0.02f);
        for (const Limb& l : limbs) EXPECT_EQ(l.part->attachedRigidbody(), l.body);
        EXPECT_EQ(other->GetComponent<SphereCollider>()->attachedRigidbody(), other);
        for (const Limb& l : limbs) l.body->SetEnabled(false);
        w.Step(0.02f);
        for (const Limb& l : limbs) EXPECT_EQ(l.part->attachedRigidbody(), nullptr);
        EXPECT_EQ(other->GetComponent<SphereCollider>()->attachedRigidbody(), other);
    }
}
}  // namespace
