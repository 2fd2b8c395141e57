#pragma once
// The benchmarks' fight: the hero against N enemies on rings around him,
// mostly melee, a few throwers and rocketeers, in the game's own scene with
// real physics, animation, hits, effects and sound. Nobody dies (health is
// topped up) and the hero taps every 0.6 s through the joystick, so a long
// run measures the same work as a short one. bench_fight runs it headless,
// bench_window in a window with the real renderer.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include "engine/anim/Animator.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/World.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/platform/Input.h"
#include "engine/platform/Paths.h"
#include "engine/platform/Random.h"
#include "engine/render/Particles.h"
#include "engine/ui/EventSystem.h"
#include "game/Boot.h"
#include "game/Controller/Character.h"
#include "game/Controller/DamageDetector.h"
#include "game/Manager/CharacterManager.h"
#include "game/Utility/ObjectPool.h"

namespace bench {

class FightArena {
public:
    // Adds the engine's systems to `world` (after any renderer the caller
    // added), loads the content and the arena and starts the fight; false
    // with a message on stderr when something is missing.
    // `windowed`: sound through the device, synthesised beside the start as
    // the game does, and the fight camera's view.
    bool Start(eng::World& world, int enemies, bool windowed) {
        world_ = &world;
        eng::Random::InitState(1);
        eng::Input::Reset();
        Kovalt::Utility::ObjectPool::Clear();
        world.AddSystem(std::make_unique<eng::EventSystem>());
        eng::PhysicsWorld::Of(world);
        eng::AnimatorSystem::Of(world);
        auto* audio = world.AddSystem(
            std::make_unique<eng::AudioSystem>(windowed ? eng::AudioDeviceMode::Sdl : eng::AudioDeviceMode::Null));
        audio->clips().SetBackgroundSynthesis(windowed);
        std::string err;
        if (!audio->clips().LoadDirectory(eng::ContentDir() + "/sounds", &err)) return Fail(err);
        world.AddSystem(std::make_unique<eng::ParticleSystem>());

        Kovalt::GameSceneSettings settings;
        settings.ground = Kovalt::GameSceneSettings::Ground::Arena;
        auto& arena = settings.arenaOptions;
        arena.heroPosition = eng::Vec3(0);
        arena.decor = false;
        arena.camera = windowed;
        arena.floorSize = std::max(80.0f, 2 * (4.0f + 2.5f * float(enemies / 12) + 8));  // every ring on the floor
        const char* kinds[] = {"brawler", "swordsman", "brawler", "knife_thrower", "brawler", "rocketeer"};
        for (int i = 0; i < enemies; ++i) {
            int ring = i / 12;
            float a = float(i % 12) / 12.0f * 6.2831853f + float(ring) * 0.26f;
            float r = 4.0f + 2.5f * float(ring);
            arena.enemies.push_back({kinds[i % 6], eng::Vec3(r * std::cos(a), 0, r * std::sin(a))});
        }
        arena.defaultEnemies = false;
        if (!Kovalt::Boot::LoadContent(eng::ContentDir(), content_, &err)) return Fail(err);
        Kovalt::Boot::RegisterScenes(world, content_, settings);
        world.LoadSceneNow(Kovalt::Boot::kGameScene);
        world.Step(1 / 60.0f);

        cm_ = Kovalt::Manager::CharacterManager::Instance();
        hero_ = cm_ ? cm_->player() : nullptr;
        if (!hero_) return Fail("the hero did not spawn");
        TopUp();

        // The first touch, clear of the menu's buttons, starts the fight.
        eng::Input::BeginFrame();
        eng::Input::PushPointer(eng::PointerEvent::Type::Down, 0, Touch(0.5f, 1100 / 1920.0f));
        world.Step(1 / 60.0f);
        eng::Input::BeginFrame();
        eng::Input::PushPointer(eng::PointerEvent::Type::Up, 0, Touch(0.5f, 1100 / 1920.0f));
        world.Step(1 / 60.0f);
        return true;
    }

    // One frame of 1/60 s: the hero taps every 0.6 s through the joystick,
    // as a finger would.
    void Step() {
        eng::Input::BeginFrame();
        const eng::Vec2 stick = Touch(0.5f, 1500 / 1920.0f);
        const int phase = int(frame_ % 36);
        if (phase == 0) eng::Input::PushPointer(eng::PointerEvent::Type::Down, 0, stick);
        if (phase == 1) eng::Input::PushPointer(eng::PointerEvent::Type::Up, 0, stick);
        world_->Step(1 / 60.0f);
        ++frame_;
    }

    // A fight that never ends: nobody dies.
    void TopUp() {
        for (const auto& e : cm_->enemies())
            if (auto* c = e.get()) c->damageDetector()->health = c->damageDetector()->maxHealth = 1 << 30;
        hero_->damageDetector()->health = hero_->damageDetector()->maxHealth = 1 << 30;
    }

    Kovalt::Manager::CharacterManager* characters() const { return cm_; }

private:
    // A point of the window, as fractions of its width and height.
    static eng::Vec2 Touch(float x, float y) { return eng::Input::WindowSize() * eng::Vec2(x, y); }

    static bool Fail(const std::string& why) {
        std::fprintf(stderr, "bench: %s\n", why.c_str());
        return false;
    }

    eng::World* world_ = nullptr;
    Kovalt::GameContent content_;
    Kovalt::Manager::CharacterManager* cm_ = nullptr;
    Kovalt::Controller::Character* hero_ = nullptr;
    long frame_ = 0;
};

}  // namespace bench
