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

bool DescribeUpright(const btCollisionObject* o, UprightShape& out) {
    const btCollisionShape* s = o->getCollisionShape();
    const btTransform& t = o->getWorldTransform();
    const btMatrix3x3& b = t.getBasis();
    out.center = t.getOrigin();
    switch (s->getShapeType()) {
        case CAPSULE_SHAPE_PROXYTYPE: {
            auto* cap = static_cast<const btCapsuleShape*>(s);
            if (std::fabs(b.getColumn(cap->getUpAxis()).y()) < 1.0f - 1e-6f) return false;
            out.ex = out.ez = 0;
            out.ey = float(cap->getHalfHeight());
            out.radius = float(cap->getRadius());
            return true;
        }
        case SPHERE_SHAPE_PROXYTYPE:
            out.ex = out.ez = out.ey = 0;
            out.radius = float(static_cast<const btSphereShape*>(s)->getRadius());
            return true;
        case BOX_SHAPE_PROXYTYPE: {
            if (std::fabs(b.getColumn(1).y()) < 1.0f - 1e-6f) return false;
            const btVector3 he = static_cast<const btBoxShape*>(s)->getHalfExtentsWithMargin();
            out.u = b.getColumn(0);
            out.w = b.getColumn(2);
            out.ex = float(he.x());
            out.ey = float(he.y());
            out.ez = float(he.z());
            out.radius = 0;
            return true;
        }
        default: return false;
    }
}

// The gap between the mover's core at centre `p` and the shape's core, per
// axis (ground-plane u and w, then vertical), signed by the side the mover
// is on; the distance between the cores is the length of that vector.
struct CoreGap {
    float g[3];
    float Length2() const { return g[0] * g[0] + g[1] * g[1] + g[2] * g[2]; }
};

CoreGap GapAt(const UprightShape& o, const SweptCore& m, const btVector3& p) {
    const btVector3 q = p - o.center;
    const float qu = float(q.x() * o.u.x() + q.z() * o.u.z());
    const float qw = float(q.x() * o.w.x() + q.z() * o.w.z());
    auto across = [](float x, float e) { return x > e ? x - e : x < -e ? x + e : 0.0f; };
    const float qy = float(q.y());
    const float reach = o.ey + m.halfHeight;
    return CoreGap{{across(qu, o.ex), across(qw, o.ez), across(qy, reach)}};
}

// The touch normal (from the shape to the mover) and the touch point on
// the shape's surface, for the mover's centre at `p`.
void TouchAt(const UprightShape& o, const SweptCore& m, const btVector3& p, const btVector3& fallback,
             btVector3& normal, btVector3& point) {
    const CoreGap gap = GapAt(o, m, p);
    btVector3 n = o.u * gap.g[0] + o.w * gap.g[1] + btVector3(0, gap.g[2], 0);
    n.setY(gap.g[2]);
    const btScalar len = n.length();
    normal = len > 1e-7f ? n / len : fallback;
    // The shape core's point nearest the mover's core.
    const btVector3 q = p - o.center;
    const float qu = float(q.x() * o.u.x() + q.z() * o.u.z());
    const float qw = float(q.x() * o.w.x() + q.z() * o.w.z());
    const float cu = std::clamp(qu, -o.ex, o.ex), cw = std::clamp(qw, -o.ez, o.ez);
    const float cy = std::clamp(float(q.y()), -o.ey, o.ey);
    point = o.center + o.u * cu + o.w * cw + btVector3(0, cy, 0) + normal * o.radius;
}

// The first fraction in [0, 1] at which the mover's capsule, its centre
// going from `m.from` to `m.to`, touches the shape; -1 when it never does.
// Each per-axis gap is linear in the fraction between the points where it
// reaches or leaves zero, so the squared distance is a quadratic on each
// piece between those points: the first root of distance = radii is exact.
float FirstTouch(const UprightShape& o, const SweptCore& m) {
    const float reach = m.radius + o.radius;
    const float reach2 = reach * reach;
    const btVector3 q0 = m.from - o.center, dq = m.to - m.from;
    // Per axis: position along it, its speed, and the core's half size there.
    const float pos[3] = {float(q0.x() * o.u.x() + q0.z() * o.u.z()), float(q0.x() * o.w.x() + q0.z() * o.w.z()),
                          float(q0.y())};
    const float vel[3] = {float(dq.x() * o.u.x() + dq.z() * o.u.z()), float(dq.x() * o.w.x() + dq.z() * o.w.z()),
                          float(dq.y())};
    const float half[3] = {o.ex, o.ez, o.ey + m.halfHeight};
    auto dist2 = [&](float t) {
        float d = 0;
        for (int k = 0; k < 3; ++k) {
            float x = pos[k] + vel[k] * t;
            float g = x > half[k] ? x - half[k] : x < -half[k] ? x + half[k] : 0.0f;
            d += g * g;
        }
        return d;
    };
    if (dist2(0) <= reach2) return 0;
    // The pieces' ends: where an axis enters or leaves the core's span.
    float cuts[8];
    int n = 0;
    cuts[n++] = 0;
    for (int k = 0; k < 3; ++k) {
        if (std::fabs(vel[k]) < 1e-12f) continue;
        for (float edge : {half[k], -half[k]}) {
            float t = (edge - pos[k]) / vel[k];
            if (t > 0 && t < 1) cuts[n++] = t;
        }
    }
    cuts[n++] = 1;
    for (int i = 1; i < n; ++i)  // a handful: insertion sort
        for (int j = i; j > 0 && cuts[j] < cuts[j - 1]; --j) std::swap(cuts[j], cuts[j - 1]);
    for (int i = 0; i + 1 < n; ++i) {
        const float ta = cuts[i], tb = cuts[i + 1];
        if (tb <= ta) continue;
        // On this piece each gap is a + b t (or zero).
        const float mid = 0.5f * (ta + tb);
        double A = 0, B = 0, C = -double(reach2);
        for (int k = 0; k < 3; ++k) {
            float x = pos[k] + vel[k] * mid;
            if (x > half[k]) {
                double a = pos[k] - half[k], b = vel[k];
                A += b * b, B += 2 * a * b, C += a * a;
            } else if (x < -half[k]) {
                double a = pos[k] + half[k], b = vel[k];
                A += b * b, B += 2 * a * b, C += a * a;
            }
        }
        if (dist2(tb) > reach2 && A * tb * tb + B * tb + C > 0) {
            // Still clear at the piece's end; with a convex distance the
            // piece can only dip in and out when its minimum lies inside.
            if (A <= 0) continue;
            double tm = -B / (2 * A);
            if (tm <= ta || tm >= tb || A * tm * tm + B * tm + C > 0) continue;
        }
        if (A <= 1e-18) {
            if (std::fabs(B) < 1e-18) continue;
            double t = -C / B;
            if (t >= ta && t <= tb) return float(t);
            continue;
        }
        const double disc = B * B - 4 * A * C;
        if (disc < 0) continue;
        const double t = (-B - std::sqrt(disc)) / (2 * A);
        if (t >= double(ta) - 1e-7 && t <= double(tb) + 1e-7) return std::clamp(float(t), ta, tb);
    }
    return -1;
}

// Whether the mover `self` (meeting the layers of `mask`) is stopped by the
// collider behind `proxy`: solid, in the world, on a layer it meets and not
// one of its own parts.
bool MoverMeets(const ColliderBody* self, uint32_t mask, const btBroadphaseProxy* proxy) {
    auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    auto* r = o ? static_cast<const ColliderBody*>(o->getUserPointer()) : nullptr;
    return r && r != self && r->collider && r->inWorld && !r->trigger && ((mask >> r->layer) & 1u) &&
           !PhysicsImpl::SameFamily(r, self);
}

// The solid proxies a box overlaps, gathered into a reused list.
struct Gather : btBroadphaseAabbCallback {
    std::vector<const btBroadphaseProxy*>& out;
    explicit Gather(std::vector<const btBroadphaseProxy*>& o) : out(o) { out.clear(); }
    bool process(const btBroadphaseProxy* proxy) override {
        out.push_back(proxy);
        return true;
    }
};

// The box around the capsule on its way from one centre to the other.
void SweptBounds(const SweptCore& m, btVector3& lo, btVector3& hi) {
    const btVector3 ext(m.radius + 1e-3f, m.halfHeight + m.radius + 1e-3f, m.radius + 1e-3f);
    lo = m.from;
    lo.setMin(m.to);
    hi = m.from;
    hi.setMax(m.to);
    lo -= ext;
    hi += ext;
}

// The closest solid hit of the mover's capsule, skipping itself, triggers,
// the layers its own layer does not meet, and surfaces it moves away from.
struct MoverSweep : btCollisionWorld::ConvexResultCallback, ClosestSweepHit {
    const ColliderBody* self;
    uint32_t mask;
    btVector3 dir;
    MoverSweep(const ColliderBody* s, const btVector3& d) : self(s), mask(Physics::CollisionMask(s->layer)), dir(d) {
        m_collisionFilterGroup = -1;
        m_collisionFilterMask = -1;
    }
    bool needsCollision(btBroadphaseProxy* proxy) const override { return MoverMeets(self, mask, proxy); }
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
    explicit MoverContacts(const ColliderBody* s) : self(s), mask(Physics::CollisionMask(s->layer)) {
        m_collisionFilterGroup = -1;
        m_collisionFilterMask = -1;
    }
    bool needsCollision(btBroadphaseProxy* proxy) const override { return MoverMeets(self, mask, proxy); }
    void Offer(float depth, const btVector3& n) {
        if (depth > deepest) {
            deepest = depth;
            push = n * depth;
        }
    }
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                             const btCollisionObjectWrapper*, int, int) override {
        float d = float(cp.getDistance());
        if (d >= -1e-4f) return 0;
        // The normal points from body 1 to body 0.
        btVector3 n = w0->getCollisionObject()->getUserPointer() == self ? cp.m_normalWorldOnB : -cp.m_normalWorldOnB;
        Offer(-d, n);
        return 0;
    }
};

}  // namespace

// The mover's sweep: exact against upright shapes, the library's convex
// sweep against anything else.
bool Overlaps(const btBroadphaseProxy* p, const btVector3& lo, const btVector3& hi) {
    return p->m_aabbMin.x() <= hi.x() && p->m_aabbMax.x() >= lo.x() && p->m_aabbMin.y() <= hi.y() &&
           p->m_aabbMax.y() >= lo.y() && p->m_aabbMin.z() <= hi.z() && p->m_aabbMax.z() >= lo.z();
}

// What one move can meet, found once for all its sweeps and contact tests:
// the solid colliders (of the layers it meets, not its own parts) within
// `reach` of the capsule at `core.from`.
static void GatherMoverCandidates(PhysicsImpl& impl, const ColliderBody* self, const SweptCore& core, float reach) {
    btVector3 lo, hi;
    SweptBounds(core, lo, hi);
    lo -= btVector3(reach, reach, reach);
    hi += btVector3(reach, reach, reach);
    Gather gather(impl.moverScratch);
    impl.broadphase.aabbTest(lo, hi, gather);
    const uint32_t mask = Physics::CollisionMask(self->layer);
    std::erase_if(impl.moverScratch, [&](const btBroadphaseProxy* p) { return !MoverMeets(self, mask, p); });
}

// Sweeps and contact tests of a move go through the candidates gathered for
// it (GatherMoverCandidates) while the capsule is upright.
static void SweepMover(PhysicsImpl& impl, const ColliderBody* self, const SweptCore& core,
                       btCollisionWorld::ConvexResultCallback& cb) {
    auto* shape = static_cast<btConvexShape*>(self->shape.get());
    const btTransform from(btQuaternion::getIdentity(), core.from), to(btQuaternion::getIdentity(), core.to);
    if (!core.valid) {
        impl.world.convexSweepTest(shape, from, to, cb);
        return;
    }
    btVector3 lo, hi;
    SweptBounds(core, lo, hi);
    const btVector3 dir = (core.to - core.from).normalized();
    for (const btBroadphaseProxy* proxy : impl.moverScratch) {
        if (!Overlaps(proxy, lo, hi)) continue;
        auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        UprightShape other;
        if (!DescribeUpright(o, other)) {
            btCollisionObjectWrapper wrap(nullptr, o->getCollisionShape(), o, o->getWorldTransform(), -1, -1);
            btCollisionWorld::objectQuerySingleInternal(shape, from, to, &wrap, cb, 0);
            continue;
        }
        const float t = FirstTouch(other, core);
        if (t < 0 || t > float(cb.m_closestHitFraction)) continue;
        btVector3 n, point;
        TouchAt(other, core, core.from.lerp(core.to, t), -dir, n, point);
        btCollisionWorld::LocalConvexResult hit(o, nullptr, n, point, t);
        cb.addSingleResult(hit, true);
    }
}

// How far the mover's capsule sits inside solid colliders: the deepest push out.
static void ContactsOfMover(PhysicsImpl& impl, const ColliderBody* self, const SweptCore& core, MoverContacts& cb) {
    if (!core.valid) {
        impl.world.contactTest(self->obj.get(), cb);
        return;
    }
    btVector3 lo, hi;
    SweptBounds(core, lo, hi);
    for (const btBroadphaseProxy* proxy : impl.moverScratch) {
        if (!Overlaps(proxy, lo, hi)) continue;
        auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        UprightShape other;
        const CoreGap gap = DescribeUpright(o, other) ? GapAt(other, core, core.from) : CoreGap{{0, 0, 0}};
        const float d2 = gap.Length2();
        if (d2 <= 1e-12f) {
            // Cores overlap (or not an upright shape): the library finds the way out.
            impl.world.contactPairTest(self->obj.get(), const_cast<btCollisionObject*>(o), cb);
            continue;
        }
        const float d = std::sqrt(d2);
        const float depth = core.radius + other.radius - d;
        if (depth <= 1e-4f) continue;
        btVector3 n, point;
        TouchAt(other, core, core.from, btVector3(0, 1, 0), n, point);
        cb.Offer(depth, n);
    }
}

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
    QueryScope solidOnly(broadphase, true, Physics::CollisionMask(self->layer));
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
        SweptCore path = core;
        path.from = ToBt(pos);
        path.to = ToBt(pos + dir * (len + skin));
        SweepMover(*this, self, path, cb);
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
    // As far as this move can take the capsule: the move, a step up, the
    // skin and the ground probe.
    const float reach = glm::length(delta) + std::max(0.0f, cc->stepOffset) + 2 * skin + 0.07f;
    auto gather = [&] {
        SweptCore here = core;
        here.from = here.to = ToBt(pos);
        GatherMoverCandidates(*this, self, here, reach);
    };
    if (core.valid) gather();
    const Vec3 beforePush = pos;
    for (int i = 0; i < 3; ++i) {
        MoverContacts cb(self);
        SweptCore here = core;
        here.from = here.to = ToBt(pos);
        ContactsOfMover(*this, self, here, cb);
        if (cb.deepest <= 0) break;
        pos += FromBt(cb.push) + math::Normalized(FromBt(cb.push)) * skin * 0.5f;
        place(pos);
    }
    // Pushed out further than the gathering allowed for: gather again.
    if (core.valid && glm::length(pos - beforePush) > 0.01f) gather();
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
        SweptCore path = core;
        path.from = ToBt(pos);
        path.to = ToBt(pos - Vec3(0, probe, 0));
        SweepMover(*this, self, path, cb);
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
