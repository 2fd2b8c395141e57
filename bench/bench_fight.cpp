// A fight of the hero against N enemies, headless, with real physics,
// animation, hits and effects. Prints the simulation time and the heap
// allocations per 1/60 s frame, both measured after a warm-up:
//
//     build/bench_fight --enemies 30 --frames 600
//     enemies=30 ms_per_frame=0.41 allocs_per_frame=0
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bench/AllocCounter.h"
#include "engine/anim/Animator.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/platform/Input.h"
#include "engine/platform/Paths.h"
#include "engine/platform/Prefs.h"
#include "engine/platform/Random.h"
#include "engine/render/Particles.h"
#include "engine/ui/EventSystem.h"
#include "game/Boot.h"
#include "game/Controller/Character.h"
#include "game/Controller/DamageDetector.h"
#include "game/Manager/CharacterManager.h"

namespace {

int Usage() {
    std::fprintf(stderr, "usage: bench_fight [--enemies N] [--frames F] [--warmup W]\n");
    return 2;
}

bool ParseInt(const char* s, int& out) {
    char* end = nullptr;
    long v = std::strtol(s, &end, 10);
    if (!end || *end || v < 0 || v > 100000) return false;
    out = int(v);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    int enemies = 30, frames = 600, warmup = 300;
    for (int i = 1; i < argc; ++i) {
        int* target = nullptr;
        if (!std::strcmp(argv[i], "--enemies")) target = &enemies;
        else if (!std::strcmp(argv[i], "--frames")) target = &frames;
        else if (!std::strcmp(argv[i], "--warmup")) target = &warmup;
        else return Usage();
        if (i + 1 >= argc || !ParseInt(argv[++i], *target)) return Usage();
    }
    if (frames == 0) return Usage();

    eng::Log::SetLevel(eng::Log::Level::Error);
    eng::Prefs::Main().Open("");
    eng::Random::InitState(1);
    eng::Input::SetWindowSize(1080, 1920);

    eng::World world;
    world.AddSystem(std::make_unique<eng::EventSystem>());
    eng::PhysicsWorld::Of(world);
    eng::AnimatorSystem::Of(world);
    auto* audio = world.AddSystem(std::make_unique<eng::AudioSystem>(eng::AudioDeviceMode::Null));
    std::string err;
    if (!audio->clips().LoadDirectory(eng::ContentDir() + "/sounds", &err)) {
        std::fprintf(stderr, "bench_fight: %s\n", err.c_str());
        return 1;
    }
    world.AddSystem(std::make_unique<eng::ParticleSystem>());

    // Enemies on rings around the hero, mostly melee, a few throwers.
    Kovalt::GameSceneSettings settings;
    settings.ground = Kovalt::GameSceneSettings::Ground::Arena;
    auto& arena = settings.arenaOptions;
    arena.heroPosition = eng::Vec3(0);
    arena.decor = false;
    arena.camera = false;
    arena.floorSize = 80;
    const char* kinds[] = {"brawler", "swordsman", "brawler", "knife_thrower", "brawler", "rocketeer"};
    for (int i = 0; i < enemies; ++i) {
        int ring = i / 12;
        float a = float(i % 12) / 12.0f * 6.2831853f + float(ring) * 0.26f;
        float r = 4.0f + 2.5f * float(ring);
        arena.enemies.push_back({kinds[i % 6], eng::Vec3(r * std::cos(a), 0, r * std::sin(a))});
    }
    arena.defaultEnemies = false;
    Kovalt::GameContent content;
    if (!Kovalt::Boot::LoadContent(eng::ContentDir(), content, &err)) {
        std::fprintf(stderr, "bench_fight: %s\n", err.c_str());
        return 1;
    }
    Kovalt::Boot::RegisterScenes(world, content, settings);
    world.LoadSceneNow(Kovalt::Boot::kGameScene);
    world.Step(1 / 60.0f);

    auto* cm = Kovalt::Manager::CharacterManager::Instance();
    Kovalt::Controller::Character* hero = cm ? cm->player() : nullptr;
    if (!hero) {
        std::fprintf(stderr, "bench_fight: the hero did not spawn\n");
        return 1;
    }
    // A fight that never ends: nobody dies.
    hero->damageDetector()->health = hero->damageDetector()->maxHealth = 1 << 30;
    for (const auto& e : cm->enemies()) e->damageDetector()->health = e->damageDetector()->maxHealth = 1 << 30;

    // The first touch, clear of the menu's buttons, starts the fight.
    eng::Input::BeginFrame();
    eng::Input::PushPointer(eng::PointerEvent::Type::Down, 0, eng::Vec2(540, 1100));
    world.Step(1 / 60.0f);
    eng::Input::BeginFrame();
    eng::Input::PushPointer(eng::PointerEvent::Type::Up, 0, eng::Vec2(540, 1100));
    world.Step(1 / 60.0f);
    // The hero taps every 0.6 s through the joystick, as a finger would.
    const eng::Vec2 stick(540, 1500);
    long frame = 0;
    auto stepFrame = [&] {
        eng::Input::BeginFrame();
        int phase = int(frame % 36);
        if (phase == 0) eng::Input::PushPointer(eng::PointerEvent::Type::Down, 0, stick);
        if (phase == 1) eng::Input::PushPointer(eng::PointerEvent::Type::Up, 0, stick);
        world.Step(1 / 60.0f);
        ++frame;
    };
    for (int i = 0; i < warmup; ++i) stepFrame();

    bench::Trace(2000);
    const long long allocBefore = bench::Allocations();
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < frames; ++i) stepFrame();
    auto t1 = std::chrono::steady_clock::now();
    const long long allocs = bench::Allocations() - allocBefore;
    bench::Trace(0);
    double ms = std::chrono::duration<double, std::milli>(t1 - t0).count() / frames;
    auto* physics = eng::PhysicsWorld::Of(world);
    std::printf("enemies=%d ms_per_frame=%.3f allocs_per_frame=%.2f fighters=%zu colliders=%zu pairs=%zu manifolds=%zu "
                "trigger_pairs=%zu\n",
                enemies, ms, double(allocs) / frames, cm->enemies().size() + 1, physics->ColliderCount(),
                physics->BroadphasePairCount(), physics->ManifoldCount(), physics->TriggerPairCount());
    return 0;
}
