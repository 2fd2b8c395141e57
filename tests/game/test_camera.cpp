// The camera rig: the main-menu circle at rig height 0.49 with boom 25, the
// hero selection view at yaw 180, the pull-back into the fight view (boom 40,
// pivot height 5) by a quarter of the gap per frame at 60 fps, nothing changed
// while the hero is airborne or missing, and the smoothed follow.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/core/World.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/Camera.h"
#include "engine/render/SpringArm.h"
#include "game/Controller/PlayerCamera.h"

using namespace eng;
using Kovalt::Controller::PlayerCamera;

namespace {

// The rig with the game's state in plain fields.
class TestCamera : public PlayerCamera {
public:
    bool mainMenu = false;
    bool skinMenu = false;
    bool grounded = false;
    bool ended = false;

protected:
    bool OnMainMenu() const override { return mainMenu; }
    bool OnSkinMenu() const override { return skinMenu; }
    bool HeroGrounded() const override { return grounded; }
    bool LevelEnded() const override { return ended; }
};

// Stands in for the hero's brain: hands the rig its position every physics step.
class FakeHero : public Component {
public:
    PlayerCamera* cam = nullptr;
    void FixedUpdate() override { cam->SetPosition(transform().position()); }
};

constexpr float kDt = 1.0f / 60;

template <class Cam>
struct Rig {
    World& w;
    Cam* cam = nullptr;
    GameObject* rig = nullptr;
    GameObject* pivot = nullptr;
    SpringArm* arm = nullptr;
    FakeHero* hero = nullptr;

    explicit Rig(World& world) : w(world) {
        rig = w.CreateObject("Rig");
        pivot = w.CreateObject("Pivot", &rig->transform());
        GameObject* boom = w.CreateObject("Boom", &pivot->transform());
        arm = boom->AddComponent<SpringArm>();
        arm->TargetLength = 25;
        GameObject* camObj = w.CreateObject("Camera", &boom->transform());
        auto* camera = camObj->AddComponent<Camera>();
        cam = rig->AddComponent<Cam>();
        cam->Rig = rig;
        cam->Pivot = pivot;
        cam->Camera = camera;
        cam->springArm = arm;
        hero = w.CreateObject("Hero")->AddComponent<FakeHero>();
        hero->cam = cam;
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) w.Step(kDt);
    }
    float Yaw() const { return pivot->transform().localEulerAngles().y; }
};

float AngleGap(float a, float b) { return std::fabs(math::DeltaAngle(a, b)); }

}  // namespace

TEST(PlayerCamera, MainMenuHoldsTheRigAtHeight049WhileFollowingTheHeroAcross) {
    World w;
    Rig<TestCamera> r(w);
    r.cam->mainMenu = true;
    const Vec3 spots[] = {{3, 7, -2}, {-4, 0, 6}, {0, 12.5f, 0}};
    for (const Vec3& at : spots) {
        r.hero->transform().SetPosition(at);
        r.Frames(3);
        const Vec3 p = r.rig->transform().position();
        EXPECT_NEAR(p.x, at.x, 1e-3f);
        EXPECT_NEAR(p.z, at.z, 1e-3f);
        EXPECT_FLOAT_EQ(p.y, 0.49f);
    }
    // Play: the rig takes the hero's own height.
    r.cam->mainMenu = false;
    r.Frames(3);
    EXPECT_NEAR(r.rig->transform().position().y, 12.5f, 1e-3f);
}

TEST(PlayerCamera, FollowIsSmoothedWithoutOvershootCarryingItsVelocity) {
    World w;
    Rig<TestCamera> r(w);
    r.cam->PositionSmoothDamp = 0.3f;
    r.hero->transform().SetPosition(Vec3(10, 2, 0));
    r.Frames(2);
    const float first = r.rig->transform().position().x;
    EXPECT_GT(first, 0.0f);
    EXPECT_LT(first, 5.0f);
    EXPECT_GT(r.cam->cameraVelocity().x, 0.0f);
    float last = first;
    for (int i = 0; i < 180; ++i) {
        r.Frames(1);
        const float x = r.rig->transform().position().x;
        EXPECT_GE(x, last - 1e-5f);
        EXPECT_LE(x, 10.0f + 1e-4f);
        last = x;
    }
    EXPECT_NEAR(last, 10.0f, 1e-2f);
    EXPECT_NEAR(r.rig->transform().position().y, 2.0f, 1e-2f);
}

TEST(PlayerCamera, MainMenuUsesBoom25PivotHeight0AndCirclesAtMinus8DegreesPerSecond) {
    World w;
    Rig<TestCamera> r(w);
    r.cam->mainMenu = true;
    r.arm->TargetLength = 40;
    r.pivot->transform().SetLocalPosition(Vec3(1, 3, 2));
    r.Frames(1);
    EXPECT_FLOAT_EQ(r.arm->TargetLength, 25.0f);
    const Vec3 p = r.pivot->transform().localPosition();
    EXPECT_FLOAT_EQ(p.x, 1.0f);
    EXPECT_FLOAT_EQ(p.y, 0.0f);
    EXPECT_FLOAT_EQ(p.z, 2.0f);

    const float start = r.Yaw();
    r.Frames(60);  // one second
    EXPECT_NEAR(math::DeltaAngle(start, r.Yaw()), -8.0f, 0.01f);
    r.Frames(150);  // 2.5 s more: 20 degrees more
    EXPECT_NEAR(math::DeltaAngle(start, r.Yaw()), -28.0f, 0.02f);
}

TEST(PlayerCamera, HeroMenuTurnsThePivotToYaw180AndLeavingItResumesTheCircle) {
    World w;
    Rig<TestCamera> r(w);
    r.cam->mainMenu = true;
    r.Frames(120);  // circling: yaw about 344
    EXPECT_NEAR(r.Yaw(), 344.0f, 0.05f);

    r.cam->skinMenu = true;
    r.Frames(1);
    // A twelfth of the way per frame at 60 fps (dt x 5).
    EXPECT_NEAR(r.Yaw(), 344.0f + (180.0f - 344.0f) / 12.0f, 0.05f);
    r.Frames(179);
    EXPECT_LT(AngleGap(r.Yaw(), 180), 0.05f);
    r.Frames(60);  // stays there
    EXPECT_LT(AngleGap(r.Yaw(), 180), 0.05f);
    EXPECT_FLOAT_EQ(r.arm->TargetLength, 25.0f);

    r.cam->skinMenu = false;
    r.Frames(60);
    EXPECT_NEAR(r.Yaw(), 172.0f, 0.05f);
}

TEST(PlayerCamera, FightViewClosesAQuarterOfTheGapPerFrameAt60Fps) {
    World w;
    Rig<TestCamera> r(w);
    r.cam->grounded = true;
    r.pivot->transform().SetLocalPosition(Vec3(0.5f, 0, 0));
    r.pivot->transform().SetLocalEulerAngles(Vec3(0, 90, 0));
    float boom = 25, height = 0;
    for (int frame = 0; frame < 6; ++frame) {
        r.Frames(1);
        boom += (40 - boom) * 0.25f;
        height += (5 - height) * 0.25f;
        EXPECT_NEAR(r.arm->TargetLength, boom, 1e-3f) << "frame " << frame;
        EXPECT_NEAR(r.pivot->transform().localPosition().y, height, 1e-4f) << "frame " << frame;
        EXPECT_NEAR(r.pivot->transform().localPosition().x, 0.5f, 1e-5f);
        EXPECT_LT(AngleGap(r.Yaw(), 0), 1e-3f);
    }
    r.Frames(120);
    EXPECT_NEAR(r.arm->TargetLength, 40.0f, 1e-3f);
    EXPECT_NEAR(r.pivot->transform().localPosition().y, 5.0f, 1e-4f);
}

TEST(PlayerCamera, AirborneHeroLeavesBoomAndPivotAloneWhileTheRigFollows) {
    World w;
    Rig<TestCamera> r(w);
    r.cam->grounded = true;
    r.Frames(2);
    const float boom = r.arm->TargetLength;
    const Vec3 pivot = r.pivot->transform().localPosition();
    ASSERT_GT(boom, 25.0f);
    ASSERT_LT(boom, 40.0f);

    // A jump-pad flight.
    r.cam->grounded = false;
    r.pivot->transform().SetLocalEulerAngles(Vec3(0, 30, 0));
    r.hero->transform().SetPosition(Vec3(2, 6, 9));
    r.Frames(30);
    EXPECT_FLOAT_EQ(r.arm->TargetLength, boom);
    EXPECT_EQ(r.pivot->transform().localPosition(), pivot);
    EXPECT_NEAR(r.Yaw(), 30.0f, 1e-3f);
    EXPECT_NEAR(glm::length(r.rig->transform().position() - Vec3(2, 6, 9)), 0.0f, 1e-3f);

    // Landing resumes the pull-back.
    r.cam->grounded = true;
    r.Frames(1);
    EXPECT_NEAR(r.arm->TargetLength, boom + (40 - boom) * 0.25f, 1e-3f);
}

TEST(PlayerCamera, WithoutManagerOrHeroTheRigOnlyFollows) {
    // No GameplayManager in the scene and no hero source: not on a menu, no
    // grounded hero, so the per-frame update changes nothing.
    World w;
    Rig<PlayerCamera> r(w);
    r.pivot->transform().SetLocalPosition(Vec3(0, 1, 0));
    r.hero->transform().SetPosition(Vec3(4, 3, 0));
    r.Frames(10);
    EXPECT_FLOAT_EQ(r.arm->TargetLength, 25.0f);
    EXPECT_EQ(r.pivot->transform().localPosition(), Vec3(0, 1, 0));
    EXPECT_NEAR(r.rig->transform().position().y, 3.0f, 1e-3f);

    // A hero source that yields no hero (the hero died) changes nothing either.
    r.cam->heroSource = [] { return static_cast<Kovalt::Controller::Character*>(nullptr); };
    r.Frames(10);
    EXPECT_FLOAT_EQ(r.arm->TargetLength, 25.0f);
}

TEST(PlayerCamera, SetControlRotationTurnsRigYawAndPivotPitch) {
    World w;
    Rig<TestCamera> r(w);
    r.Frames(1);
    r.cam->SetControlRotation(Vec2(20, 90));
    EXPECT_LT(math::Angle(r.rig->transform().localRotation(), math::Euler(0, 90, 0)), 1e-3f);
    EXPECT_LT(math::Angle(r.pivot->transform().localRotation(), math::Euler(20, 0, 0)), 1e-3f);

    // With a turning rate: part of the way, by RotationSpeed x dt.
    r.cam->RotationSpeed = 6;  // 6 x 1/60 = a tenth per call
    r.cam->SetControlRotation(Vec2(0, 0));
    EXPECT_NEAR(math::Angle(r.rig->transform().localRotation(), Quat(1, 0, 0, 0)), 81.0f, 0.05f);
    EXPECT_NEAR(math::Angle(r.pivot->transform().localRotation(), Quat(1, 0, 0, 0)), 18.0f, 0.05f);
}

TEST(PlayerCamera, FightViewBoomStopsAtAWallBehindTheHeroAndReachesOutWhenItGoes) {
    World w;
    Physics::ResetCollisionMatrix();
    PhysicsWorld::Of(w);
    Rig<TestCamera> r(w);
    r.arm->ProbeSize = 0.5f;
    r.cam->grounded = true;
    GameObject* wall = w.CreateObject("Wall");
    wall->transform().SetPosition(Vec3(0, 5, -12.5f));  // near face 12 behind the pivot
    wall->AddComponent<BoxCollider>()->size = Vec3(20, 20, 1);
    r.Frames(120);
    EXPECT_NEAR(r.arm->TargetLength, 40.0f, 1e-3f);
    EXPECT_NEAR(r.arm->CurrentLength(), 11.5f, 0.05f);
    const Camera* camera = r.cam->Camera.get();
    EXPECT_GT(camera->transform().position().z, -12.0f);

    wall->SetActive(false);
    r.Frames(180);
    EXPECT_NEAR(r.arm->CurrentLength(), 40.0f, 1e-3f);
    EXPECT_NEAR(camera->transform().position().z, -40.0f, 1e-2f);
    EXPECT_NEAR(camera->transform().position().y, 5.0f, 1e-3f);
}

TEST(CameraMath, VectorSlerpTurnsAlongTheArcAndLerpsTheLength) {
    Vec3 half = math::Slerp(Vec3(1, 0, 0), Vec3(0, 2, 0), 0.5f);
    EXPECT_NEAR(glm::length(half), 1.5f, 1e-5f);
    EXPECT_NEAR(math::Angle(half, Vec3(1, 1, 0)), 0.0f, 1e-3f);
    // Same direction: only the length moves (the yaw-only Euler vectors of the rig).
    Vec3 yaw = math::Slerp(Vec3(0, 300, 0), Vec3(0, 180, 0), 0.25f);
    EXPECT_NEAR(yaw.y, 270.0f, 1e-3f);
    EXPECT_NEAR(glm::length(Vec3(yaw.x, 0, yaw.z)), 0.0f, 1e-4f);
    // Opposite directions still turn (about some axis at right angles).
    Vec3 turn = math::Slerp(Vec3(1, 0, 0), Vec3(-1, 0, 0), 0.5f);
    EXPECT_NEAR(glm::length(turn), 1.0f, 1e-5f);
    EXPECT_NEAR(turn.x, 0.0f, 1e-5f);
    // A zero end: straight line; t is clamped.
    EXPECT_EQ(math::Slerp(Vec3(0), Vec3(0, 4, 0), 0.5f), Vec3(0, 2, 0));
    EXPECT_NEAR(glm::length(math::Slerp(Vec3(1, 0, 0), Vec3(0, 1, 0), 2.0f) - Vec3(0, 1, 0)), 0.0f, 1e-5f);
}

TEST(CameraMath, VectorSmoothDampSettlesWithoutPassingTheTarget) {
    Vec3 v(0), p(0);
    const Vec3 target(3, -4, 0);
    float lastGap = 5;
    for (int i = 0; i < 200; ++i) {
        p = math::SmoothDamp(p, target, v, 0.2f, 0.02f);
        const float gap = glm::length(target - p);
        EXPECT_LE(gap, lastGap + 1e-5f);
        EXPECT_GE(glm::dot(target - p, target), -1e-4f);  // never beyond the target
        lastGap = gap;
    }
    EXPECT_NEAR(lastGap, 0.0f, 1e-3f);
    // No time passing: no move.
    EXPECT_EQ(math::SmoothDamp(Vec3(1), target, v, 0.2f, 0), Vec3(1));
}

// A body that drops below the floor it last stood on is no longer followed:
// the view stays where it went over (the end screens show the place of the
// fall, not the void under it). A jump's dip is still followed.
TEST(PlayerCamera, StopsFollowingABodyThatDropsBelowTheFloor) {
    World w;
    Rig<TestCamera> r(w);
    r.cam->PositionSmoothDamp = 0;
    r.cam->grounded = true;
    r.hero->transform().SetPosition({2, 0, 3});
    r.Frames(10);
    EXPECT_NEAR(r.rig->transform().position().x, 2, 1e-3f);
    r.cam->grounded = false;
    r.hero->transform().SetPosition({4, -1, 3});  // over the edge, not yet below
    r.Frames(10);
    EXPECT_NEAR(r.rig->transform().position().y, -1, 1e-3f);
    r.hero->transform().SetPosition({5, -6, 3});
    r.Frames(10);
    EXPECT_NEAR(r.rig->transform().position().x, 4, 1e-3f) << "left where the body went below";
    EXPECT_NEAR(r.rig->transform().position().y, -1, 1e-3f);
    // Standing again (revived on a floor): followed again.
    r.cam->grounded = true;
    r.hero->transform().SetPosition({1, 0, 1});
    r.Frames(10);
    EXPECT_NEAR(r.rig->transform().position().x, 1, 1e-3f);
}

// Once the level has ended the camera tilts down so the hero shows above the
// end screen's panel; a heavy blow's shake jitters the view and wears off,
// leaving the camera's own tilt as it was.
TEST(PlayerCamera, TiltsDownAtTheEndAndShakesBrieflyOnHeavyBlows) {
    World w;
    Rig<TestCamera> r(w);
    Transform& cam = r.cam->Camera->transform();
    cam.SetLocalEulerAngles({3, 0, 0});
    r.cam->grounded = true;
    r.Frames(5);
    EXPECT_NEAR(cam.localEulerAngles().x, 3, 1e-3f);

    r.cam->Shake(0.8f);
    float most = 0;
    for (int i = 0; i < 30; ++i) {
        r.Frames(1);
        const Vec3 e = cam.localEulerAngles();
        most = std::max({most, AngleGap(e.x, 3), AngleGap(e.y, 0)});
    }
    EXPECT_GT(most, 0.1f);
    EXPECT_LT(most, PlayerCamera::kShakeDegrees + 1e-3f);
    r.Frames(60);
    EXPECT_EQ(r.cam->shakeWeight(), 0);
    EXPECT_NEAR(cam.localEulerAngles().x, 3, 1e-3f);
    EXPECT_NEAR(AngleGap(cam.localEulerAngles().y, 0), 0, 1e-3f);
    // Heavier blows shake more; weights add up to 1 at most.
    r.cam->Shake(0.7f);
    r.cam->Shake(0.7f);
    EXPECT_FLOAT_EQ(r.cam->shakeWeight(), 1);
    r.Frames(60);

    r.cam->ended = true;
    r.Frames(120);
    EXPECT_NEAR(cam.localEulerAngles().x, 3 + PlayerCamera::kEndTilt, 0.05f);
    r.cam->ended = false;
    r.Frames(240);
    EXPECT_NEAR(cam.localEulerAngles().x, 3, 0.05f);
}
