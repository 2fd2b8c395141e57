// The character motor: speeds, gravity, the jump, the jump-pad flight,
// turning modes and the control rotation.
#include <gtest/gtest.h>

#include <cmath>

#include "game/Controller/MapManager.h"
#include "game/Controller/MapModule.h"
#include "FighterFixture.h"

using namespace testgame;

namespace {

// Runs the motor by hand: each OnFixedUpdate call is one tick of 0.02 s, and the tests work out
// their numbers from that. SetUp leaves a hero settled on the floor with its animator off.
struct MotorTest : FighterFixture {
    Fighter f;
    void SetUp() override {
        FighterFixture::SetUp();
        f = MakeFighter("hero", {0, 0.05f, 0}, true);
        f.anim->SetEnabled(false);  // the tests drive the motor themselves
        Step(0.02f, 5);
        // Settle on the floor.
        for (int i = 0; i < 10; ++i) f.body->OnFixedUpdate(1, false);
    }
    void Motor(int n, float boost = 1, bool target = false) {
        for (int i = 0; i < n; ++i) f.body->OnFixedUpdate(boost, target);
    }
    // Heading in degrees, measured from +z toward +x: facing +z gives 0, facing +x gives 90. The
    // arguments are x first and then z for that reason.
    static float Yaw(const Character* c) {
        eng::Vec3 fw = c->transform().forward();
        return std::atan2(fw.x, fw.z) * eng::math::kRad2Deg;
    }
};

TEST_F(MotorTest, GroundedVerticalSpeedIsMinusGroundedGravity) {
    EXPECT_TRUE(f.body->IsGrounded());
    // On the floor the speed is held at a steady -5 and does not build up over the settling ticks.
    EXPECT_FLOAT_EQ(f.body->verticalSpeed(), -5.0f);
}

TEST_F(MotorTest, InputLongerThanOneGivesExactlyTopSpeed) {
    // The input is cut to length 1, so the target speed is 8 and not 16.
    f.body->SetMovementInput({2, 0, 0});
    Motor(1);
    EXPECT_FLOAT_EQ(f.body->targetHorizontalSpeed(), 8.0f);
    // Acceleration 25 per second at 50 Hz.
    EXPECT_NEAR(f.body->horizontalSpeed(), 0.5f, 1e-5f);
}

TEST_F(MotorTest, ReleasingDeceleratesAlongTheLastInput) {
    f.body->SetMovementInput({0, 0, 1});
    // 8 / 0.5 = 16 ticks reach top speed; 40 leave a margin.
    Motor(40);
    ASSERT_FLOAT_EQ(f.body->horizontalSpeed(), 8.0f);
    const eng::Vec3 before = f.body->transform().position();
    f.body->SetMovementInput(eng::Vec3(0));
    Motor(1);
    EXPECT_NEAR(f.body->horizontalSpeed(), 7.5f, 1e-4f);  // not stopped at once
    // Braking also takes 0.5 a tick, so one tick and 15 more bring 8 down to exactly 0.
    Motor(15);
    EXPECT_NEAR(f.body->horizontalSpeed(), 0.0f, 1e-4f);
    const eng::Vec3 after = f.body->transform().position();
    EXPECT_GT(after.z - before.z, 0.5f);                  // slid on along +z
    EXPECT_NEAR(after.x, before.x, 1e-3f);
}

TEST_F(MotorTest, JumpRisesAtJumpSpeedAndIsBrakedByAbortAndGravity) {
    f.body->SetJumpInput(true);
    Motor(1);
    EXPECT_FALSE(f.body->IsGrounded());
    EXPECT_FLOAT_EQ(f.body->verticalSpeed(), 10.0f);
    Motor(1);  // airborne, rising, no jump input: loses (10 + 20) * 0.02
    EXPECT_NEAR(f.body->verticalSpeed(), 9.4f, 1e-4f);
    // At 0.6 a tick the speed is 0.4 after 16 ticks and below zero on the 17th, so 21 ticks are
    // past the apex. From there a tick takes 20 * 0.02 = 0.4.
    Motor(20);  // past the apex gravity alone pulls
    const float v = f.body->verticalSpeed();
    Motor(1);
    EXPECT_NEAR(f.body->verticalSpeed(), v - 0.4f, 1e-4f);
}

TEST_F(MotorTest, JumpPadFlightGoesForwardAtDoubleSpeedAndLoadsTheNextSectionOnce) {
    // A level of three sections; the flight starts in the first.
    auto* map = world.CreateObject("MapManager")->AddComponent<Kovalt::Controller::MapManager>();
    for (int i = 0; i < 3; ++i)
        map->modules.emplace_back(world.CreateObject("Section", &map->transform())->AddComponent<Kovalt::Controller::MapModule>());
    gm->mapManager = eng::Ref<Kovalt::Controller::MapManager>(map);
    auto loads = [&] { return map->currentModulesIndex; };
    // The stick pulls sideways on purpose. The flight has to ignore it, which the check on x near
    // 0 confirms at the end.
    input->dynamicJoystick->SetDirectionOverride(true, {1, 0});  // the brain wants +x
    f.body->SetJumpInput(true);
    // Runs at least 5 ticks and then until the next section loads, giving up after 150 ticks,
    // which is 3 s.
    for (int i = 0; i < 150 && (loads() == 0 || i < 5); ++i) {
        f.body->OnFreeControl();
        f.body->OnFixedUpdate(1, false);
        if (i == 0) {
            // Twice the normal top speed of 8.
            EXPECT_FLOAT_EQ(f.body->targetHorizontalSpeed(), 16.0f);
        }
    }
    EXPECT_EQ(loads(), 1);
    EXPECT_FALSE(f.body->onlyForwardFlight());
    EXPECT_GT(f.body->transform().position().z, 3.0f);
    EXPECT_NEAR(f.body->transform().position().x, 0.0f, 1e-3f);
    // More ticks after the landing must leave the index at 1; a repeated load would move it on to
    // 2.
    for (int i = 0; i < 20; ++i) f.body->OnFixedUpdate(1, false);
    EXPECT_EQ(loads(), 1);
}

TEST_F(MotorTest, EnemyAtRestFacesItsTargetAtMinRotationSpeed) {
    Fighter e = MakeFighter("enemy", {0, 0.05f, 6}, false);
    e.anim->SetEnabled(false);
    Fighter target = MakeFighter("target", {6, 0.05f, 6}, true);  // off to the enemy's right
    target.anim->SetEnabled(false);
    // Its own position as the goal keeps the enemy where it is, so the turn toward the hero is not
    // mixed with walking.
    e.enemy()->GrantTargetPosition(e.go->transform().position(), false);
    cm->SetPlayer(target.body);
    // Has to follow SetPlayer, since this update picks the target up from the character manager.
    e.enemy()->OnCharacterUpdate();  // takes the hero as its target
    ASSERT_EQ(e.brain->ClosestTarget(), target.body);
    e.body->SetMovementInput(eng::Vec3(0));
    e.body->OnFixedUpdate(1, true);
    // 600 degrees per second for 0.02 s.
    EXPECT_NEAR(Yaw(e.body), 12.0f, 0.05f);
}

TEST_F(MotorTest, ControlRotationModeTurnsOnlyTowardTheTargetAtMaxSpeed) {
    Fighter e = MakeFighter("enemy", {0, 0.05f, 6}, false);
    e.anim->SetEnabled(false);
    Fighter target = MakeFighter("target", {6, 0.05f, 6}, true);
    target.anim->SetEnabled(false);
    cm->SetPlayer(target.body);
    e.enemy()->GrantTargetPosition({0, 0, 20}, false);
    e.enemy()->OnCharacterUpdate();
    // Switching this mode on switches turning toward the movement off, as the next check shows.
    e.body->rotationSettings.SetUseControlRotation(true);
    EXPECT_FALSE(e.body->rotationSettings.OrientRotationToMovement());
    e.body->SetMovementInput({0, 0, -1});  // moving backwards
    e.body->OnFixedUpdate(1, false);
    EXPECT_NEAR(Yaw(e.body), 0.0f, 1e-3f);  // no target facing asked: no turn
    e.body->OnFixedUpdate(1, true);
    EXPECT_NEAR(Yaw(e.body), 24.0f, 0.05f);  // 1200 degrees per second
}

// Angles are wrapped first, and then the pitch x is limited to -45 .. 75. 400 becomes 40 and
// passes, while 100 is cut to 75. The yaw y is wrapped without a limit in these cases: -370
// becomes -10.
TEST_F(MotorTest, SetControlRotationWrapsAndClamps) {
    struct Case {
        eng::Vec2 in, out;
    } cases[] = {{{400, -370}, {40, -10}}, {{100, 0}, {75, 0}}, {{-100, 720}, {-45, 0}}, {{-30, 10}, {-30, 10}}};
    for (const auto& c : cases) {
        f.body->SetControlRotation(c.in);
        EXPECT_FLOAT_EQ(f.body->GetControlRotation().x, c.out.x) << c.in.x;
        EXPECT_FLOAT_EQ(f.body->GetControlRotation().y, c.out.y) << c.in.y;
    }
}

TEST_F(MotorTest, AnimationBridgeWritesTheLocomotionParameters) {
    f.body->SetJumpInput(true);
    Motor(1);
    // The parameter is a ratio: a vertical speed of 10 over the jump speed of 10 gives 1.
    EXPECT_NEAR(f.anim->GetFloat("VerticalSpeed"), 1.0f, 0.02f);  // take-off at JumpSpeed
    EXPECT_FALSE(f.anim->GetBool("IsGrounded"));
    EXPECT_FLOAT_EQ(f.anim->GetFloat("Target"), 0.0f);
}

TEST_F(MotorTest, DeathAndReviveSwitchBodyAndAnimation) {
    // SetUp switched the animator off, so it is turned on here; otherwise the check after OnDeath
    // would pass without OnDeath doing anything.
    f.anim->SetEnabled(true);
    eng::Vec3 spot(3, 0.05f, 3);
    // The revive puts the hero back at the current section's hero position.
    auto* map = world.CreateObject("MapManager")->AddComponent<Kovalt::Controller::MapManager>();
    auto* section = world.CreateObject("Section", &map->transform())->AddComponent<Kovalt::Controller::MapModule>();
    eng::GameObject* marker = world.CreateObject("PlayerPosition", &section->transform());
    marker->transform().SetPosition(spot);
    section->playerPosition = eng::Ref<eng::GameObject>(marker);
    map->modules.emplace_back(section);
    gm->mapManager = eng::Ref<Kovalt::Controller::MapManager>(map);
    f.dd->health = 0;
    f.dd->maxHealth = 250;
    f.body->OnDeath(eng::Vec3(0));
    EXPECT_TRUE(f.body->IsDied);
    EXPECT_FALSE(f.anim->enabled());
    EXPECT_FALSE(f.body->characterController()->enabled());
    // Death takes the hero out of the character manager and ends the game; the revive has to undo
    // both.
    EXPECT_EQ(cm->player(), nullptr);
    EXPECT_TRUE(gm->isEnded);
    f.body->OnRevive();
    EXPECT_FALSE(f.body->IsDied);
    EXPECT_FALSE(gm->isEnded);
    EXPECT_TRUE(f.anim->enabled());
    EXPECT_EQ(cm->player(), f.body);
    // A quarter of the maximum: 250 / 4 = 62.5, which becomes 62.
    EXPECT_EQ(f.dd->health, 62);  // R(62.5)
    EXPECT_NEAR(glm::distance(f.go->transform().position(), spot), 0.0f, 1e-4f);
    f.body->OnRevive();  // a living body: nothing
    EXPECT_EQ(f.dd->health, 62);
}

}  // namespace
