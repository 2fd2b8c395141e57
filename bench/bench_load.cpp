// Reading what the player's files hold: a profile's list of owned heroes and
// a recording's settings, at 1k to 100k entries. Both are one pass; the
// fitted complexity printed at the end of each family says so (O(N)).
#include <benchmark/benchmark.h>

#include <string>

#include "engine/platform/InputTape.h"
#include "game/Manager/DataManager.h"

namespace {
void BM_ProfileOwnedHeroes(benchmark::State& state) {
    std::string text = R"({"coin":1,"unlockedCharacterIds":[0)";
    for (int i = 1; i < state.range(0); ++i) text += "," + std::to_string(i);
    text += "]}";
    for (auto _ : state) {
        Kovalt::Manager::DataManager::UserData d;
        benchmark::DoNotOptimize(Kovalt::Manager::DataManager::FromJson(text, d));
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ProfileOwnedHeroes)->RangeMultiplier(10)->Range(1000, 100'000)->Complexity()->Unit(benchmark::kMillisecond);

void BM_RecordingSettings(benchmark::State& state) {
    std::string text = "tarnvale-input 1\n";
    for (int i = 0; i < state.range(0); ++i) text += "set s" + std::to_string(i) + " 1\n";
    text += "window 1080 1920\n@0\nend 1\n";
    for (auto _ : state) {
        eng::InputPlayer tape;
        std::string err;
        benchmark::DoNotOptimize(tape.Parse(text, "bench", &err));
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_RecordingSettings)->RangeMultiplier(10)->Range(1000, 100'000)->Complexity()->Unit(benchmark::kMillisecond);
}  // namespace

BENCHMARK_MAIN();
