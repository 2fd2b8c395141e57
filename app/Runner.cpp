#include "app/Runner.h"

#include <atomic>
#include <csignal>
#include <cstdio>

#include "engine/core/World.h"
#include "engine/platform/Input.h"
#include "engine/platform/Paths.h"
#include "engine/platform/Prefs.h"
#include "engine/platform/Random.h"
#include "engine/platform/Window.h"
#include "engine/ui/EventSystem.h"
#include "game/Boot.h"
#include "game/Services/AnalyticsSession.h"

namespace tv {

namespace {
std::atomic<bool> g_quit{false};
void OnSignal(int) { g_quit = true; }

constexpr float kHeadlessFrame = 1.0f / 60.0f;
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

    eng::World world;
    world.AddSystem(std::make_unique<eng::EventSystem>());
    Kovalt::Boot::RegisterScenes(world, content);
    eng::Window window;
    const bool windowed = !opt.headless;
    if (windowed) {
        eng::WindowDesc desc;
        if (!window.Open(desc, &err)) {
            std::fprintf(stderr, "tarnvale: %s\n", err.c_str());
            return 1;
        }
    }

    Kovalt::Boot::Start(world);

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
        world.Step(dt);
        simSeconds += dt;
        ++frame;
        if (windowed) {
            window.Clear(0.36f, 0.55f, 0.78f);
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
        }
        if (opt.maxSeconds > 0 && simSeconds + 1e-9 >= opt.maxSeconds) break;
    }
    return 0;
}

}  // namespace tv
