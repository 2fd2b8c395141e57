// Fights of the hero against N enemies, headless, with real physics,
// animation, hits, effects and sound mixing, one fresh arena per count, all
// in one run so their costs compare. Nobody dies (health is topped up) and
// the hero taps every 0.6 s through the joystick, so a long run measures the
// same work as a short one. Per count it prints the median cost of a frame
// over blocks of 60 frames in CPU time of the game thread (a busy machine's
// waits for a core fall outside it), the
// heap allocations per frame (malloc, calloc, realloc and new: none expected)
// and what the world holds; then each count's cost against the first:
//
//     build/bench_fight --enemies 30,100,200 --frames 600
//     enemies=30 ms_per_frame=0.190 allocs_per_frame=0.00 fighters=31 colliders=655 pairs=86 ...
//     ratio 100/30=3.41
#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
// Without valgrind's headers the counting requests do nothing.
#define CALLGRIND_START_INSTRUMENTATION
#define CALLGRIND_STOP_INSTRUMENTATION
#define CALLGRIND_ZERO_STATS
#define CALLGRIND_DUMP_STATS_AT(x)
#endif

#include "bench/AllocCounter.h"
#include "bench/FightArena.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/platform/Prefs.h"
#include "game/Controller/Projectiles.h"
#include "game/Utility/ObjectPool.h"

namespace {

int Usage() {
    std::fprintf(stderr, "usage: bench_fight [--enemies N[,N...]] [--frames F] [--warmup W]\n");
    return 2;
}

bool ParseInt(const char* s, int& out) {
    char* end = nullptr;
    long v = std::strtol(s, &end, 10);
    if (!end || *end || v < 0 || v > 100000) return false;
    out = int(v);
    return true;
}

// CPU time of this thread: what the frames cost, without the time a busy
// machine keeps the benchmark waiting for a core.
double ThreadMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) * 1e-6;
}

struct Result {
    int enemies = 0;
    double ms = 0, allocs = 0;
    size_t fighters = 0, colliders = 0, pairs = 0, manifolds = 0, triggerPairs = 0;
    size_t knivesReady = 0;  // knives still waiting in the pool at the end
};

bool RunFight(int enemies, int frames, int warmup, Result& out) {
    eng::World world;
    bench::FightArena fight;
    if (!fight.Start(world, enemies, /*windowed=*/false)) return false;
    for (int i = 0; i < warmup; ++i) fight.Step();

    constexpr int kBlock = 60;
    std::vector<double> blocks;
    blocks.reserve(size_t(frames / kBlock + 1));
    bench::Trace(200);
    const long long allocBefore = bench::Allocations();
    // Under callgrind (make bench-count, started with instrumentation off)
    // only the measured frames are counted, and each count gets its own dump.
    CALLGRIND_ZERO_STATS;
    CALLGRIND_START_INSTRUMENTATION;
    for (int done = 0; done < frames;) {
        const int n = std::min(kBlock, frames - done);
        const double t0 = ThreadMs();
        for (int i = 0; i < n; ++i) fight.Step();
        blocks.push_back((ThreadMs() - t0) / n);
        done += n;
    }
    CALLGRIND_STOP_INSTRUMENTATION;
    {
        char label[32];
        std::snprintf(label, sizeof label, "enemies=%d", enemies);
        CALLGRIND_DUMP_STATS_AT(label);
        (void)label;
    }
    const long long allocs = bench::Allocations() - allocBefore;
    bench::Trace(0);
    std::sort(blocks.begin(), blocks.end());

    auto* physics = eng::PhysicsWorld::Of(world);
    out.enemies = enemies;
    out.ms = blocks[blocks.size() / 2];
    out.allocs = double(allocs) / frames;
    out.fighters = fight.characters()->enemies().size() + 1;
    out.colliders = physics->ColliderCount();
    out.pairs = physics->BroadphasePairCount();
    out.manifolds = physics->ManifoldCount();
    out.triggerPairs = physics->TriggerPairCount();
    out.knivesReady = Kovalt::Utility::ObjectPool::Count<Kovalt::Controller::KnifeController>();
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<int> counts;
    int frames = 600, warmup = 300;
    for (int i = 1; i < argc; ++i) {
        const bool isCounts = !std::strcmp(argv[i], "--enemies");
        int* target = nullptr;
        if (!std::strcmp(argv[i], "--frames")) target = &frames;
        else if (!std::strcmp(argv[i], "--warmup")) target = &warmup;
        else if (!isCounts) return Usage();
        if (i + 1 >= argc) return Usage();
        const std::string value = argv[++i];
        if (isCounts) {
            counts.clear();
            for (size_t at = 0; at <= value.size();) {
                size_t comma = value.find(',', at);
                if (comma == std::string::npos) comma = value.size();
                int n = 0;
                if (!ParseInt(value.substr(at, comma - at).c_str(), n) || n == 0) return Usage();
                counts.push_back(n);
                at = comma + 1;
            }
        } else if (!ParseInt(value.c_str(), *target)) {
            return Usage();
        }
    }
    if (counts.empty()) counts = {30};
    if (frames == 0) return Usage();

    eng::Log::SetLevel(eng::Log::Level::Error);
    eng::Prefs::Main().Open("");
    eng::Input::SetWindowSize(1080, 1920);

    std::vector<Result> results;
    for (int n : counts) {
        Result r;
        if (!RunFight(n, frames, warmup, r)) return 1;
        std::printf("enemies=%d ms_per_frame=%.3f allocs_per_frame=%.2f fighters=%zu colliders=%zu pairs=%zu "
                    "manifolds=%zu trigger_pairs=%zu knives_ready=%zu\n",
                    r.enemies, r.ms, r.allocs, r.fighters, r.colliders, r.pairs, r.manifolds, r.triggerPairs,
                    r.knivesReady);
        std::fflush(stdout);
        results.push_back(r);
    }
    for (size_t i = 1; i < results.size(); ++i)
        std::printf("ratio %d/%d=%.2f\n", results[i].enemies, results[0].enemies, results[i].ms / results[0].ms);
    return 0;
}
