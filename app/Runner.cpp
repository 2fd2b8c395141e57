#include "app/Runner.h"

#include <memory>

#include "app/ArenaBot.h"

#include <atomic>
#include <csignal>
#include <memory>
#include <cstdio>

#include "engine/core/World.h"
#include "engine/platform/Input.h"
#include "engine/platform/Paths.h"
#include "engine/platform/Prefs.h"
#include "engine/platform/Random.h"
#include "engine/platform/Window.h"
#include "engine/anim/Animator.h"
#include "engine/audio/AudioSystem.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/Particles.h"
#include "engine/render/Renderer.h"
#include "engine/ui/EventSystem.h"
#include "game/Boot.h"
#include "game/Services/AnalyticsSession.h"

namespace tv {

namespace {
std::atomic<bool> g_quit{false};
void OnSignal(int) { g_quit = true; }

constexpr float kHeadlessFrame = 1.0f / 60.0f;
constexpr double kFrameTarget = 1.0 / 60.0;
}  // namespace

int Run(const RunOptions& opt) {
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    eng::Random::InitState(opt.seed);

    std::string dataDir = opt.dataDir.empty() ? eng::DefaultDataDir() : opt.dataDir;
    std::string err;
    if (!eng::Prefs::Main().Open(dataDir, &err)) {
        std::fprintf(stderr, "tarnvale: %s\n", err.c_str());
        return 1;
    }

    // The shipped catalogues are checked before anything starts: a broken one
    // stops the game here with the file and the entry.
    Kovalt::GameContent content;
    if (!Kovalt::Boot::LoadContent(eng::ContentDir(), content, &err)) {
        std::fprintf(stderr, "tarnvale: %s\n", err.c_str());
        return 1;
    }
    Kovalt::Services::AnalyticsSession analytics(dataDir);

    // The window outlives the world, so the renderer releases its GL objects
    // while the context still exists.
    eng::Window window;
    eng::World world;
    const bool windowed = !opt.headless;
    if (windowed) {
        eng::WindowDesc desc;
        if (!window.Open(desc, &err)) {
            std::fprintf(stderr, "tarnvale: %s\n", err.c_str());
            return 1;
        }
        auto renderer = std::make_unique<eng::Renderer>(window);
        if (!renderer->Init(&err)) {
            std::fprintf(stderr, "tarnvale: %s\n", err.c_str());
            return 1;
        }
        world.AddSystem<eng::Renderer>(std::move(renderer));
    } else {
        world.AddSystem<eng::Renderer>(std::make_unique<eng::NullRenderer>());
    }
    // Engine services in frame order: UI input, physics, animation, sound, particles.
    world.AddSystem(std::make_unique<eng::EventSystem>());
    eng::PhysicsWorld::Of(world);
    eng::AnimatorSystem::Of(world);
    auto* audio = world.AddSystem(std::make_unique<eng::AudioSystem>(windowed ? eng::AudioDeviceMode::Sdl
                                                                              : eng::AudioDeviceMode::Null));
    if (!audio->clips().LoadDirectory(eng::ContentDir() + "/sounds", &err)) {
        std::fprintf(stderr, "tarnvale: %s\n", err.c_str());
        return 1;
    }
    world.AddSystem(std::make_unique<eng::ParticleSystem>());
    Kovalt::GameSceneSettings scene;
    if (opt.arena || opt.autoplayArena) scene.ground = Kovalt::GameSceneSettings::Ground::Arena;
    scene.arenaOptions.waves = true;  // play: waves of enemies once the first touch starts the fight
    scene.arenaOptions.floorSize = 60;
    Kovalt::Boot::RegisterScenes(world, content, scene);
    Kovalt::Boot::Start(world);

    std::unique_ptr<ArenaBot> bot;
    if (opt.autoplayArena) bot = std::make_unique<ArenaBot>(opt.seed);

    double simSeconds = 0;
    int frame = 0;
    double last = eng::PlatformSeconds();
    while (!g_quit) {
        float dt = kHeadlessFrame;
        eng::Input::BeginFrame();
        if (windowed) {
            if (!window.PumpEvents()) g_quit = true;
            double now = eng::PlatformSeconds();
            dt = opt.screenshot.empty() ? float(now - last) : kHeadlessFrame;
            last = now;
        }
        if (bot) bot->Drive(world, dt);
        world.Step(dt);
        simSeconds += dt;
        ++frame;
        if (windowed) {
            if (!opt.screenshot.empty() && frame >= opt.frames) {
                std::vector<uint8_t> px;
                int w = 0, h = 0;
                if (!window.ReadPixels(px, w, h) || !eng::WritePng(opt.screenshot, px, w, h, &err)) {
                    std::fprintf(stderr, "tarnvale: screenshot failed: %s\n", err.c_str());
                    return 1;
                }
                break;
            }
            window.SwapBuffers();
            // Hold 60 frames per second when vsync does not (or runs faster).
            double spent = eng::PlatformSeconds() - last;
            if (spent < kFrameTarget) eng::PlatformSleep(kFrameTarget - spent);
        }
        if (opt.maxSeconds > 0 && simSeconds + 1e-9 >= opt.maxSeconds) break;
    }
    return 0;
}

}  // namespace tv
