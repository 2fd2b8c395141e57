// The capsule mover: sweep and slide on convex sweeps, in three passes (up
// by the step offset and any rise, along the horizontal move, down by the
// step and any fall), then a short probe for ground under the capsule.
#include "engine/physics/CharacterController.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/physics/PhysicsImpl.h"

namespace eng {

namespace {

constexpr int kSideIterations = 4;
constexpr int kDownIterations = 3;
constexpr float kTiny = 1e-5f;

// The mover's capsule (upright, never turned) going from one centre to
// another, for throwing out far upright capsules before the narrowphase.
struct SweptCore {
    btVector3 from{0, 0, 0}, to{0, 0, 0};
    float halfHeight = 0, radius = 0;
    bool valid = false;
    bool leaving = false;  // a sweep that ignores hits it moves away from
};

// True when `o` is an upright capsule that the swept capsule cannot touch:
// the core segments' closest distance, taken against the sweep's whole
// vertical range, is clear of both radii with room to spare. Exact enough
// to only skip pairs the narrowphase would find apart.
bool FarCapsule(const SweptCore& m, const btCollisionObject* o) {
    if (!m.valid) return false;
    const btCollisionShape* s = o->getCollisionShape();
    if (s->getShapeType() != CAPSULE_SHAPE_PROXYTYPE) return false;
    auto* cap = static_cast<const btCapsuleShape*>(s);
    const btTransform& t = o->getWorldTransform();
    const btVector3 axis = t.getBasis().getColumn(cap->getUpAxis());
    if (std::fabs(axis.y()) < 1.0f - 1e-6f) return false;
    const btVector3& c = t.getOrigin();
    const float hB = float(cap->getHalfHeight()), rB = float(cap->getRadius());
    const float ay0 = float(std::min(m.from.y(), m.to.y())) - m.halfHeight;
    const float ay1 = float(std::max(m.from.y(), m.to.y())) + m.halfHeight;
    const float gapY = std::max({0.0f, float(c.y()) - hB - ay1, ay0 - float(c.y()) - hB});
    // Closest distance in the ground plane from the other axis to the path.
    const float px = float(m.from.x()), pz = float(m.from.z());
    const float dx = float(m.to.x()) - px, dz = float(m.to.z()) - pz;
    const float qx = float(c.x()) - px, qz = float(c.z()) - pz;
    const float dd = dx * dx + dz * dz;
    const float u = dd > 0 ? std::clamp((qx * dx + qz * dz) / dd, 0.0f, 1.0f) : 0.0f;
    const float ex = qx - u * dx, ez = qz - u * dz;
    const float reach = m.radius + rB + 0.01f + 1e-3f * (hB + m.halfHeight);
    if (ex * ex + ez * ez + gapY * gapY > reach * reach) return true;
    // A level sweep leaving the other capsule: the cores' distance only
    // grows, so the one touch there can be is at the start, with a normal
    // the sweep moves away from (which the mover ignores).
    if (!m.leaving || m.from.y() != m.to.y() || dd <= 0) return false;
    const float wx = -qx, wz = -qz;  // from the other axis to the start
    const float w2 = wx * wx + wz * wz;
    if (w2 < 1e-4f) return false;
    // The same start gap as above, for the mover before it moves.
    const float gap0 = std::max({0.0f, float(c.y()) - hB - (float(m.from.y()) + m.halfHeight),
                                 float(m.from.y()) - m.halfHeight - float(c.y()) - hB});
    const float along = (wx * dx + wz * dz) / std::sqrt(dd * (w2 + gap0 * gap0));
    return along > 0.05f;
}

// Whether the mover `self` (meeting the layers of `mask`) is stopped by the
// collider behind `proxy`: solid, in the world, on a layer it meets, not one
// of its own parts, and within reach of its swept capsule.
bool MoverMeets(const ColliderBody* self, uint32_t mask, const SweptCore& core, btBroadphaseProxy* proxy) {
    auto* o = static_cast<btCollisionObject*>(proxy->m_clientObject);
    auto* r = static_cast<const ColliderBody*>(o->getUserPointer());
    return r && r != self && r->collider && r->inWorld && !r->trigger && ((mask >> r->layer) & 1u) &&
           !PhysicsImpl::SameFamily(r, self) && !FarCapsule(core, o);
}

// The closest solid hit of the mover's capsule, skipping itself, triggers,
// the layers its own layer does not meet, and surfaces it moves away from.
struct MoverSweep : btCollisionWorld::ConvexResultCallback, ClosestSweepHit {
    const ColliderBody* self;
    uint32_t mask;
    btVector3 dir;
    SweptCore core;
    MoverSweep(const ColliderBody* s, const btVector3& d) : self(s), mask(Physics::CollisionMask(s->layer)), dir(d) {
        m_collisionFilterGroup = -1;
        m_collisionFilterMask = -1;
    }
    bool needsCollision(btBroadphaseProxy* proxy) const override { return MoverMeets(self, mask, core, proxy); }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& cr, bool normalInWorldSpace) override {
        btVector3 n = WorldNormal(cr, normalInWorldSpace);
        if (n.dot(dir) >= -1e-4f) return m_closestHitFraction;  // leaving that surface
        return Keep(cr, n, m_closestHitFraction);
    }
};

// Overlaps of the capsule with solid colliders, for pushing it back out.
struct MoverContacts : btCollisionWorld::ContactResultCallback {
    const ColliderBody* self;
    uint32_t mask;
    btVector3 push{0, 0, 0};
    float deepest = 0;
    SweptCore core;
    explicit MoverContacts(const ColliderBody* s) : self(s), mask(Physics::CollisionMask(s->layer)) {
        m_collisionFilterGroup = -1;
        m_collisionFilterMask = -1;
    }
    bool needsCollision(btBroadphaseProxy* proxy) const override { return MoverMeets(self, mask, core, proxy); }
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                             const btCollisionObjectWrapper*, int, int) override {
        float d = float(cp.getDistance());
        if (d >= -1e-4f) return 0;
        // The normal points from body 1 to body 0.
        btVector3 n = w0->getCollisionObject()->getUserPointer() == self ? cp.m_normalWorldOnB : -cp.m_normalWorldOnB;
        if (-d > deepest) {
            deepest = -d;
            push = n * (-d);
        }
        return 0;
    }
};

}  // namespace

uint8_t PhysicsImpl::Move(CharacterController* cc, const Vec3& delta) {
    ColliderBody* self = cc->body_;
    if (!self) return 0;
    if (!self->built || self->needsRebuild) SyncOne(self);
    if (!self->inWorld) return 0;
    auto* shape = static_cast<btConvexShape*>(self->shape.get());
    SweptCore core;
    if (shape->getShapeType() == CAPSULE_SHAPE_PROXYTYPE) {
        auto* cap = static_cast<btCapsuleShape*>(shape);
        core.valid = cap->getUpAxis() == 1;
        core.halfHeight = float(cap->getHalfHeight());
        core.radius = float(cap->getRadius());
    }
    Transform& t = cc->transform();
    const Vec3 start = t.position();
    const Quat rot = t.rotation();
    const Vec3 offset = rot * self->offPos;
    Vec3 pos = start + offset;  // capsule centre
    const float skin = std::max(0.0f, cc->skinWidth);
    const float cosLimit = std::cos(std::clamp(cc->slopeLimit, 0.0f, 90.0f) * math::kDeg2Rad);
    auto walkable = [&](const Vec3& n) { return n.y >= cosLimit - 1e-4f; };

    // The mover meets solid colliders only: its queries skip the triggers.
    SolidOnlyScope solidOnly(broadphase);
    cc->hits_.clear();
    uint8_t flags = 0;
    auto place = [&](const Vec3& p) {
        self->obj->setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBt(p)));
    };
    // Sweeps from `pos` by `move`; moves as far as it can (keeping the skin)
    // and returns true with the hit normal when something is in the way.
    Vec3 lastPoint(0);
    auto sweep = [&](Vec3 move, Vec3& normal) -> bool {
        float len = glm::length(move);
        if (len < kTiny) return false;
        Vec3 dir = move / len;
        MoverSweep cb(self, ToBt(dir));
        btTransform from(btQuaternion::getIdentity(), ToBt(pos));
        btTransform to(btQuaternion::getIdentity(), ToBt(pos + dir * (len + skin)));
        cb.core = core;
        cb.core.from = from.getOrigin();
        cb.core.to = to.getOrigin();
        cb.core.leaving = true;
        world.convexSweepTest(shape, from, to, cb);
        if (!cb.hitObject) {
            pos += move;
            return false;
        }
        float travel = std::clamp(float(cb.m_closestHitFraction) * (len + skin) - skin, 0.0f, len);
        pos += dir * travel;
        normal = FromBt(cb.normal);
        lastPoint = FromBt(cb.point);
        auto* r = static_cast<ColliderBody*>(cb.hitObject->getUserPointer());
        bool known = false;
        for (auto& h : cc->hits_) known = known || h.collider == r->collider;
        if (!known) {
            ControllerHit h;
            h.controller = cc;
            h.collider = r->collider;
            h.gameObject = r->collider->gameObject();
            h.point = FromBt(cb.point);
            h.normal = normal;
            cc->hits_.push_back(h);
        }
        return true;
    };

    // Out of anything the capsule was left inside (a mover placed in a wall,
    // a collider that moved into it).
    place(pos);
    for (int i = 0; i < 3; ++i) {
        MoverContacts cb(self);
        cb.core = core;
        cb.core.from = cb.core.to = ToBt(pos);
        world.contactTest(self->obj.get(), cb);
        if (cb.deepest <= 0) break;
        pos += FromBt(cb.push) + math::Normalized(FromBt(cb.push)) * skin * 0.5f;
        place(pos);
    }
    const Vec3 settled = pos;
    auto* capsule = static_cast<btCapsuleShape*>(self->shape.get());
    const float footY = pos.y - float(capsule->getHalfHeight() + capsule->getRadius());

    const Vec3 horizontal(delta.x, 0, delta.z);
    const float rise = std::max(delta.y, 0.0f);
    const float fall = std::max(-delta.y, 0.0f);
    const bool stepping = cc->grounded_ && glm::length(horizontal) > kTiny && delta.y <= 0;
    const float stepLimit = std::max(0.0f, cc->stepOffset) + 1e-3f;
    float lifted = 0;
    bool landed = false;

    // One try of the three passes; false when a step-up ended on something
    // that is not a step (too steep, or its edge above the step offset).
    auto passes = [&](float step) -> bool {
        Vec3 n;
        // Up: the step offset (so the side pass clears low ledges) and any rise.
        float beforeUp = pos.y;
        if (step + rise > 0 && sweep(Vec3(0, step + rise, 0), n)) flags |= kCollidedAbove;
        lifted = pos.y - beforeUp;
        const float stepUsed = std::min(lifted, step);

        // Along: slide on walls; walkable slopes are climbed, but an edge
        // above the step offset is a wall whatever the cap makes of its normal.
        Vec3 remaining = horizontal;
        for (int i = 0; i < kSideIterations && glm::length(remaining) > kTiny; ++i) {
            Vec3 before = pos;
            if (!sweep(remaining, n)) break;
            float done = glm::length(pos - before);
            float len = glm::length(remaining);
            Vec3 left = remaining * (len > 0 ? (1 - done / len) : 0.0f);
            if (walkable(n) && lastPoint.y - footY <= stepLimit) {
                flags |= kCollidedBelow;
                left -= n * glm::dot(left, n);
            } else {
                flags |= kCollidedSides;
                Vec3 wall = math::Normalized(Vec3(n.x, 0, n.z));
                if (glm::dot(wall, wall) < 0.5f) break;  // a ceiling edge
                left -= wall * glm::dot(left, wall);
                left.y = 0;
            }
            remaining = left;
        }

        // Down: take back the step and any fall; stop on walkable ground,
        // slide down steeper surfaces.
        remaining = Vec3(0, -(stepUsed + fall), 0);
        for (int i = 0; i < kDownIterations && glm::length(remaining) > kTiny; ++i) {
            Vec3 before = pos;
            if (!sweep(remaining, n)) break;
            bool onStep = walkable(n) && lastPoint.y - footY <= stepLimit;
            if (i == 0 && stepUsed > 0 && !onStep) return false;
            if (walkable(n)) {
                flags |= kCollidedBelow;
                landed = true;
                break;
            }
            flags |= kCollidedSides;
            float done = glm::length(pos - before);
            float len = glm::length(remaining);
            Vec3 left = remaining * (len > 0 ? (1 - done / len) : 0.0f);
            remaining = left - n * glm::dot(left, n);
        }
        return true;
    };
    if (!passes(stepping ? std::max(0.0f, cc->stepOffset) : 0.0f)) {
        // Not a step after all: the plain move, without lifting.
        pos = settled;
        flags = 0;
        cc->hits_.clear();
        landed = false;
        passes(0);
    }

    // Ground under the capsule after the move: a short probe.
    bool grounded = landed;
    if (!landed && (delta.y <= 0 || lifted < kTiny)) {
        Vec3 keep = pos;
        MoverSweep cb(self, btVector3(0, -1, 0));
        float probe = skin + 0.05f;
        btTransform from(btQuaternion::getIdentity(), ToBt(pos));
        btTransform to(btQuaternion::getIdentity(), ToBt(pos - Vec3(0, probe, 0)));
        cb.core = core;
        cb.core.from = from.getOrigin();
        cb.core.to = to.getOrigin();
        world.convexSweepTest(shape, from, to, cb);
        grounded = cb.hitObject && walkable(FromBt(cb.normal));
        if (grounded) flags |= kCollidedBelow;
        pos = keep;
    }
    (void)settled;

    place(pos);
    world.updateSingleAabb(self->obj.get());
    solidOnly.End();  // what hears of the hits may query anything
    Vec3 end = pos - offset;
    t.SetPosition(end);
    self->lastPos = t.position();
    self->lastRot = t.rotation();

    float dt = Time::DeltaTime();
    cc->velocity_ = dt > 0 ? (end - start) / dt : Vec3(0);
    cc->grounded_ = grounded;
    cc->flags_ = flags;

    if (cc->hits_.empty() || cc->delivering_ > 0) return flags;
    Vec3 dirMove = math::Normalized(delta);
    float moved = glm::length(end - start);
    cc->deliver_.assign(cc->hits_.begin(), cc->hits_.end());
    ++cc->delivering_;
    Ref<GameObject> me(cc->gameObject());
    for (ControllerHit& h : cc->deliver_) {
        h.moveDirection = dirMove;
        h.moveLength = moved;
        GameObject* go = me.get();
        for (size_t i = 0; go && go->activeInHierarchy() && i < go->components().size(); ++i)
            go->components()[i]->OnControllerColliderHit(h);
    }
    --cc->delivering_;
    return flags;
}

uint8_t CharacterController::Move(const Vec3& delta) {
    if (!isActiveAndEnabled() || !world_ || !body_) return 0;
    if (minMoveDistance > 0 && glm::length(delta) < minMoveDistance) return flags_;
    return world_->impl().Move(this, delta);
}

bool CharacterController::SimpleMove(const Vec3& speed) {
    float dt = Time::DeltaTime();
    if (grounded_)
        fallSpeed_ = 0;
    else
        fallSpeed_ += 9.81f * dt;
    Move(Vec3(speed.x, -fallSpeed_, speed.z) * dt);
    return grounded_;
}

void CharacterController::OnDisable() {
    Collider::OnDisable();
    grounded_ = false;
    velocity_ = Vec3(0);
}

}  // namespace eng
