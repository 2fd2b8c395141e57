// The engine's frame without any system: N objects with a component that
// updates, a routine and a looping tween each. Reports time and heap
// allocations per frame after a warm-up.
#include <benchmark/benchmark.h>

#include "bench/AllocCounter.h"
#include "engine/core/World.h"

namespace {
struct Spinner : eng::Component {
    float angle = 0;
    void Update() override {
        angle += eng::Time::DeltaTime() * 90;
        transform().SetLocalEulerAngles({0, angle, 0});
    }
};

eng::Routine Pulse(int& n) {
    for (;;) {
        ++n;
        co_await eng::WaitForSeconds{0.1f};
    }
}

void BM_Frame(benchmark::State& state) {
    eng::World world;
    int pulses = 0;
    for (int i = 0; i < state.range(0); ++i) {
        eng::GameObject* go = world.CreateObject("spinner");
        world.CreateObject("child", &go->transform());
        auto* s = go->AddComponent<Spinner>();
        s->StartRoutine(Pulse(pulses));
        world.tweens().Scale(go->transform(), eng::Vec3(2), 0.5f).SetLoops(-1, eng::LoopType::Yoyo);
    }
    for (int i = 0; i < 120; ++i) world.Step(1 / 60.0f);
    long long before = bench::Allocations();
    long long frames = 0;
    for (auto _ : state) {
        world.Step(1 / 60.0f);
        ++frames;
    }
    state.counters["allocs_per_frame"] = double(bench::Allocations() - before) / double(frames);
}
BENCHMARK(BM_Frame)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);
}  // namespace

BENCHMARK_MAIN();
