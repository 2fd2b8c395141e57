#pragma once
// PhysicsWorld: the physics service of a World (a System). Each fixed step,
// after FixedUpdate, it
//   1. syncs colliders with their transforms (layer, trigger, shape changes),
//   2. steps the simulation by the fixed delta,
//   3. writes dynamic bodies back to their transforms,
//   4. delivers OnTriggerExit, then OnTriggerEnter, for every trigger pair that
//      ended or began, ordered by the colliders' serials.
// Every frame (Animate) it shows interpolated bodies between their last two
// steps. Colliders find it through PhysicsWorld::Of, which adds one to a
// world that has none.
#include <memory>
#include <vector>

#include "engine/core/World.h"
#include "engine/physics/Physics.h"

namespace eng {

struct PhysicsImpl;

class PhysicsWorld final : public System {
public:
    PhysicsWorld();
    ~PhysicsWorld() override;

    // The world's PhysicsWorld, added on first use.
    static PhysicsWorld* Of(World& world);
    // The PhysicsWorld of World::Main(), or none.
    static PhysicsWorld* Main();

    void FixedStep(World& world, float dt) override;
    void Animate(World& world, float dt) override;
    void OnSceneUnloaded(World& world) override;

    Vec3 gravity() const;
    void SetGravity(const Vec3& g);
    void SyncTransforms();

    bool Raycast(const Vec3& origin, const Vec3& direction, RaycastHit& hit, float maxDistance, uint32_t layerMask,
                 QueryTriggers triggers);
    // Whether the ray meets anything at all (stops at the first hit found).
    bool RaycastAny(const Vec3& origin, const Vec3& direction, float maxDistance, uint32_t layerMask,
                    QueryTriggers triggers);
    int RaycastAll(const Vec3& origin, const Vec3& direction, std::vector<RaycastHit>& hits, float maxDistance,
                   uint32_t layerMask, QueryTriggers triggers);
    bool SphereCast(const Vec3& origin, float radius, const Vec3& direction, RaycastHit& hit, float maxDistance,
                    uint32_t layerMask, QueryTriggers triggers);
    int OverlapSphere(const Vec3& center, float radius, std::vector<Collider*>& out, uint32_t layerMask,
                      QueryTriggers triggers);

    // Makes room for `count` more colliders than are in the world now, so
    // that switching on objects built ahead (a reserve of shots) costs no
    // allocation. Calls between two physics steps add up; records left spare
    // by colliders that went away count toward the room.
    void ReserveColliders(size_t count);

    // Diagnostics (tests, benchmarks).
    size_t ColliderCount() const;
    size_t SpareColliderCount() const;  // records kept for colliders to come
    size_t TriggerPairCount() const;
    long StepCount() const;
    // Overlapping pairs the broadphase holds, and contact manifolds the last
    // step filled in (one per pair it ran the narrowphase on).
    size_t BroadphasePairCount() const;
    size_t ManifoldCount() const;
    // Heap allocations made by the physics library so far (all worlds).
    static long LibraryAllocations();

    PhysicsImpl& impl() { return *impl_; }

private:
    std::unique_ptr<PhysicsImpl> impl_;
};

}  // namespace eng
