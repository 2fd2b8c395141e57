// The fight in a window: the game's 30-enemy arena (bench/FightArena.h) with
// the real renderer and sound device, uncapped (no vsync, no hold), at the
// window's own 540x960. Prints the median and worst frame in wall time (the
// software GL driver rasterises on its own threads, so thread CPU time would
// miss it), the triangles and draw calls of a frame, and the process's peak
// resident memory. `--bare` opens the same window with nothing in it but a
// clear and a swap per frame: what SDL and the GL driver take by themselves,
// the floor the game's memory is measured against.
//
//     build/bench_window --enemies 30 --frames 300
//     window enemies=30 frame_ms_median=21.4 frame_ms_worst=40.1 triangles=141000 shadow_triangles=...
//     build/bench_window --bare
//     window bare peak_rss_mb=77.0
#include <malloc.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/FightArena.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/platform/Input.h"
#include "engine/platform/Prefs.h"
#include "engine/platform/Window.h"
#include "engine/render/Renderer.h"

namespace {

int Usage() {
    std::fprintf(stderr, "usage: bench_window [--bare] [--enemies N] [--frames F] [--warmup W] [--screenshot FILE]\n");
    return 2;
}

bool ParseInt(const char* s, int& out) {
    char* end = nullptr;
    long v = std::strtol(s, &end, 10);
    if (!end || *end || v <= 0 || v > 100000) return false;
    out = int(v);
    return true;
}

double PeakRssMegabytes() {
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return double(ru.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

// Resident and heap memory now, for TV_MEM_STAGES=1 (where the memory goes).
void Stage(const char* what) {
    if (!std::getenv("TV_MEM_STAGES")) return;
    FILE* f = std::fopen("/proc/self/status", "r");
    char line[256];
    long rss = 0;
    while (f && std::fgets(line, sizeof line, f))
        if (!std::strncmp(line, "VmRSS:", 6)) rss = std::atol(line + 6);
    if (f) std::fclose(f);
    struct mallinfo2 mi = mallinfo2();
    std::fprintf(stderr, "stage %-16s rss %6.1f MB, heap in use %6.1f MB (of it mmapped %5.1f), free in the heap %5.1f MB\n",
                 what, double(rss) / 1024, double(mi.uordblks + mi.hblkhd) / 1048576.0, double(mi.hblkhd) / 1048576.0,
                 double(mi.fordblks) / 1048576.0);
}

double NowMs() {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

template <class T>
T Median(std::vector<T> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    bool bare = false;
    std::string screenshot;  // a PNG of the last frame, to look at what was measured
    int enemies = 30, frames = 300, warmup = 120;
    for (int i = 1; i < argc; ++i) {
        int* target = nullptr;
        if (!std::strcmp(argv[i], "--bare")) {
            bare = true;
            continue;
        }
        if (!std::strcmp(argv[i], "--screenshot") && i + 1 < argc) {
            screenshot = argv[++i];
            continue;
        }
        if (!std::strcmp(argv[i], "--enemies")) target = &enemies;
        else if (!std::strcmp(argv[i], "--frames")) target = &frames;
        else if (!std::strcmp(argv[i], "--warmup")) target = &warmup;
        else return Usage();
        if (i + 1 >= argc || !ParseInt(argv[++i], *target)) return Usage();
    }

    eng::Log::SetLevel(eng::Log::Level::Error);
    eng::Prefs::Main().Open("");
    eng::Window window;
    eng::WindowDesc desc;
    desc.vsync = false;
    std::string err;
    if (!window.Open(desc, &err)) {
        std::fprintf(stderr, "bench_window: %s\n", err.c_str());
        return 1;
    }

    Stage("window");
    if (bare) {
        for (int i = 0; i < warmup + frames; ++i) {
            window.PumpEvents();
            window.Clear(0.2f, 0.3f, 0.4f);
            window.SwapBuffers();
        }
        std::printf("window bare peak_rss_mb=%.1f\n", PeakRssMegabytes());
        return 0;
    }

    // The renderer goes before the world, while the context still exists.
    {
        eng::World world;
        auto renderer = std::make_unique<eng::Renderer>(window);
        if (!renderer->Init(&err)) {
            std::fprintf(stderr, "bench_window: %s\n", err.c_str());
            return 1;
        }
        Stage("renderer");
        const eng::Renderer* r = world.AddSystem<eng::Renderer>(std::move(renderer));
        eng::Input::SetWindowSize(window.width(), window.height());
        bench::FightArena fight;
        if (!fight.Start(world, enemies, /*windowed=*/true)) return 1;
        Stage("fight loaded");
        std::vector<double> ms;
        std::vector<int> tris, shadowTris, calls;
        ms.reserve(size_t(frames));
        for (int i = 0; i < warmup + frames; ++i) {
            const double t0 = NowMs();
            window.PumpEvents();
            fight.Step();
            if (i + 1 == warmup + frames && !screenshot.empty()) {
                std::vector<uint8_t> px;
                int w = 0, h = 0;
                if (!window.ReadPixels(px, w, h) || !eng::WritePng(screenshot, px, w, h, &err)) {
                    std::fprintf(stderr, "bench_window: screenshot failed: %s\n", err.c_str());
                    return 1;
                }
            }
            window.SwapBuffers();
            if (i == 0) Stage("first frame");
            if (i + 1 == warmup) Stage("warmed up");
            if (i < warmup) continue;
            ms.push_back(NowMs() - t0);
            tris.push_back(r->stats().triangles);
            shadowTris.push_back(r->stats().shadowTriangles);
            calls.push_back(r->stats().drawCalls);
        }
        Stage("measured");
        std::printf("window enemies=%d frame_ms_median=%.2f frame_ms_worst=%.2f triangles=%d shadow_triangles=%d "
                    "draw_calls=%d peak_rss_mb=%.1f\n",
                    enemies, Median(ms), *std::max_element(ms.begin(), ms.end()), Median(tris), Median(shadowTris),
                    Median(calls), PeakRssMegabytes());
    }
    return 0;
}
