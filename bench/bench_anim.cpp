// Animator cost: a crowd of rigged fighters running the fighter controller.
#include <benchmark/benchmark.h>

#include "engine/anim/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"

using namespace eng;

// Times AnimatorSystem::Animate alone: the world is never stepped, so physics, scripts and
// rendering stay out of the figure. The rigs share one description and one controller, loaded
// before the loop.
static void BM_AnimateFighters(benchmark::State& state) {
    World world;
    auto desc = RigDescription::Load("humanoid");
    auto ctrl = AnimatorController::Load("fighter");
    if (!desc || !ctrl) {
        state.SkipWithError("content did not load");
        return;
    }
    std::vector<Animator*> animators;
    for (int i = 0; i < state.range(0); ++i) {
        GameObject* go = world.CreateObject("fighter");
        BuildRig(world, *go, desc);
        Animator* a = go->AddComponent<Animator>(ctrl);
        // Speeds cycle through 0, 0.5 and 1, so the crowd doesn't all animate alike.
        a->SetFloat("HorizontalSpeed", float(i % 3) * 0.5f);
        animators.push_back(a);
    }
    auto& sys = AnimatorSystem::Of(world);
    int frame = 0;
    for (auto _ : state) {
        // Every 30th frame, half a second at 1/60 s, restarts a cross-fade on every fighter, so
        // blending is part of the measured cost.
        if (++frame % 30 == 0)
            for (size_t i = 0; i < animators.size(); ++i)
                animators[i]->CrossFade(i % 2 ? "fists_attack_1" : "KB_Hit_p_MidFront_Weak", 0.05f);
        sys.Animate(world, 1.0f / 60);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_AnimateFighters)->Arg(1)->Arg(40);

BENCHMARK_MAIN();
