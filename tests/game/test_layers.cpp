// The game's layer rules: a dead body rests on the scenery, and the living,
// their weapons, projectiles and items pass through it.
#include <gtest/gtest.h>

#include "engine/core/Layers.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "game/Core/GameLayers.h"

using namespace eng;
using Kovalt::GameLayers;

namespace {

// Checks the collision matrix that GameLayers::Install sets up, first by querying layer names and
// pairs, then by dropping a body in a stepped world. The matrix is static state outside the World,
// so each test resets it before installing the rules and again on the way out. SetUp also lays a
// ground slab that the drop test lands on.
struct LayerRuleTest : ::testing::Test {
    World w;
    void SetUp() override {
        Physics::ResetCollisionMatrix();
        GameLayers::Install();
        PhysicsWorld::Of(w);
        GameObject* floor = w.CreateObject("floor");
        floor->SetLayer(GameLayers::kGround);
        floor->transform().SetPosition({0, -0.5f, 0});
        // One unit thick and centred at y -0.5, so the top face lies at y 0.
        floor->AddComponent<BoxCollider>()->size = {50, 1, 50};
    }
    void TearDown() override { Physics::ResetCollisionMatrix(); }
};

TEST_F(LayerRuleTest, TheGameNamesItsLayers) {
    EXPECT_EQ(Layers::NameToLayer("Ground"), GameLayers::kGround);
    EXPECT_EQ(Layers::NameToLayer("Death"), GameLayers::kDeath);
    EXPECT_EQ(Layers::GetMask("Player", "Enemy"), (1u << GameLayers::kPlayer) | (1u << GameLayers::kEnemy));
    EXPECT_EQ(Layers::LayerToName(Layers::kDefault), "Default");
}

TEST_F(LayerRuleTest, DeathLayerMeetsScenerySolidsButNotTheLiving) {
    EXPECT_FALSE(Physics::GetIgnoreLayerCollision(GameLayers::kDeath, GameLayers::kGround));
    EXPECT_FALSE(Physics::GetIgnoreLayerCollision(GameLayers::kDeath, Layers::kDefault));
    EXPECT_FALSE(Physics::GetIgnoreLayerCollision(GameLayers::kDeath, GameLayers::kDeath));
    // The streamed number tells which layer failed.
    for (int l : {GameLayers::kPlayer, GameLayers::kEnemy, GameLayers::kProjectile, GameLayers::kItem})
        EXPECT_TRUE(Physics::GetIgnoreLayerCollision(GameLayers::kDeath, l)) << l;
    // A dead body falls through a living character's solid body.
    GameObject* living = w.CreateObject("living");
    living->SetLayer(GameLayers::kEnemy);
    living->transform().SetPosition({0, 1, 0});
    // Spans y 0.9 to 1.1, right across the fall; a body stopped by it would rest near y 1.3.
    living->AddComponent<BoxCollider>()->size = {2, 0.2f, 2};
    GameObject* go = w.CreateObject("dead");
    go->transform().SetPosition({0, 3, 0});
    go->AddComponent<SphereCollider>()->radius = 0.2f;
    Rigidbody* dead = go->AddComponent<Rigidbody>();
    // Set after the collider and rigidbody exist, so the rule must hold for a layer changed on a
    // finished object.
    go->SetLayer(GameLayers::kDeath);
    for (int i = 0; i < 100; ++i) w.Step(0.02f);
    // Two simulated seconds later the sphere's centre is one radius above the floor top: 0 + 0.2.
    EXPECT_NEAR(dead->transform().position().y, 0.2f, 0.05f);
}

}  // namespace
