// One physics step of a crowded arena: 100 capsule movers walking over a
// floor, each with 20 limb trigger volumes swinging around it. Reports the
// heap allocations per step (expected 0 once warmed up).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>
#include <vector>

#include "engine/core/World.h"
#include "engine/physics/PhysicsWorld.h"

namespace {
// Bumped by the operator new below; BM_PhysicsStep reads it before and after its loop and reports
// the difference. Direct malloc calls don't pass through here.
std::atomic<long> g_allocs{0};
}

// Counting replacements of the global allocation functions, on malloc/free.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t n) {
    g_allocs.fetch_add(1, std::memory_order_relaxed);
    // malloc(0) may return null, which would look like exhausted memory, so a request for zero
    // bytes asks for one.
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
// Forwards to the single-object form, so an array counts once.
void* operator new[](std::size_t n) { return operator new(n); }
void operator delete[](void* p) noexcept { operator delete(p); }
void operator delete[](void* p, std::size_t) noexcept { operator delete(p); }

using namespace eng;

// Numbered layers of the test's own (the engine names none of them).
constexpr int kGround = 1;
constexpr int kPlayer = 2;
constexpr int kEnemy = 3;

namespace {

// The scene the three benchmarks share. The world owns the objects; movers and limbs are plain
// pointers into it, valid only as long as it lives.
struct Arena {
    World world;
    std::vector<CharacterController*> movers;
    std::vector<Transform*> limbs;
    long frame = 0;

    // Mover 0 goes on the player layer and the rest on the enemy layer, limbs included. The floor
    // box is 1 thick and centred at -0.5, which puts its top at y = 0.
    Arena(int characters, int limbsEach) {
        PhysicsWorld::Of(world);
        GameObject* floor = world.CreateObject("floor");
        floor->SetLayer(kGround);
        floor->transform().SetPosition({0, -0.5f, 0});
        floor->AddComponent<BoxCollider>()->size = {200, 1, 200};
        for (int i = 0; i < characters; ++i) {
            GameObject* c = world.CreateObject("character");
            int layer = i == 0 ? kPlayer : kEnemy;
            c->SetLayer(layer);
            // Rows of ten, 4 apart: mover 37 starts at x = 7 * 4 - 18 = 10, z = 3 * 4 - 18 = -6.
            c->transform().SetPosition({float(i % 10) * 4 - 18, 0.05f, float(i / 10) * 4 - 18});
            auto* cc = c->AddComponent<CharacterController>();
            cc->center = {0, 1, 0};
            cc->radius = 0.4f;
            movers.push_back(cc);
            for (int k = 0; k < limbsEach; ++k) {
                GameObject* limb = world.CreateObject("limb", &c->transform());
                limb->SetLayer(layer);
                limb->tag = "BodyParts";
                // The limbs climb in a spiral of radius 0.5, just outside the mover's 0.4. With 20
                // limbs, k = 10 sits half a turn round at height 0.2 + 1.6 * 0.5 = 1.0.
                float a = float(k) / float(limbsEach) * 6.2831853f;
                limb->transform().SetLocalPosition({0.5f * std::cos(a), 0.2f + 1.6f * float(k) / float(limbsEach),
                                                    0.5f * std::sin(a)});
                if (k % 2) {
                    auto* s = limb->AddComponent<SphereCollider>();
                    s->radius = 0.12f;
                    s->isTrigger = true;
                } else {
                    auto* s = limb->AddComponent<CapsuleCollider>();
                    s->radius = 0.08f;
                    s->height = 0.4f;
                    s->isTrigger = true;
                }
                limb->AddComponent<Rigidbody>()->SetKinematic(true);
                limbs.push_back(&limb->transform());
            }
        }
        // BM_Raycast and BM_OverlapSphere never step the arena themselves, so they query the state
        // these ten steps leave.
        for (int i = 0; i < 10; ++i) Step();
    }

    // One fixed step of the game: every mover walks on its circle, the limbs
    // swing (the animation), then the physics step with trigger callbacks.
    void Step() {
        float t = float(frame++) * 0.02f;
        for (size_t i = 0; i < movers.size(); ++i) {
            float a = t + float(i);
            // The heading turns 1 radian per second at speed 4, which makes a circle of radius 4
            // when nothing blocks the way. The -5 presses the mover down 0.1 per step to keep it
            // on the floor.
            movers[i]->Move(Vec3(std::cos(a) * 4, -5, std::sin(a) * 4) * 0.02f);
        }
        for (size_t i = 0; i < limbs.size(); ++i) {
            Vec3 p = limbs[i]->localPosition();
            // The offsets add up, but a sine sums to a bounded swing of about 0.07 either way, so
            // limbs don't drift off however long the run is.
            p.x += 0.01f * std::sin(t * 7 + float(i));
            limbs[i]->SetLocalPosition(p);
        }
        world.Step(0.02f);
    }
};

void BM_PhysicsStep(benchmark::State& state) {
    Arena arena(int(state.range(0)), int(state.range(1)));
    for (int i = 0; i < 50; ++i) arena.Step();  // warm up: pools and vectors reach their size
    // Both allocation baselines are read after this, so start-up growth isn't charged to the
    // measured steps.
    long allocsBefore = g_allocs.load();
    long libraryBefore = PhysicsWorld::LibraryAllocations();
    long steps = 0;
    for (auto _ : state) {
        arena.Step();
        ++steps;
    }
    PhysicsWorld* p = arena.world.GetSystem<PhysicsWorld>();
    // The max avoids dividing by zero if the loop body never ran.
    state.counters["allocs_per_step"] = double(g_allocs.load() - allocsBefore) / double(std::max(1L, steps));
    state.counters["bullet_allocs_per_step"] =
        double(PhysicsWorld::LibraryAllocations() - libraryBefore) / double(std::max(1L, steps));
    state.counters["colliders"] = double(p->ColliderCount());
    state.counters["trigger_pairs"] = double(p->TriggerPairCount());
}
BENCHMARK(BM_PhysicsStep)->Args({100, 20})->Args({20, 20})->Unit(benchmark::kMillisecond);

void BM_Raycast(benchmark::State& state) {
    Arena arena(100, 20);
    RaycastHit hit;
    uint32_t ground = 1u << kGround;
    float x = 0;
    for (auto _ : state) {
        // Sweeps x from -10 to just past 10 in steps of 0.37, so successive rays differ. Each
        // starts 0.1 above the floor and points down, and the mask lets it meet only the ground
        // layer.
        x = x > 10 ? -10 : x + 0.37f;
        benchmark::DoNotOptimize(Physics::Raycast({x, 0.1f, 3}, {0, -1, 0}, hit, 10, ground));
    }
}
BENCHMARK(BM_Raycast);

void BM_OverlapSphere(benchmark::State& state) {
    Arena arena(100, 20);
    std::vector<Collider*> out;
    // Room for 256 hits up front keeps vector growth out of the timing up to that many.
    out.reserve(256);
    // Bits 2 and 3, so the mask is 12. The floor is left out, though the sphere reaches down to y
    // = -2.
    uint32_t mask = (1u << kPlayer) | (1u << kEnemy);
    for (auto _ : state) benchmark::DoNotOptimize(Physics::OverlapSphere({0, 1, 0}, 3, out, mask));
}
BENCHMARK(BM_OverlapSphere);

}  // namespace

BENCHMARK_MAIN();
