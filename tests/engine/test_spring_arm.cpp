// The camera boom: holds its camera at TargetLength behind the origin, snaps
// in against scenery between origin and camera, grows back smoothly once the
// way is clear, and ignores layers outside its mask.
#include <gtest/gtest.h>

#include "engine/core/World.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/Camera.h"
#include "engine/render/SpringArm.h"

using namespace eng;

// Numbered layers of the test's own (the engine names none of them).
constexpr int kEnemy = 3;

namespace {

struct SpringArmTest : ::testing::Test {
    World w;
    SpringArm* arm = nullptr;
    GameObject* cam = nullptr;
    static constexpr float kDt = 1.0f / 60;

    void SetUp() override {
        Physics::ResetCollisionMatrix();
        PhysicsWorld::Of(w);
        GameObject* pivot = w.CreateObject("Pivot");
        pivot->transform().SetPosition(Vec3(0, 5, 0));
        GameObject* boom = w.CreateObject("Boom", &pivot->transform());
        arm = boom->AddComponent<SpringArm>();
        arm->TargetLength = 10;
        arm->ProbeSize = 0.5f;
        cam = w.CreateObject("Camera", &boom->transform());
        cam->AddComponent<Camera>();
    }
    // A wall across the arm's line, `dist` behind the pivot (its near face).
    BoxCollider* Wall(float dist, int layer = Layers::kDefault) {
        GameObject* go = w.CreateObject("Wall");
        go->SetLayer(layer);
        go->transform().SetPosition(Vec3(0, 5, -dist - 0.5f));
        auto* box = go->AddComponent<BoxCollider>();
        box->size = Vec3(6, 6, 1);
        return box;
    }
    Vec3 CamPos() const { return cam->transform().position(); }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) w.Step(kDt);
    }
};

}  // namespace

TEST_F(SpringArmTest, HoldsTheCameraAtTargetLengthBehindTheOriginAlongItsBack) {
    Frames(2);
    EXPECT_NEAR(glm::length(CamPos() - Vec3(0, 5, -10)), 0.0f, 1e-4f);
    EXPECT_FALSE(arm->IsShortened());

    // A longer arm takes effect at once when nothing is in the way.
    arm->TargetLength = 25;
    Frames(1);
    EXPECT_NEAR(arm->CurrentLength(), 25.0f, 1e-4f);

    // The arm turns with its parent: yawed 90 degrees, its back is -x.
    cam->transform().parent()->parent()->SetLocalEulerAngles(Vec3(0, 90, 0));
    Frames(1);
    EXPECT_NEAR(glm::length(CamPos() - Vec3(-25, 5, 0)), 0.0f, 1e-3f);
}

TEST_F(SpringArmTest, ShortensAtOnceAgainstAWallAndGrowsBackSmoothly) {
    Frames(1);
    BoxCollider* wall = Wall(4);
    Frames(1);
    // The probe stops on the wall's near face, one probe radius off it.
    EXPECT_TRUE(arm->IsShortened());
    EXPECT_NEAR(arm->CurrentLength(), 3.5f, 0.05f);
    EXPECT_LT(CamPos().z, -3.4f);
    EXPECT_GT(CamPos().z, -4.0f);  // in front of the wall, never inside it

    // The wall goes: the arm grows back over several frames, never jumping out.
    wall->gameObject()->transform().SetPosition(Vec3(50, 5, -4.5f));
    float last = arm->CurrentLength();
    Frames(1);
    EXPECT_GT(arm->CurrentLength(), last);
    EXPECT_LT(arm->CurrentLength(), 10.0f - 0.5f);
    for (int i = 0; i < 120; ++i) {
        last = arm->CurrentLength();
        Frames(1);
        EXPECT_GE(arm->CurrentLength(), last);
    }
    EXPECT_FLOAT_EQ(arm->CurrentLength(), 10.0f);
    EXPECT_FALSE(arm->IsShortened());
    EXPECT_NEAR(glm::length(CamPos() - Vec3(0, 5, -10)), 0.0f, 1e-4f);
}

TEST_F(SpringArmTest, SceneryOutsideTheMaskOrWithCollisionOffDoesNotBlock) {
    Wall(4, kEnemy);
    Frames(2);
    EXPECT_FLOAT_EQ(arm->CurrentLength(), 10.0f);

    Wall(6);
    Frames(1);
    EXPECT_NEAR(arm->CurrentLength(), 5.5f, 0.05f);
    arm->DoCollisionTest = false;
    arm->ReturnSpeed = 0;  // grows back at once
    Frames(1);
    EXPECT_FLOAT_EQ(arm->CurrentLength(), 10.0f);
}

TEST_F(SpringArmTest, AWallBeyondTheCameraChangesNothing) {
    Wall(12);
    Frames(2);
    EXPECT_FLOAT_EQ(arm->CurrentLength(), 10.0f);
    EXPECT_FALSE(arm->IsShortened());
}
