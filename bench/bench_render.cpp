// Costs of the renderer's CPU side: a null-renderer frame over a crowd of
// renderers and labels, baking a fighter's pose (one afterimage drop), and
// laying out text.
#include <benchmark/benchmark.h>

#include <memory>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/render/Canvas2D.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Renderer.h"
#include "engine/render/SkinnedBody.h"

using namespace eng;

// Calls Render directly without stepping the world, so only the renderer's walk over the scene is
// timed. The eight labels are the same for both sizes; only the number of boxes changes between
// 100 and 1000.
static void BM_NullFrame(benchmark::State& state) {
    World w;
    auto* r = w.AddSystem<Renderer>(std::make_unique<NullRenderer>());
    w.CreateObject("cam")->AddComponent<Camera>();
    // One material is shared by all boxes, so the scene has no variety of materials.
    auto mat = Material::Lit(Color(1));
    for (int i = 0; i < state.range(0); ++i)
        w.CreateObject("box")->AddComponent<MeshRenderer>(PrimitiveType::Box, mat);
    for (int i = 0; i < 8; ++i) {
        auto* l = w.CreateObject("label")->AddComponent<ImmediateLabel>();
        l->SetText("label %d: 1234 coins", i);
    }
    for (auto _ : state) r->Render(w);
}
BENCHMARK(BM_NullFrame)->Arg(100)->Arg(1000);

static void BM_BakeFighter(benchmark::State& state) {
    World w;
    GameObject* root = w.CreateObject("Fighter");
    auto* body = root->AddComponent<SkinnedBody>();
    auto mat = Material::Lit(Color(1));
    const PrimitiveType parts[] = {PrimitiveType::Capsule, PrimitiveType::Sphere, PrimitiveType::Box};
    // The bones are all direct children of the root, not a chain, stacked 0.1 apart up to 1.3. The
    // shapes cycle, giving five capsules, five spheres and four boxes.
    for (int i = 0; i < 14; ++i) {  // hips, spine, chest, head, arms, forearms, hands, thighs, shins, feet, weapon
        GameObject* bone = w.CreateObject("bone", &root->transform());
        bone->transform().SetLocalPosition(Vec3(0, 0.1f * float(i), 0));
        bone->AddComponent<MeshRenderer>(parts[i % 3], mat);
    }
    // Declared outside the loop so one mesh is handed to every bake, and so its vertex count can
    // still be reported afterwards.
    Mesh baked;
    for (auto _ : state) {
        body->BakeMesh(baked);
        benchmark::DoNotOptimize(baked.vertices.data());
    }
    state.counters["vertices"] = double(baked.vertices.size());
}
BENCHMARK(BM_BakeFighter);

static void BM_TextLayout(benchmark::State& state) {
    Canvas2D canvas;
    for (auto _ : state) {
        // Without this the vertices of earlier rounds would pile up and each iteration would work
        // on a larger canvas.
        canvas.Clear();
        canvas.DrawText("16.7 ms (60 fps) - 96.0 dpi", Vec2(0), 43, Color(1, 0, 0, 1));
        canvas.DrawText("LEVEL 12\n1234 coins", Vec2(540, 300), 80, Color(1), TextAlign::MiddleCenter);
        benchmark::DoNotOptimize(canvas.vertices().data());
    }
}
BENCHMARK(BM_TextLayout);

BENCHMARK_MAIN();
