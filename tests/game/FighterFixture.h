/*
 * Builds a small world in which fighters can be stepped through frames or have hits booked on them
 * by hand. SetUp has to run first, since MakeFighter falls back on the controller built there and
 * reports a hero to the character manager. A typical test makes two fighters, arms an attack for
 * one, books its limb in the other's volume and then steps the world. The pointers held here and
 * in each Fighter are borrowed: the world creates the objects, so nothing here deletes them.
 */
#pragma once
// Shared set-up of the fighter tests: a floor, the scene managers, and
// fighters built in code (capsule mover, brain, animation bridge on a tiny
// controller, state data, damage detector, limb volumes).
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "GameFixture.h"
#include "engine/anim/Animator.h"
#include "engine/core/Layers.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/platform/Random.h"
#include "engine/ui/EventSystem.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/SkinnedBody.h"
#include "game/Controller/Character.h"
#include "game/Controller/CharacterAnimator.h"
#include "game/Controller/CharacterStateData.h"
#include "game/Controller/DamageDetector.h"
#include "game/Controller/TriggerDetector.h"
#include "game/Controller/EnemyController.h"
#include "game/Controller/PlayerController.h"
#include "game/Controller/PlayerInput.h"
#include "game/Core/AttackManager.h"
#include "game/Core/HealthBarView.h"
#include "game/Core/ParamValues.h"
#include "game/Manager/CharacterManager.h"
#include "game/Manager/EffectManager.h"
#include "game/Manager/GameplayManager.h"
#include "game/StateMachine/States.h"
#include "game/Core/GameLayers.h"

namespace testgame {

using namespace Kovalt;
using namespace Kovalt::Controller;
using namespace Kovalt::StateMachine;
using Kovalt::Manager::CharacterManager;
using Kovalt::Manager::EffectManager;
using Kovalt::Manager::GameplayManager;

// Keeps the last pair of values and the number of updates. The amounts start at -1, so an update
// to 0 can be told from no update at all.
struct RecordingBar : eng::Component, Kovalt::HealthBarView {
    float amount = -1, shieldAmount = -1;
    int calls = 0;
    void UpdateHealthBar(float a, float s) override {
        amount = a;
        shieldAmount = s;
        ++calls;
    }
};

// One fighter and its parts.
struct Fighter {
    eng::GameObject* go = nullptr;
    Character* body = nullptr;
    // Spelled in full because the using-directives above make both the namespace and the class
    // visible as plain Controller, which would be ambiguous.
    Kovalt::Controller::Controller* brain = nullptr;
    DamageDetector* dd = nullptr;
    CharacterStateData* data = nullptr;
    eng::Animator* anim = nullptr;
    eng::GameObject* hand = nullptr;  // RightHand: striking limb and limb volume
    eng::GameObject* foot = nullptr;  // RightFoot
    TriggerDetector* handVolume = nullptr;
    TriggerDetector* footVolume = nullptr;
    eng::MeshRenderer* mesh = nullptr;
    // Both casts give null for the other kind of brain, so a test can use them to ask which kind
    // it has.
    EnemyController* enemy() const { return dynamic_cast<EnemyController*>(brain); }
    PlayerController* hero() const { return dynamic_cast<PlayerController*>(brain); }
};

struct FighterFixture : GameFixture {
    GameplayManager* gm = nullptr;
    CharacterManager* cm = nullptr;
    Kovalt::AttackManager* am = nullptr;
    EffectManager* em = nullptr;
    Kovalt::Manager::DataManager* dm = nullptr;
    PlayerInput* input = nullptr;
    TouchJoystick* joystick = nullptr;
    eng::ClipLibrary clips;
    std::shared_ptr<const eng::AnimatorController> controller;

    void TearDown() override {
        eng::Physics::ResetCollisionMatrix();  // fighter bodies change the layer matrix
        GameFixture::TearDown();
    }

    void SetUp() override {
        GameFixture::SetUp();
        // A fixed seed, so that random choices repeat from run to run and do not depend on the
        // tests that ran before.
        eng::Random::InitState(7);
        eng::Physics::ResetCollisionMatrix();
        eng::PhysicsWorld::Of(world);
        world.AddSystem(std::make_unique<eng::EventSystem>());
        eng::GameObject* floor = world.CreateObject("floor");
        // The box is 1 high and centred at y = -0.5, so its top lies at y = 0, where a fighter
        // placed at height 0 has its feet.
        floor->transform().SetPosition({0, -0.5f, 0});
        floor->AddComponent<eng::BoxCollider>()->size = {80, 1, 80};
        floor->SetLayer(Kovalt::GameLayers::kGround);
        dm = MakeDataManager();
        // Fields such as loadContent and dynamicJoystick are set in the same batch that adds their
        // components, so they are in place when the batch ends.
        world.Batch([&] {
            em = world.CreateObject("EffectManager")->AddComponent<EffectManager>();
            em->loadContent = false;
            gm = world.CreateObject("GameplayManager")->AddComponent<GameplayManager>();
            cm = world.CreateObject("CharacterManager")->AddComponent<CharacterManager>();
            am = world.CreateObject("AttackManager")->AddComponent<Kovalt::AttackManager>();
            eng::GameObject* ui = world.CreateObject("Joystick");
            joystick = ui->AddComponent<TouchJoystick>();
            eng::GameObject* inputGo = world.CreateObject("PlayerInput");
            input = inputGo->AddComponent<PlayerInput>();
            input->dynamicJoystick = joystick;
            input->keyboard = false;
        });
        std::string err;
        // The clip has to be in the library before MakeController runs, because every state built
        // there names t_hold.
        clips.Add(eng::AnimationClip::FromJson(
            {{"name", "t_hold"}, {"length", 1.0}, {"loop", true}, {"tracks", {{"Hips", {{"position", {{0, 0, 0, 0}}}}}}}},
            "t.json", err));
        controller = MakeController(nlohmann::json::array());
        Step();
    }

    // A controller with the fighter parameters and the states named in `extra`
    // (each {"name", "behaviours"}), plus "Idle" (default) and "Dodge".
    std::shared_ptr<const eng::AnimatorController> MakeController(const nlohmann::json& extra) {
        using nlohmann::json;
        // The bool, int and float parameters are declared apart, since each name must carry its
        // own type.
        json params = json::array();
        for (const char* b : {"Attack", "DashAttack", "IsGrounded"}) params.push_back({{"name", b}, {"type", "bool"}});
        for (const char* i : {"AttackIndex", "Weapon_int"}) params.push_back({{"name", i}, {"type", "int"}});
        for (const char* f : {"HorizontalSpeed", "VerticalSpeed", "Hor", "Ver", "Target", "Weapon_float"})
            params.push_back({{"name", f}, {"type", "float"}});
        json states = json::array({{{"name", "Idle"}, {"clip", "t_hold"}}, {{"name", "Dodge"}, {"clip", "t_hold"}}});
        // Every reaction gets a state of its own name, all on the same looping clip, so tests need
        // no real animation content.
        for (const char* r : Kovalt::ParamValues::ReactionNames) states.push_back({{"name", r}, {"clip", "t_hold"}});
        for (const auto& s : extra) {
            // Works on a copy, because the caller's entry is const. A "clip" given in `extra` is
            // replaced: whatever the entry holds, it ends up on t_hold, the clip known to be in
            // the library.
            json st = s;
            st["clip"] = "t_hold";
            states.push_back(st);
        }
        json c = {{"name", "t"}, {"parameters", params}, {"defaultState", "Idle"}, {"states", states}};
        std::string err;
        auto ctrl = eng::AnimatorController::FromJson(c, "t_ctrl.json", clips, err);
        // EXPECT and not ASSERT: gtest's ASSERT macros return without a value, which a function
        // with a result cannot do. On failure the caller receives null.
        EXPECT_TRUE(ctrl) << err;
        return ctrl;
    }

    // Only steps the world and begins no input frame, unlike the UI fixture's Step. Step(0.02f,
    // 50) runs one second of game time.
    void Step(float dt = 0.02f, int n = 1) {
        for (int i = 0; i < n; ++i) world.Step(dt);
    }

    // Creates the whole fighter in one batch, so that no component is left to run beside a
    // half-built body. A null `ctrl` means the fixture's own controller.
    Fighter MakeFighter(const std::string& name, eng::Vec3 pos, bool hero, int team = -1,
                        std::shared_ptr<const eng::AnimatorController> ctrl = nullptr) {
        Fighter f;
        world.Batch([&] {
            f.go = world.CreateObject(name);
            f.go->transform().SetPosition(pos);
            auto* cc = f.go->AddComponent<eng::CharacterController>();
            // Centre 1 and height 2 make the capsule reach from y = 0 to y = 2 above the object's
            // origin, so `pos` is where the feet stand.
            cc->center = {0, 1, 0};
            cc->radius = 0.4f;
            cc->height = 2;
            eng::GameObject* hips = world.CreateObject("Hips", &f.go->transform());
            hips->transform().SetLocalPosition({0, 1, 0});
            f.mesh = hips->AddComponent<eng::MeshRenderer>(eng::PrimitiveType::Box, eng::Material::Lit({1, 1, 1, 1}));
            f.hand = world.CreateObject("RightHand", &hips->transform());
            // The hand hangs from the hips, the foot from the root. As built, the hand is
            // therefore at (0.3, 1.3, 0.3) from the fighter's origin: the hips' height of 1 is
            // added to its own offset.
            f.hand->transform().SetLocalPosition({0.3f, 0.3f, 0.3f});
            f.hand->AddComponent<eng::SphereCollider>()->radius = 0.15f;
            f.handVolume = f.hand->AddComponent<TriggerDetector>();
            f.foot = world.CreateObject("RightFoot", &f.go->transform());
            f.foot->transform().SetLocalPosition({0.2f, 0.1f, 0});
            f.foot->AddComponent<eng::SphereCollider>()->radius = 0.15f;
            f.footVolume = f.foot->AddComponent<TriggerDetector>();
            f.go->AddComponent<eng::SkinnedBody>();
            if (hero)
                f.brain = f.go->AddComponent<PlayerController>();
            else
                f.brain = f.go->AddComponent<EnemyController>();
            f.anim = f.go->AddComponent<eng::Animator>(ctrl ? ctrl : controller);
            f.go->AddComponent<CharacterAnimator>();
            f.data = f.go->AddComponent<CharacterStateData>();
            f.dd = f.go->AddComponent<DamageDetector>();
            // A negative `team` picks the side by kind, 0 for a hero and 1 for an enemy. Passing 0
            // with `hero` false gives an enemy on the hero's team.
            f.dd->TeamID = team >= 0 ? team : (hero ? 0 : 1);
            // Attacks name their limbs by enum, and this map leads from the name to the object.
            // Just these two parts are filled in, so an attack used with this fighter should name
            // one of them, as Punch does.
            f.dd->BodyPartsRef[AttackPartEnum::RightHand] = f.hand;
            f.dd->BodyPartsRef[AttackPartEnum::RightFoot] = f.foot;
            f.body = f.go->AddComponent<Character>();
        });
        // Done after the batch, when the body is complete. With several heroes, the last one made
        // is the last one set as player.
        if (hero) cm->SetPlayer(f.body);
        return f;
    }

    // Books `attackerLimb` inside `defender`'s hand volume, as a trigger contact would.
    static void Touch(Fighter& defender, eng::GameObject* attackerLimb) {
        // Calls the handler directly, so the fighters need not stand near each other. The limb
        // needs a collider, as `hand` and `foot` have, and no matching exit is booked.
        defender.handVolume->OnTriggerEnter(attackerLimb->GetComponent<eng::Collider>());
    }

    // A live, armed record of `attacker` from `action`, registered with the manager.
    AttackInfo* Arm(Fighter& attacker, const AttackState& action) {
        // The record is reset before it is listed and registered, so nothing left in it from an
        // earlier use is seen. It is handed the address of `action`, not a copy, so keep the
        // attack alive while the record is in use.
        AttackInfo* rec = am->GetAttackInfoObject();
        rec->ResetInfo(&action, attacker.body);
        am->CurrentAttacksMutable().push_back(rec);
        rec->Register(&action);
        return rec;
    }

    // Returns a fresh attack on each call, so a test can change its own without touching
    // another's. The striking part is the right hand, which MakeFighter maps to `hand`.
    static std::shared_ptr<AttackState> Punch(int maxHit = 1, ReactionDirection dir = ReactionDirection::Front) {
        auto a = std::make_shared<AttackState>();
        a->maxHit = maxHit;
        a->mustCollide = true;
        a->dir = dir;
        a->attackParts = {AttackPartEnum::RightHand};
        return a;
    }

    // Fills both hashes, since a state can be matched by full path or by short name: "Dodge" gives
    // the hashes of "Base Layer.Dodge" and "Dodge".
    static eng::AnimatorStateInfo InfoAt(const char* state, float t) {
        eng::AnimatorStateInfo i;
        i.fullPathHash = eng::StringToHash(std::string("Base Layer.") + state);
        i.shortNameHash = eng::StringToHash(state);
        i.normalizedTime = t;
        return i;
    }
};

}  // namespace testgame
