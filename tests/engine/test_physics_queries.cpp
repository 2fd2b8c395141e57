// Raycasts, sphere casts, sphere overlaps and closest points: layer masks,
// triggers, and a fixed order of results.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/core/World.h"
#include "engine/physics/PhysicsWorld.h"

using namespace eng;

// Numbered layers of the test's own (the engine names none of them).
constexpr int kGround = 1;
constexpr int kPlayer = 2;
constexpr int kEnemy = 3;

namespace {

struct QueryTest : ::testing::Test {
    World w;
    void SetUp() override {
        Physics::ResetCollisionMatrix();
        Layers::SetName(kGround, "Ground");
        Layers::SetName(kPlayer, "Player");
        Layers::SetName(kEnemy, "Enemy");
        PhysicsWorld::Of(w);
    }
    template <class C>
    C* Add(const char* name, Vec3 at, int layer = Layers::kDefault) {
        GameObject* go = w.CreateObject(name);
        go->transform().SetPosition(at);
        go->SetLayer(layer);
        return go->AddComponent<C>();
    }
};

TEST_F(QueryTest, RaycastHonoursTheLayerMaskAndTriggers) {
    auto* ground = Add<BoxCollider>("ground", {0, -0.5f, 0}, kGround);
    ground->size = {20, 1, 20};
    auto* enemy = Add<SphereCollider>("enemy", {0, 2, 0}, kEnemy);
    auto* zone = Add<BoxCollider>("zone", {0, 4, 0});
    zone->isTrigger = true;

    RaycastHit hit;
    // Down from above: the zone is a trigger (skipped), then the enemy.
    ASSERT_TRUE(Physics::Raycast({0, 10, 0}, {0, -1, 0}, hit));
    EXPECT_EQ(hit.collider, enemy);
    EXPECT_NEAR(hit.distance, 7.5f, 1e-3f);
    EXPECT_NEAR(hit.point.y, 2.5f, 1e-3f);
    EXPECT_NEAR(hit.normal.y, 1.0f, 1e-3f);
    // Ground only, as the slot probe asks.
    ASSERT_TRUE(Physics::Raycast({0, 10, 0}, {0, -1, 0}, hit, 20, Layers::GetMask("Ground")));
    EXPECT_EQ(hit.collider, ground);
    EXPECT_NEAR(hit.point.y, 0.0f, 1e-3f);
    // Too short to reach it.
    EXPECT_FALSE(Physics::Raycast({0, 10, 0}, {0, -1, 0}, 5, Layers::GetMask("Ground")));
    // An empty mask sees nothing.
    EXPECT_FALSE(Physics::Raycast({0, 10, 0}, {0, -1, 0}, 100, 0));
    // Triggers when asked.
    ASSERT_TRUE(Physics::Raycast({0, 10, 0}, {0, -1, 0}, hit, 100, kAllLayers, QueryTriggers::Collide));
    EXPECT_EQ(hit.collider, zone);
    // "Ignore Raycast" is left out of the default mask.
    enemy->gameObject()->SetLayer(Layers::kIgnoreRaycast);
    w.Step(0.02f);
    ASSERT_TRUE(Physics::Raycast({0, 10, 0}, {0, -1, 0}, hit));
    EXPECT_EQ(hit.collider, ground);
}

TEST_F(QueryTest, RaycastAllIsNearestFirst) {
    std::vector<SphereCollider*> balls;
    const char* names[] = {"b0", "b1", "b2"};
    float xs[] = {6, 2, 4};
    for (int i = 0; i < 3; ++i) balls.push_back(Add<SphereCollider>(names[i], {xs[i], 0, 0}));
    std::vector<RaycastHit> hits;
    ASSERT_EQ(Physics::RaycastAll({0, 0, 0}, {1, 0, 0}, hits), 3);
    EXPECT_EQ(hits[0].collider, balls[1]);
    EXPECT_EQ(hits[1].collider, balls[2]);
    EXPECT_EQ(hits[2].collider, balls[0]);
    EXPECT_NEAR(hits[0].distance, 1.5f, 1e-3f);
}

TEST_F(QueryTest, OverlapSphereFiltersByLayerAndSortsByDistanceThenCreation) {
    auto* a = Add<SphereCollider>("a", {2, 0, 0}, kPlayer);
    auto* b = Add<SphereCollider>("b", {0, 0, 2}, kEnemy);  // as near as a
    auto* c = Add<BoxCollider>("c", {1, 0, 0}, kEnemy);
    auto* far = Add<SphereCollider>("far", {10, 0, 0}, kEnemy);
    auto* trig = Add<SphereCollider>("trig", {0, 1, 0}, kEnemy);
    trig->isTrigger = true;
    (void)far;
    std::vector<Collider*> out;
    ASSERT_EQ(Physics::OverlapSphere({0, 0, 0}, 2.0f, out, kAllLayers, QueryTriggers::Ignore), 3);
    EXPECT_EQ(out, (std::vector<Collider*>{c, a, b}));
    ASSERT_EQ(Physics::OverlapSphere({0, 0, 0}, 2.0f, out, Layers::GetMask("Enemy")), 3);
    EXPECT_EQ(out, (std::vector<Collider*>{c, trig, b}));  // c and trig tie at 0.5: creation order
    // Just touching counts; just apart does not.
    EXPECT_EQ(Physics::OverlapSphere({0, 0, 0}, 1.49f, out, Layers::GetMask("Player", "Enemy"), QueryTriggers::Ignore), 1);
    EXPECT_EQ(out.front(), c);
    // A disabled collider is not found.
    c->SetEnabled(false);
    EXPECT_EQ(Physics::OverlapSphere({0, 0, 0}, 2.0f, out, kAllLayers, QueryTriggers::Ignore), 2);
}

TEST_F(QueryTest, SphereCastFindsTheFirstColliderAlongTheWay) {
    auto* wall = Add<BoxCollider>("wall", {5, 0, 0});
    Add<BoxCollider>("behind", {8, 0, 0});
    Add<SphereCollider>("aside", {3, 1.2f, 0})->radius = 0.5f;  // missed by a thin cast, clipped by r = 1
    RaycastHit hit;
    ASSERT_TRUE(Physics::SphereCast({0, 0, 0}, 0.25f, {1, 0, 0}, hit, 20));
    EXPECT_EQ(hit.collider, wall);
    EXPECT_NEAR(hit.distance, 4.25f, 0.02f);
    ASSERT_TRUE(Physics::SphereCast({0, 0, 0}, 1.0f, {1, 0, 0}, hit, 20));
    EXPECT_EQ(hit.gameObject()->name, "aside");
    EXPECT_NEAR(hit.distance, 3 - std::sqrt(1.5f * 1.5f - 1.2f * 1.2f), 0.02f);
}

TEST_F(QueryTest, ClosestPointOnEachShape) {
    auto* box = Add<BoxCollider>("box", {0, 0, 0});
    box->size = {2, 2, 2};
    auto* ball = Add<SphereCollider>("ball", {10, 0, 0});
    ball->radius = 1;
    auto* cap = Add<CapsuleCollider>("cap", {20, 0, 0});
    cap->radius = 0.5f;
    cap->height = 3;
    auto* side = Add<CapsuleCollider>("side", {30, 0, 0});
    side->direction = 2;  // along z
    side->height = 4;
    side->radius = 0.5f;
    GameObject* turned = w.CreateObject("turned");
    turned->transform().SetPositionAndRotation({40, 0, 0}, math::Euler(0, 90, 0));
    turned->transform().SetLocalScale({2, 2, 2});
    auto* tbox = turned->AddComponent<BoxCollider>();
    tbox->center = {0, 0, 1};  // local +z: world +x after the turn, scaled by 2
    struct Case {
        Collider* c;
        Vec3 query, expect;
    };
    Case cases[] = {
        {box, {5, 0, 0}, {1, 0, 0}},
        {box, {5, 5, 0}, {1, 1, 0}},
        {box, {0.5f, 0.2f, 0}, {0.5f, 0.2f, 0}},  // inside: the point itself
        {ball, {10, 5, 0}, {10, 1, 0}},
        {cap, {20, 10, 0}, {20, 1.5f, 0}},
        {cap, {25, 0.5f, 0}, {20.5f, 0.5f, 0}},
        {side, {30, 0, 9}, {30, 0, 2}},
        {tbox, {50, 0, 0}, {43, 0, 0}},
    };
    for (const Case& k : cases) {
        Vec3 p = k.c->ClosestPoint(k.query);
        EXPECT_NEAR(glm::length(p - k.expect), 0.0f, 1e-4f) << k.c->gameObject()->name << " " << p.x << "," << p.y
                                                             << "," << p.z;
    }
    // A disabled collider answers the point itself.
    box->SetEnabled(false);
    EXPECT_EQ(box->ClosestPoint({5, 0, 0}), Vec3(5, 0, 0));
}

TEST_F(QueryTest, QueriesSeeMovesAfterSync) {
    auto* s = Add<SphereCollider>("s", {0, 0, 0});
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({0, 10, 0}, {0, -1, 0}, hit));
    s->transform().SetPosition({5, 0, 0});
    Physics::SyncTransforms();
    EXPECT_FALSE(Physics::Raycast({0, 10, 0}, {0, -1, 0}, hit));
    EXPECT_TRUE(Physics::Raycast({5, 10, 0}, {0, -1, 0}, hit));
    // Shape edits are picked up once the collider is told.
    s->radius = 3;
    s->Refresh();
    Physics::SyncTransforms();
    EXPECT_TRUE(Physics::Raycast({3, 10, 0}, {0, -1, 0}, hit));
}

}  // namespace

namespace {
TEST_F(QueryTest, CollidersCreatedThisFrameAreSeenAtOnce) {
    RaycastHit hit;
    EXPECT_FALSE(Physics::Raycast({0, 10, 0}, {0, -1, 0}, hit));  // this frame is synced now
    auto* s = Add<SphereCollider>("late", {0, 0, 0});
    ASSERT_TRUE(Physics::Raycast({0, 10, 0}, {0, -1, 0}, hit));
    EXPECT_EQ(hit.collider, s);
}
// The physics world looks only at colliders that changed since its last
// sync: a parent's move, a parent's scale and a layer change of the object
// all reach a collider that was itself never touched.
TEST_F(QueryTest, ChangesAboveOrBesideTheTransformReachTheCollider) {
    GameObject* parent = w.CreateObject("parent");
    GameObject* child = w.CreateObject("child", &parent->transform());
    child->transform().SetLocalPosition({0, 1, 0});
    child->SetLayer(kEnemy);
    auto* ball = child->AddComponent<SphereCollider>();
    ball->radius = 0.5f;
    Add<BoxCollider>("still", {-20, 0, 0});  // never moves, never looked at again
    const uint32_t enemies = Layers::GetMask("Enemy");
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({0, 10, 0}, {0, -1, 0}, hit, 20, enemies));
    EXPECT_NEAR(hit.point.y, 1.5f, 1e-3f);

    parent->transform().SetPosition({4, 0, 0});
    w.Step(0.02f);
    EXPECT_FALSE(Physics::Raycast({0, 10, 0}, {0, -1, 0}, 20, enemies));
    ASSERT_TRUE(Physics::Raycast({4, 10, 0}, {0, -1, 0}, hit, 20, enemies));

    parent->transform().SetLocalScale(Vec3(2));  // the ball: centre at y 2, radius 1
    w.Step(0.02f);
    ASSERT_TRUE(Physics::Raycast({4, 10, 0}, {0, -1, 0}, hit, 20, enemies));
    EXPECT_NEAR(hit.point.y, 3.0f, 1e-3f);
    EXPECT_EQ(child->transform().lossyScale(), Vec3(2));

    child->SetLayer(kPlayer);
    w.Step(0.02f);
    EXPECT_FALSE(Physics::Raycast({4, 10, 0}, {0, -1, 0}, 20, enemies));
    EXPECT_TRUE(Physics::Raycast({4, 10, 0}, {0, -1, 0}, 20, Layers::GetMask("Player")));
}

// A yes-or-no ray answers boxes by itself: against a turned, scaled box it
// agrees with the box's faces and the ray's reach.
TEST_F(QueryTest, YesOrNoRaysMeetTurnedBoxesExactly) {
    GameObject* go = w.CreateObject("box");
    go->transform().SetPositionAndRotation({0, 1, 0}, math::Euler({0, 45, 0}));
    go->transform().SetLocalScale({2, 1, 1});
    go->AddComponent<BoxCollider>()->size = {1, 2, 1};  // 2 x 2 x 1, its long side along (1, 0, -1)
    const float edge = std::sqrt(0.5f);                  // the long side's end along x
    struct Case {
        Vec3 from, dir;
        float reach;
        bool hits;
    };
    const Case cases[] = {
        {{0, 5, 0}, {0, -1, 0}, 10, true},                   // straight down on the top
        {{0, 5, 0}, {0, -1, 0}, 2.9f, false},                // stops short of the top at y 2
        {{edge - 0.01f, 5, -(edge - 0.01f)}, {0, -1, 0}, 10, true},  // just inside the far corner
        {{edge + 0.05f, 5, -(edge + 0.05f)}, {0, -1, 0}, 10, false}, // just past it
        {{0, 1, -5}, {0, 0, 1}, 10, true},                   // from the side
        {{0, 3, -5}, {0, 0, 1}, 10, false},                  // above it
    };
    for (const Case& c : cases)
        EXPECT_EQ(Physics::Raycast(c.from, c.dir, c.reach), c.hits) << c.from.x << " " << c.from.y << " " << c.from.z;
}

}  // namespace
