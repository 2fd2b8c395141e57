#pragma once
// The capsule mover (CharacterController::Move): sweep and slide in three
// passes (up by the step offset and any rise, along the horizontal move,
// down by the step and any fall), then a short probe for ground under the
// capsule. Included by the physics sources only.
#include <btBulletDynamicsCommon.h>

#include <cstdint>

#include "engine/core/MathUtil.h"

namespace eng {

struct PhysicsImpl;
struct ColliderBody;
class CharacterController;
struct MoverSweep;
struct MoverContacts;

// The mover's capsule: upright, never turned; its core is the vertical
// segment of half height `halfHeight` around the centre.
struct SweptCore {
    btVector3 from{0, 0, 0}, to{0, 0, 0};
    float halfHeight = 0, radius = 0;
    bool valid = false;
};

// What the mover meets, as an upright core (a point, or a rectangle in the
// ground plane, spanning a height range) rounded by a radius: an upright
// capsule, a sphere, or a box turned about the vertical only. Against these
// the swept capsule's first touch has an exact closed form.
struct UprightShape {
    btVector3 center{0, 0, 0};
    btVector3 u{1, 0, 0}, w{0, 0, 1};  // the core's ground-plane axes
    float ex = 0, ez = 0;              // core half sizes along u and w
    float ey = 0;                      // core half height
    float radius = 0;
};

// A solid collider one move can meet, described once when it is gathered
// (nothing else moves while the mover does).
struct MoverCandidate {
    const btBroadphaseProxy* proxy = nullptr;
    const btCollisionObject* obj = nullptr;
    UprightShape shape;
    bool upright = false;  // else the library's sweeps and contact tests handle it
};

// One move of one controller: the state its passes share.
class Mover {
public:
    // `self` is the controller's record in the physics world.
    Mover(PhysicsImpl& impl, CharacterController* cc, ColliderBody* self, const Vec3& delta);
    // Moves the controller; returns the collision flags of the move.
    uint8_t Run();

private:
    bool Setup();
    void Place(const Vec3& p);
    void Gather();
    void PushOut();
    bool Sweep(const Vec3& move, Vec3& normal);
    void NoteHit(const MoverSweep& cb, const Vec3& normal);
    bool Passes(float step);
    void Along();
    bool Down(float stepUsed);
    bool ProbeGround();
    void Finish(bool grounded);
    void DeliverHits();
    bool Walkable(const Vec3& n) const { return n.y >= cosLimit_ - 1e-4f; }
    // The sweeps and contact tests of this move, through its candidates.
    void SweepCore(const SweptCore& path, btCollisionWorld::ConvexResultCallback& cb);
    void ContactsAt(const SweptCore& here, MoverContacts& cb);

    PhysicsImpl& impl_;
    CharacterController* cc_;
    ColliderBody* self_;
    const Vec3 delta_;
    SweptCore core_;
    Vec3 start_{0}, offset_{0}, end_{0};
    Vec3 pos_{0};        // the capsule's centre
    Vec3 lastPoint_{0};  // where the last sweep touched
    float skin_ = 0, cosLimit_ = 1, reach_ = 0;
    float footY_ = 0;  // the capsule's bottom once pushed out
    float lifted_ = 0;
    bool landed_ = false;
    uint8_t flags_ = 0;
};

}  // namespace eng
