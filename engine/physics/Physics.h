#pragma once
// Physics: the game's entry to queries and the layer collision matrix,
// answered by the PhysicsWorld of World::Main() (a world without one answers
// nothing). Every query filters by a layer mask and returns its hits nearest
// first, ties broken by the collider's creation order, so runs repeat exactly.
//
// Queries see colliders where the last sync put them: at every physics step
// and at the first query of each frame. Call SyncTransforms() to see moves
// made since then.
#include <cstdint>
#include <vector>

#include "engine/core/Layers.h"
#include "engine/core/MathUtil.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/CharacterJoint.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"

namespace eng {

struct RaycastHit {
    Collider* collider = nullptr;
    Vec3 point{0};
    Vec3 normal{0};
    float distance = 0;
    Rigidbody* rigidbody() const { return collider ? collider->attachedRigidbody() : nullptr; }
    GameObject* gameObject() const { return collider ? collider->gameObject() : nullptr; }
};

// Whether a query sees trigger colliders.
enum class QueryTriggers { Ignore, Collide };

class Physics {
public:
    // Every layer but "Ignore Raycast".
    static constexpr uint32_t kDefaultRaycastLayers = ~(1u << Layers::kIgnoreRaycast);

    // ---- the layer collision matrix (global, symmetric) ----------------------
    // Which layers meet: bodies collide, movers are blocked, triggers report.
    static void IgnoreLayerCollision(int a, int b, bool ignore = true);
    static bool GetIgnoreLayerCollision(int a, int b);
    static uint32_t CollisionMask(int layer);  // the layers `layer` meets
    // Back to every layer meeting every layer (see docs/physics.md).
    static void ResetCollisionMatrix();
    static uint32_t MatrixVersion();

    // ---- queries -------------------------------------------------------------
    static bool Raycast(const Vec3& origin, const Vec3& direction, RaycastHit& hit, float maxDistance = 1e6f,
                        uint32_t layerMask = kDefaultRaycastLayers, QueryTriggers triggers = QueryTriggers::Ignore);
    static bool Raycast(const Vec3& origin, const Vec3& direction, float maxDistance = 1e6f,
                        uint32_t layerMask = kDefaultRaycastLayers, QueryTriggers triggers = QueryTriggers::Ignore);
    // Every hit along the ray, nearest first; returns the count.
    static int RaycastAll(const Vec3& origin, const Vec3& direction, std::vector<RaycastHit>& hits,
                          float maxDistance = 1e6f, uint32_t layerMask = kDefaultRaycastLayers,
                          QueryTriggers triggers = QueryTriggers::Ignore);
    // Sweeps a sphere along the ray; the first collider it touches.
    static bool SphereCast(const Vec3& origin, float radius, const Vec3& direction, RaycastHit& hit,
                           float maxDistance = 1e6f, uint32_t layerMask = kDefaultRaycastLayers,
                           QueryTriggers triggers = QueryTriggers::Ignore);
    // Colliders touching the sphere, nearest first (distance from the centre
    // to the collider's closest point); returns the count.
    static int OverlapSphere(const Vec3& center, float radius, std::vector<Collider*>& out,
                             uint32_t layerMask = kAllLayers, QueryTriggers triggers = QueryTriggers::Collide);
    static void SyncTransforms();
    static Vec3 Gravity();
    static void SetGravity(const Vec3& g);
};

}  // namespace eng
