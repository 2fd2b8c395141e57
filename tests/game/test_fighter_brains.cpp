// Brains and input: the dash distances, the joystick's tap / hold / flick
// through real pointer events, the dead zone, the keyboard, the enemy's
// attack decision and walk.
#include <gtest/gtest.h>

#include "FighterFixture.h"
#include "game/Manager/GuiManager.h"
#include "game/UI/GameUI.h"
#include "game/UI/IngameScreen.h"
#include "game/Controller/Projectiles.h"
#include "game/Core/WeaponInfo.h"
#include "engine/platform/Input.h"

using namespace testgame;

namespace {

struct BrainTest : FighterFixture {
    eng::EventSystem* events() { return world.GetSystem<eng::EventSystem>(); }
    void Down(eng::Vec2 p) { events()->Dispatch(eng::PointerEvent::Type::Down, 1, p); }
    void Drag(eng::Vec2 p) { events()->Dispatch(eng::PointerEvent::Type::Move, 1, p); }
    void Up(eng::Vec2 p) { events()->Dispatch(eng::PointerEvent::Type::Up, 1, p); }
};

TEST_F(BrainTest, CanDashAttackDistances) {
    Fighter hero = MakeFighter("hero", {0, 0.05f, 0}, true);
    struct Case {
        float min, distance;
        bool dash;
    } cases[] = {{0, 2, true}, {0, 3, false}, {0, 0.9f, false}, {0, 1, true}, {2, 1.5f, false}, {2, 2.5f, true}};
    for (const auto& c : cases) {
        Fighter e = MakeFighter("enemy", {c.distance, 0.05f, 0}, false);
        cm->AddEnemy(e.body);
        EXPECT_EQ(hero.brain->CanDashAttack(c.min), c.dash) << c.min << " " << c.distance;
        EXPECT_EQ(hero.brain->ClosestTarget(), e.body);
        cm->RemoveEnemy(e.body);
        world.Destroy(e.go);
        Step();
    }
    EXPECT_FALSE(hero.brain->CanDashAttack(0));  // nobody left
    EXPECT_EQ(hero.brain->ClosestTarget(), nullptr);
}

TEST_F(BrainTest, QuickTapAndStillHoldAreOneAttackEach) {
    Fighter hero = MakeFighter("hero", {0, 0.05f, 0}, true);
    Down({500, 500});
    Step();
    Up({500, 500});
    EXPECT_EQ(hero.brain->AttackRequestCount(), 1u);
    Down({500, 500});
    Step(0.02f, 50);  // held still for a second: no drag updates
    Up({500, 500});
    EXPECT_EQ(hero.brain->AttackRequestCount(), 2u);
    // A drag that outlives the tap timer is no tap.
    Down({500, 500});
    for (int i = 0; i < 5; ++i) {
        Step();
        Drag({500 + float(i), 520});
    }
    Up({505, 520});
    EXPECT_EQ(hero.brain->AttackRequestCount(), 2u);
}

TEST_F(BrainTest, FlickRequestsADodgeEachFrameUntilRelease) {
    Fighter hero = MakeFighter("hero", {0, 0.05f, 0}, true);
    const float r = joystick->ringRadius;
    Down({500, 500});
    Step(0.02f, 3);
    Drag({500 + r * 0.5f, 500});  // past the tap timer, inside the threshold
    Step();
    EXPECT_EQ(hero.brain->ActionRequestCount(), 0u);
    Drag({500 + r + 31, 500});  // the ring follows by 31 canvas units
    EXPECT_NEAR(joystick->v_difference().x, 31.0f, 1e-3f);
    Step();
    Step();
    EXPECT_EQ(hero.brain->ActionRequestCount(), 2u);
    Up({500 + r + 31, 500});
    Step();
    EXPECT_EQ(hero.brain->ActionRequestCount(), 2u);
    EXPECT_EQ(hero.brain->AttackRequestCount(), 0u);
}

// The same gestures at 10, 20, 30 and 60 fps, fed through Input as the
// window feeds a finger: each event lands at the first frame at or after its
// time.
TEST_F(BrainTest, GesturesMeanTheSameAtAnyFrameRate) {
    struct Touch {
        float at;
        eng::PointerEvent::Type type;
        eng::Vec2 offset;  // canvas units from where the finger went down
    };
    using T = eng::PointerEvent::Type;
    const float r = joystick->ringRadius;
    struct Gesture {
        const char* name;
        std::vector<Touch> touches;
        float end;        // seconds run
        float steerAt;    // when to look at the hero's input, or < 0
        int attacks;
        bool dodges;
        bool steers;      // forward input at steerAt
    } gestures[] = {
        {"tap", {{0, T::Down, {0, 0}}, {0.03f, T::Up, {0, 0}}}, 0.3f, 0.2f, 1, false, false},
        {"hold still, then release", {{0, T::Down, {0, 0}}, {0.6f, T::Up, {0, 0}}}, 0.8f, 0.4f, 1, false, false},
        {"drag once, then hold still",
         {{0, T::Down, {0, 0}}, {0.01f, T::Move, {0, -0.6f * r}}, {1.0f, T::Up, {0, -0.6f * r}}}, 1.2f, 0.5f, 0,
         false, true},
        {"flick", {{0, T::Down, {0, 0}}, {0.02f, T::Move, {r + 80, 0}}, {0.15f, T::Up, {r + 80, 0}}}, 0.4f, -1, 0,
         true, false},
    };
    const eng::Vec2 at(540, 1400);
    for (float fps : {10.0f, 20.0f, 30.0f, 60.0f}) {
        for (const Gesture& g : gestures) {
            SCOPED_TRACE(testing::Message() << g.name << " at " << fps << " fps");
            Fighter hero = MakeFighter("hero", {0, 0.05f, 0}, true);
            hero.anim->SetEnabled(false);  // the requests stay queued for counting
            const float dt = 1 / fps;
            size_t next = 0;
            bool looked = g.steerAt < 0;
            // A few frames at this rate before the finger comes down.
            for (int frame = -3; frame * dt <= g.end + 1e-4f; ++frame) {
                eng::Input::BeginFrame();
                for (; frame >= 0 && next < g.touches.size() && g.touches[next].at <= frame * dt + 1e-4f; ++next) {
                    const Touch& t = g.touches[next];
                    eng::Input::PushPointer(t.type, 1,
                                            eng::Canvas::CanvasToWindow(at + t.offset, eng::Input::WindowSize()));
                }
                world.Step(dt);
                if (!looked && frame * dt >= g.steerAt) {
                    looked = true;
                    EXPECT_EQ(input->MoveInput().y > 0.5f, g.steers) << "input " << input->MoveInput().y;
                }
            }
            EXPECT_EQ(int(hero.brain->AttackRequestCount()), g.attacks);
            EXPECT_EQ(hero.brain->ActionRequestCount() > 0, g.dodges);
            EXPECT_FALSE(joystick->pressed());
            world.Destroy(hero.go);
            Step();
        }
    }
}

// Losing the focus (or being minimised) in the middle of a drag lets go of
// the stick: the hero does not run on by himself, and the release that
// follows on return is no tap.
TEST_F(BrainTest, FocusLossLetsGoOfTheStick) {
    Fighter hero = MakeFighter("hero", {0, 0.05f, 0}, true);
    hero.anim->SetEnabled(false);
    const float r = joystick->ringRadius;
    Down({500, 1400});
    Step(0.02f, 4);
    Drag({500, 1400 - 0.8f * r});
    Step();
    ASSERT_TRUE(input->HasMoveInput());
    world.SetApplicationPaused(true);
    EXPECT_FALSE(joystick->pressed());
    EXPECT_FALSE(joystick->ringVisible());
    Step();
    EXPECT_FALSE(input->HasMoveInput());
    world.SetApplicationPaused(false);
    Drag({520, 1400 - 0.8f * r});  // the finger still moves on return
    Step();
    EXPECT_FALSE(input->HasMoveInput());
    Up({520, 1400 - 0.8f * r});
    Step();
    // A short touch cut by the pause is no attack either.
    Down({500, 1400});
    world.SetApplicationPaused(true);
    world.SetApplicationPaused(false);
    Up({500, 1400});
    Step();
    EXPECT_EQ(hero.brain->AttackRequestCount(), 0u);
}

TEST_F(BrainTest, SlowDragNeverDodges) {
    Fighter hero = MakeFighter("hero", {0, 0.05f, 0}, true);
    const float r = joystick->ringRadius;
    Down({500, 500});
    Step(0.02f, 3);
    for (int i = 1; i <= 40; ++i) {
        Drag({500 + r + float(i) * 5, 500});  // the ring follows 5 units a frame
        Step();
    }
    Up({0, 0});
    EXPECT_EQ(hero.brain->ActionRequestCount(), 0u);
}

TEST_F(BrainTest, TouchDownStartsTheLevelOnce) {
    Kovalt::Manager::GuiManager* gui = Kovalt::UI::BuildGameUI(world, nullptr);
    Step();
    Down({300, 300});
    Up({300, 300});
    EXPECT_FALSE(gm->OnMainMenu);
    EXPECT_TRUE(gui->ingameScreen->gameObject()->activeSelf());
    gui->ingameScreen->gameObject()->SetActive(false);
    Down({300, 300});
    Up({300, 300});
    EXPECT_FALSE(gui->ingameScreen->gameObject()->activeSelf());  // started once
}

TEST_F(BrainTest, DeadZoneAndFullSpeedAtHalfDeflection) {
    Fighter hero = MakeFighter("hero", {0, 0.05f, 0}, true);
    hero.anim->SetEnabled(false);
    joystick->SetDirectionOverride(true, {0.05f, 0.5f});
    input->UpdateInput();
    EXPECT_FLOAT_EQ(input->MoveInput().x, 0.0f);
    EXPECT_FLOAT_EQ(input->MoveInput().y, 1.0f);
    hero.body->OnFreeControl();
    hero.body->OnFixedUpdate(1, false);
    EXPECT_FLOAT_EQ(hero.body->targetHorizontalSpeed(), 8.0f);
    joystick->SetDirectionOverride(false);
    input->UpdateInput();
    EXPECT_FALSE(input->HasMoveInput());
    EXPECT_FLOAT_EQ(input->LastMoveInput().y, 1.0f);
    // The dodge direction is the raw stick.
    joystick->SetDirectionOverride(true, {0.05f, 0.5f});
    EXPECT_FLOAT_EQ(hero.brain->GetMoveDirection().x, 0.05f);
}

TEST_F(BrainTest, KeyboardFeedsTheSameRequests) {
    Fighter hero = MakeFighter("hero", {0, 0.05f, 0}, true);
    input->keyboard = true;
    eng::Input::Reset();
    eng::Input::SetKey(eng::Key::D, true);
    eng::Input::SetKey(eng::Key::J, true);
    input->UpdateInput();
    EXPECT_FLOAT_EQ(input->MoveInput().x, 2.0f);  // a full stick, doubled as the joystick's
    EXPECT_EQ(hero.brain->AttackRequestCount(), 1u);
    eng::Input::BeginFrame();
    eng::Input::SetKey(eng::Key::J, false);
    eng::Input::SetKey(eng::Key::K, true);
    input->UpdateInput();
    EXPECT_EQ(hero.brain->AttackRequestCount(), 1u);
    EXPECT_EQ(hero.brain->ActionRequestCount(), 1u);
    eng::Input::Reset();
    input->UpdateInput();
    EXPECT_FALSE(input->HasMoveInput());
}

TEST_F(BrainTest, GameControllerFeedsTheSameRequests) {
    Fighter hero = MakeFighter("hero", {0, 0.05f, 0}, true);
    input->keyboard = true;
    eng::Input::Reset();
    eng::Input::SetPadCount(1);
    // Half tilt up past the 0.2 dead zone: (0.6 - 0.2) / 0.8 = 0.5 of the way.
    eng::Input::SetPadStick({0, 0.6f});
    eng::Input::SetPadButton(eng::PadButton::South, true);
    input->UpdateInput();
    EXPECT_NEAR(input->MoveInput().y, 1.0f, 1e-5);  // half a stick, doubled as the joystick's
    EXPECT_FLOAT_EQ(input->MoveInput().x, 0.0f);
    EXPECT_EQ(hero.brain->AttackRequestCount(), 1u);
    // East flicks; held South does not attack again.
    eng::Input::BeginFrame();
    eng::Input::SetPadButton(eng::PadButton::East, true);
    input->UpdateInput();
    EXPECT_EQ(hero.brain->AttackRequestCount(), 1u);
    EXPECT_EQ(hero.brain->ActionRequestCount(), 1u);
    // A resting stick inside the dead zone does not steer.
    eng::Input::BeginFrame();
    eng::Input::SetPadStick({0.15f, -0.1f});
    input->UpdateInput();
    EXPECT_FALSE(input->HasMoveInput());
    // Pulling the pad out lets go of everything it held.
    eng::Input::SetPadStick({1, 0});
    eng::Input::SetPadCount(0);
    EXPECT_FALSE(eng::Input::GetPadButton(eng::PadButton::South));
    input->UpdateInput();
    EXPECT_FALSE(input->HasMoveInput());
    eng::Input::Reset();
}

TEST_F(BrainTest, HeroFallingOutOfTheWorldDiesAtTheNextPhysicsStep) {
    Fighter hero = MakeFighter("hero", {30, -12, 0}, true);
    hero.body->characterController()->SetEnabled(false);
    Step(0.02f, 3);
    EXPECT_TRUE(hero.body->IsDied);
}

struct EnemyBrainTest : FighterFixture {
    Fighter hero, enemy;
    void Place(float distance, bool canAttack) {
        hero = MakeFighter("hero", {0, 0.05f, 0}, true);
        hero.anim->SetEnabled(false);
        enemy = MakeFighter("enemy", {distance, 0.05f, 0}, false);
        enemy.anim->SetEnabled(false);
        enemy.enemy()->GrantTargetPosition(hero.go->transform().position(), canAttack);
    }
    int Requests(int frames) {
        int n = 0;
        for (int i = 0; i < frames; ++i) {
            enemy.enemy()->OnCharacterUpdate();
            n += int(enemy.brain->AttackRequestCount());
            enemy.brain->ClearAttack();
        }
        return n;
    }
};

TEST_F(EnemyBrainTest, MeleeInReachWithPermissionRequestsWithPauses) {
    Place(2.4f, true);
    Step();
    const int n = Requests(100);  // two seconds at 50 Hz
    EXPECT_GE(n, 4);
    EXPECT_LE(n, 21);  // at least 0.1 s between requests
    EXPECT_GE(enemy.enemy()->_time, 0.0f);
}

TEST_F(EnemyBrainTest, MeleeOutOfReachOrWithoutPermissionNeverRequests) {
    Place(2.5f, true);
    Step();
    EXPECT_EQ(Requests(100), 0);
    enemy.enemy()->GrantTargetPosition(hero.go->transform().position(), false);
    enemy.go->transform().SetPosition({1, 0.05f, 0});
    EXPECT_EQ(Requests(100), 0);
}

TEST_F(EnemyBrainTest, MeleeQueueNeverHoldsMoreThanThree) {
    Place(1.5f, true);
    Step();
    for (int i = 0; i < 200; ++i) enemy.enemy()->OnCharacterUpdate();
    EXPECT_LE(enemy.brain->AttackRequestCount(), 3u);
    EXPECT_GE(enemy.brain->AttackRequestCount(), 1u);
}

TEST_F(EnemyBrainTest, RangedRequestsWhereverItStands) {
    Place(20, false);
    enemy.brain->weaponId = 5;
    Step();
    const int n = Requests(100);
    EXPECT_GE(n, 5);
    EXPECT_LE(n, 21);
    cm->SetPlayer(nullptr);  // the hero died
    EXPECT_EQ(Requests(50), 0);
}

TEST_F(EnemyBrainTest, WalksTowardItsPointAndSlowsNearIt) {
    Place(5, false);
    enemy.enemy()->GrantTargetPosition(enemy.go->transform().position() + eng::Vec3(0, 0, 0.5f), false);
    enemy.body->OnFreeControl();
    EXPECT_NEAR(enemy.enemy()->inputVelocity, 0.5f, 1e-4f);
    EXPECT_NEAR(glm::length(enemy.enemy()->inputDirection), 0.5f, 1e-4f);
    enemy.enemy()->GrantTargetPosition(enemy.go->transform().position() + eng::Vec3(0, 0, 4), false);
    enemy.body->OnFreeControl();
    EXPECT_NEAR(enemy.enemy()->inputDirection.z, 1.0f, 1e-4f);
    cm->SetPlayer(nullptr);
    enemy.body->OnFreeControl();
    enemy.body->OnFixedUpdate(1, false);
    EXPECT_FLOAT_EQ(enemy.body->targetHorizontalSpeed(), 0.0f);
}

TEST_F(EnemyBrainTest, ProjectilesAimAtTheHero) {
    Place(6, false);
    eng::GameObject* fp = world.CreateObject("FirePoint", &enemy.go->transform());
    fp->transform().SetLocalPosition({0, 1.4f, 0.5f});
    enemy.dd->weaponInfo = enemy.go->AddComponent<Kovalt::WeaponInfo>();
    enemy.dd->weaponInfo->firePoint = fp;
    const eng::Vec3 h = hero.go->transform().position();
    enemy.brain->weaponId = 5;
    enemy.brain->FireRocket();
    enemy.brain->weaponId = 4;
    enemy.brain->FireRocket();
    std::vector<KnifeController*> knives;
    std::vector<RocketController*> rockets;
    gm->gameObject()->GetComponentsInChildren(knives);
    gm->gameObject()->GetComponentsInChildren(rockets);
    ASSERT_EQ(knives.size(), 1u);
    ASSERT_EQ(rockets.size(), 1u);
    for (const eng::Vec3& aim : {knives[0]->targetPosition, rockets[0]->targetPosition}) {
        EXPECT_NEAR(aim.x, h.x, 1e-5f);
        EXPECT_NEAR(aim.z, h.z, 1e-5f);
    }
}

}  // namespace
