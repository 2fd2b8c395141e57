#pragma once
// A whole fight, headless, with real physics and animation: the game scene
// with an arena of the test's own choosing, and helpers that drive the hero
// through the same pointer input a finger gives.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/physics/Physics.h"
#include "engine/anim/Animator.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/World.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/platform/Input.h"
#include "engine/platform/Paths.h"
#include "engine/platform/Prefs.h"
#include "engine/platform/Random.h"
#include "engine/render/Particles.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UICanvas.h"
#include "game/Boot.h"
#include "game/Controller/Character.h"
#include "game/Controller/DamageDetector.h"
#include "game/Controller/TriggerDetector.h"
#include "game/Controller/EnemyController.h"
#include "game/Core/AttackManager.h"
#include "game/Manager/CharacterManager.h"
#include "game/Manager/GameplayManager.h"
#include "game/Utility/ObjectPool.h"

namespace fight {

constexpr float kFrame = 1.0f / 60.0f;

struct FightFixture : ::testing::Test {
    eng::World world;
    Kovalt::Content::ArenaOptions arena;

    void TearDown() override { eng::Physics::ResetCollisionMatrix(); }  // fighter bodies change the layer matrix

    void SetUp() override {
        eng::Prefs::Main().DeleteAll();
        eng::Random::InitState(7);
        Kovalt::Utility::ObjectPool::Clear();
        eng::Input::Reset();
        eng::Input::SetWindowSize(1080, 1920);  // canvas units are pixels
        world.AddSystem(std::make_unique<eng::EventSystem>());
        eng::PhysicsWorld::Of(world);
        eng::AnimatorSystem::Of(world);
        auto* audio = world.AddSystem(std::make_unique<eng::AudioSystem>(eng::AudioDeviceMode::Null));
        std::string err;
        ASSERT_TRUE(audio->clips().LoadDirectory(eng::ContentDir() + "/sounds", &err)) << err;
        world.AddSystem(std::make_unique<eng::ParticleSystem>());
        arena.decor = false;
        arena.camera = false;
        arena.defaultEnemies = false;
    }

    // Loads the game scene with `arena` and lets it start.
    void Start() {
        Kovalt::GameContent content;
        std::string err;
        ASSERT_TRUE(Kovalt::Boot::LoadContent(eng::ContentDir(), content, &err)) << err;
        Kovalt::GameSceneSettings settings;
        settings.ground = Kovalt::GameSceneSettings::Ground::Arena;
        settings.arenaOptions = arena;
        settings.screens = false;  // the fights alone: the arena's own joystick takes every touch
        Kovalt::Boot::RegisterScenes(world, content, settings);
        world.LoadSceneNow(Kovalt::Boot::kGameScene);
        Step();  // Start: the fighters step on stage
        ASSERT_NE(Hero(), nullptr);
    }

    Kovalt::Controller::Character* Hero() {
        auto* cm = Kovalt::Manager::CharacterManager::Instance();
        return cm ? cm->player() : nullptr;
    }
    std::vector<Kovalt::Controller::Character*> Enemies() {
        auto* cm = Kovalt::Manager::CharacterManager::Instance();
        std::vector<Kovalt::Controller::Character*> out;
        if (cm)
            for (const auto& e : cm->enemies())
                if (e) out.push_back(e.get());
        return out;
    }
    Kovalt::Manager::GameplayManager* Gameplay() { return Kovalt::Manager::GameplayManager::Instance(); }

    // Enemies that never ask for an attack.
    static void Pacify(Kovalt::Controller::Character* c) {
        if (auto* e = dynamic_cast<Kovalt::Controller::EnemyController*>(c->GetController())) e->_time = 1e9f;
    }

    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            eng::Input::BeginFrame();
            for (auto& p : pending_) eng::Input::PushPointer(p.type, p.pointerId, p.position);
            pending_.clear();
            world.Step(kFrame);
            if (afterFrame) afterFrame();
        }
    }
    // Called after every frame (a watcher of the run, as the app has).
    std::function<void()> afterFrame;
    void Run(float seconds) { Step(int(seconds / kFrame + 0.5f)); }

    // Finger input in canvas units (the window is the canvas here).
    void Pointer(eng::PointerEvent::Type t, eng::Vec2 p) { pending_.push_back({t, 0, p}); }
    // A tap: down, released the next frame.
    void Tap(eng::Vec2 at = kStick) {
        Pointer(eng::PointerEvent::Type::Down, at);
        Step();
        Pointer(eng::PointerEvent::Type::Up, at);
        Step();
    }
    // The on-screen object at `path` ("Canvas/Child"), or null when not shown.
    eng::GameObject* Find(const std::string& path) { return eng::UICanvas::FindObject(world, path); }
    // A tap at the centre of the named button.
    void Press(const std::string& name) {
        eng::GameObject* b = Find(name);
        ASSERT_NE(b, nullptr) << name << " is not on screen";
        Tap(b->GetComponent<eng::RectTransform>()->CanvasCenter());
    }
    // Holds the joystick pushed straight up the screen (ahead, +z) until
    // `done` or `seconds` pass; then lets go.
    template <class Done>
    bool RunAhead(float seconds, Done done, float reach = 110) {
        const eng::Vec2 ahead = kStick + eng::Vec2(0, -reach);  // canvas y grows down the screen
        Pointer(eng::PointerEvent::Type::Down, kStick);
        Step();
        bool reached = false;
        for (int i = 0; i < int(seconds * 60) && !(reached = done()); ++i) {
            Pointer(eng::PointerEvent::Type::Move, ahead);
            Step();
        }
        Pointer(eng::PointerEvent::Type::Up, ahead);
        Step();
        return reached;
    }
    // A flick: a touch held past the tap time, then a fast drag, then released.
    void Flick() {
        Pointer(eng::PointerEvent::Type::Down, kStick);
        Step();
        for (int i = 1; i <= 4; ++i) {
            Pointer(eng::PointerEvent::Type::Move, kStick + eng::Vec2(float(i), 0));
            Step();
        }
        Pointer(eng::PointerEvent::Type::Move, kStick + eng::Vec2(260, 0));
        Step();
        Pointer(eng::PointerEvent::Type::Up, kStick + eng::Vec2(260, 0));
        Step();
    }

    // The state an animator plays (the fade target while fading).
    static std::string StateName(eng::Animator* a) {
        if (!a || !a->controller()) return "";
        eng::AnimatorStateInfo info = a->IsInTransition() ? a->GetNextStateInfo() : a->GetCurrentStateInfo();
        int s = a->controller()->FindState(info.shortNameHash);
        return s >= 0 ? a->controller()->states[size_t(s)].name : "";
    }
    static std::string StateOf(Kovalt::Controller::Character* c) {
        return StateName(c->gameObject()->GetComponent<eng::Animator>());
    }
    static bool IsBlow(const std::string& state) {
        return state.find("_attack_") != std::string::npos || state.find("_combo_") != std::string::npos ||
               state == "DashStrike" || state == "boss_ground_slam";
    }

    template <class T>
    size_t CountComponents() {
        size_t n = 0;
        for (eng::Component* c : world.components())
            if (c && dynamic_cast<T*>(c)) ++n;
        return n;
    }

    static constexpr eng::Vec2 kStick{540, 1500};

private:
    std::vector<eng::PointerEvent> pending_;
};

}  // namespace fight
