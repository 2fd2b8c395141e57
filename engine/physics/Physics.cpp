/*
 * Forwards static physics calls to the main physics world and keeps one process-wide table of
 * which layers meet. Queries look that world up on every call and answer with a miss or zero when
 * there is none. The table belongs to no world, so layer rules can be set before one exists; the
 * capsule mover reads its layer's row from it on each move.
 */
#include "engine/physics/Physics.h"

#include <array>

#include "engine/physics/PhysicsWorld.h"

namespace eng {

namespace {

struct Matrix {
    std::array<uint32_t, Layers::kCount> rows;
    uint32_t version = 1;
    Matrix() { Reset(); }
    // Writes both halves so the table stays symmetric: Set(3, 5, false) clears bit 5 of row 3 and
    // bit 3 of row 5. The version rises even if no bit changed.
    void Set(int a, int b, bool collide) {
        if (collide) {
            rows[a] |= 1u << b;
            rows[b] |= 1u << a;
        } else {
            rows[a] &= ~(1u << b);
            rows[b] &= ~(1u << a);
        }
        ++version;
    }
    void Reset() {
        // Every layer meets every layer until the game says otherwise.
        rows.fill(kAllLayers);
        ++version;
    }
};

// Built on first call, so static initialisers elsewhere can already use it.
Matrix& M() {
    static Matrix m;
    return m;
}

// Guards both the row index and the shift count.
bool ValidLayer(int l) { return l >= 0 && l < Layers::kCount; }

}  // namespace

void Physics::IgnoreLayerCollision(int a, int b, bool ignore) {
    if (ValidLayer(a) && ValidLayer(b)) M().Set(a, b, !ignore);
}
// An invalid layer reads as not ignored here, yet CollisionMask gives it an empty mask.
bool Physics::GetIgnoreLayerCollision(int a, int b) {
    return ValidLayer(a) && ValidLayer(b) && !((M().rows[a] >> b) & 1u);
}
uint32_t Physics::CollisionMask(int layer) { return ValidLayer(layer) ? M().rows[layer] : 0; }
void Physics::ResetCollisionMatrix() { M().Reset(); }
uint32_t Physics::MatrixVersion() { return M().version; }

bool Physics::Raycast(const Vec3& o, const Vec3& d, RaycastHit& hit, float maxDistance, uint32_t mask,
                      QueryTriggers t) {
    PhysicsWorld* p = PhysicsWorld::Main();
    return p && p->Raycast(o, d, hit, maxDistance, mask, t);
}
bool Physics::Raycast(const Vec3& o, const Vec3& d, float maxDistance, uint32_t mask, QueryTriggers t) {
    PhysicsWorld* p = PhysicsWorld::Main();
    return p && p->RaycastAny(o, d, maxDistance, mask, t);
}
int Physics::RaycastAll(const Vec3& o, const Vec3& d, std::vector<RaycastHit>& hits, float maxDistance,
                        uint32_t mask, QueryTriggers t) {
    // Cleared before the world lookup, so a reused list never keeps old hits.
    hits.clear();
    PhysicsWorld* p = PhysicsWorld::Main();
    return p ? p->RaycastAll(o, d, hits, maxDistance, mask, t) : 0;
}
bool Physics::SphereCast(const Vec3& o, float radius, const Vec3& d, RaycastHit& hit, float maxDistance,
                         uint32_t mask, QueryTriggers t) {
    PhysicsWorld* p = PhysicsWorld::Main();
    return p && p->SphereCast(o, radius, d, hit, maxDistance, mask, t);
}
int Physics::OverlapSphere(const Vec3& c, float radius, std::vector<Collider*>& out, uint32_t mask,
                           QueryTriggers t) {
    out.clear();
    PhysicsWorld* p = PhysicsWorld::Main();
    return p ? p->OverlapSphere(c, radius, out, mask, t) : 0;
}
void Physics::SyncTransforms() {
    if (PhysicsWorld* p = PhysicsWorld::Main()) p->SyncTransforms();
}
Vec3 Physics::Gravity() {
    PhysicsWorld* p = PhysicsWorld::Main();
    return p ? p->gravity() : Vec3(0, -9.81f, 0);
}
// Without a main world the value is dropped, and Gravity() keeps returning its default.
void Physics::SetGravity(const Vec3& g) {
    if (World* w = World::Main()) PhysicsWorld::Of(*w)->SetGravity(g);
}

}  // namespace eng
