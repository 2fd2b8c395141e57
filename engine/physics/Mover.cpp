// The capsule mover: its exact sweeps against upright shapes, and the
// passes of one move (see Mover.h).
#include "engine/physics/Mover.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/PhysicsImpl.h"

namespace eng {

namespace {

constexpr int kSideIterations = 4;
constexpr int kDownIterations = 3;
constexpr float kTiny = 1e-5f;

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

// The solid colliders a box overlaps that the mover meets, each described
// once, gathered into a reused list.
struct GatherCandidates : btBroadphaseAabbCallback {
    std::vector<MoverCandidate>& out;
    const ColliderBody* self;
    uint32_t mask;
    GatherCandidates(std::vector<MoverCandidate>& o, const ColliderBody* s)
        : out(o), self(s), mask(Physics::CollisionMask(s->layer)) {
        out.clear();
    }
    bool process(const btBroadphaseProxy* proxy) override {
        if (!MoverMeets(self, mask, proxy)) return true;
        MoverCandidate& c = out.emplace_back();
        c.proxy = proxy;
        c.obj = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        c.upright = DescribeUpright(c.obj, c.shape);
        return true;
    }
};

bool Overlaps(const btBroadphaseProxy* p, const btVector3& lo, const btVector3& hi) {
    return p->m_aabbMin.x() <= hi.x() && p->m_aabbMax.x() >= lo.x() && p->m_aabbMin.y() <= hi.y() &&
           p->m_aabbMax.y() >= lo.y() && p->m_aabbMin.z() <= hi.z() && p->m_aabbMax.z() >= lo.z();
}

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

}  // namespace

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

// ---- the sweeps ----------------------------------------------------------------------

// The mover's sweep: exact against upright shapes, the library's convex
// sweep against anything else.
void Mover::SweepCore(const SweptCore& path, btCollisionWorld::ConvexResultCallback& cb) {
    auto* shape = static_cast<btConvexShape*>(self_->shape.get());
    const btTransform from(btQuaternion::getIdentity(), path.from), to(btQuaternion::getIdentity(), path.to);
    if (!path.valid) {
        impl_.world.convexSweepTest(shape, from, to, cb);
        return;
    }
    btVector3 lo, hi;
    SweptBounds(path, lo, hi);
    const btVector3 dir = (path.to - path.from).normalized();
    for (const MoverCandidate& c : impl_.moverScratch) {
        if (!Overlaps(c.proxy, lo, hi)) continue;
        if (!c.upright) {
            btCollisionObjectWrapper wrap(nullptr, c.obj->getCollisionShape(), c.obj, c.obj->getWorldTransform(), -1,
                                          -1);
            btCollisionWorld::objectQuerySingleInternal(shape, from, to, &wrap, cb, 0);
            continue;
        }
        const float t = FirstTouch(c.shape, path);
        if (t < 0 || t > float(cb.m_closestHitFraction)) continue;
        btVector3 n, point;
        TouchAt(c.shape, path, path.from.lerp(path.to, t), -dir, n, point);
        btCollisionWorld::LocalConvexResult hit(c.obj, nullptr, n, point, t);
        cb.addSingleResult(hit, true);
    }
}

// How far the mover's capsule sits inside solid colliders: the deepest push out.
void Mover::ContactsAt(const SweptCore& here, MoverContacts& cb) {
    if (!here.valid) {
        impl_.world.contactTest(self_->obj.get(), cb);
        return;
    }
    btVector3 lo, hi;
    SweptBounds(here, lo, hi);
    for (const MoverCandidate& c : impl_.moverScratch) {
        if (!Overlaps(c.proxy, lo, hi)) continue;
        const CoreGap gap = c.upright ? GapAt(c.shape, here, here.from) : CoreGap{{0, 0, 0}};
        const float d2 = gap.Length2();
        if (d2 <= 1e-12f) {
            // Cores overlap (or not an upright shape): the library finds the way out.
            impl_.world.contactPairTest(self_->obj.get(), const_cast<btCollisionObject*>(c.obj), cb);
            continue;
        }
        const float d = std::sqrt(d2);
        const float depth = here.radius + c.shape.radius - d;
        if (depth <= 1e-4f) continue;
        btVector3 n, point;
        TouchAt(c.shape, here, here.from, btVector3(0, 1, 0), n, point);
        cb.Offer(depth, n);
    }
}

// ---- one move -----------------------------------------------------------------------

Mover::Mover(PhysicsImpl& impl, CharacterController* cc, ColliderBody* self, const Vec3& delta)
    : impl_(impl), cc_(cc), self_(self), delta_(delta) {}

bool Mover::Setup() {
    if (!self_) return false;
    if (!self_->built || self_->needsRebuild) impl_.SyncOne(self_);
    if (!self_->inWorld) return false;
    auto* shape = static_cast<btConvexShape*>(self_->shape.get());
    if (shape->getShapeType() == CAPSULE_SHAPE_PROXYTYPE) {
        auto* cap = static_cast<btCapsuleShape*>(shape);
        core_.valid = cap->getUpAxis() == 1;
        core_.halfHeight = float(cap->getHalfHeight());
        core_.radius = float(cap->getRadius());
    }
    Transform& t = cc_->transform();
    start_ = t.position();
    offset_ = t.rotation() * self_->offPos;
    pos_ = start_ + offset_;
    skin_ = std::max(0.0f, cc_->skinWidth);
    cosLimit_ = std::cos(std::clamp(cc_->slopeLimit, 0.0f, 90.0f) * math::kDeg2Rad);
    // As far as this move can take the capsule: the move, a step up, the
    // skin and the ground probe.
    reach_ = glm::length(delta_) + std::max(0.0f, cc_->stepOffset) + 2 * skin_ + 0.07f;
    return true;
}

void Mover::Place(const Vec3& p) {
    self_->obj->setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBt(p)));
}

// What this move can meet, found once for all its sweeps and contact tests:
// the solid colliders (of the layers it meets, not its own parts) within
// reach of the capsule where it is now.
void Mover::Gather() {
    if (!core_.valid) return;
    SweptCore here = core_;
    here.from = here.to = ToBt(pos_);
    btVector3 lo, hi;
    SweptBounds(here, lo, hi);
    lo -= btVector3(reach_, reach_, reach_);
    hi += btVector3(reach_, reach_, reach_);
    GatherCandidates gather(impl_.moverScratch, self_);
    impl_.broadphase.aabbTest(lo, hi, gather);
}

// Out of anything the capsule was left inside (a mover placed in a wall, a
// collider that moved into it).
void Mover::PushOut() {
    Place(pos_);
    Gather();
    const Vec3 beforePush = pos_;
    for (int i = 0; i < 3; ++i) {
        MoverContacts cb(self_);
        SweptCore here = core_;
        here.from = here.to = ToBt(pos_);
        ContactsAt(here, cb);
        if (cb.deepest <= 0) break;
        pos_ += FromBt(cb.push) + math::Normalized(FromBt(cb.push)) * skin_ * 0.5f;
        Place(pos_);
    }
    // Pushed out further than the gathering allowed for: gather again.
    if (glm::length(pos_ - beforePush) > 0.01f) Gather();
}

// Sweeps from the capsule's centre by `move`; moves as far as it can
// (keeping the skin) and returns true with the hit normal when something is
// in the way.
bool Mover::Sweep(const Vec3& move, Vec3& normal) {
    const float len = glm::length(move);
    if (len < kTiny) return false;
    const Vec3 dir = move / len;
    MoverSweep cb(self_, ToBt(dir));
    SweptCore path = core_;
    path.from = ToBt(pos_);
    path.to = ToBt(pos_ + dir * (len + skin_));
    SweepCore(path, cb);
    if (!cb.hitObject) {
        pos_ += move;
        return false;
    }
    const float travel = std::clamp(float(cb.m_closestHitFraction) * (len + skin_) - skin_, 0.0f, len);
    pos_ += dir * travel;
    normal = FromBt(cb.normal);
    lastPoint_ = FromBt(cb.point);
    NoteHit(cb, normal);
    return true;
}

// The first touch of each collider in this move, for OnControllerColliderHit.
void Mover::NoteHit(const MoverSweep& cb, const Vec3& normal) {
    auto* r = static_cast<ColliderBody*>(cb.hitObject->getUserPointer());
    for (auto& h : cc_->hits_)
        if (h.collider == r->collider) return;
    ControllerHit h;
    h.controller = cc_;
    h.collider = r->collider;
    h.gameObject = r->collider->gameObject();
    h.point = FromBt(cb.point);
    h.normal = normal;
    cc_->hits_.push_back(h);
}

// One try of the three passes; false when a step-up ended on something that
// is not a step (too steep, or its edge above the step offset).
bool Mover::Passes(float step) {
    Vec3 n;
    // Up: the step offset (so the side pass clears low ledges) and any rise.
    const float rise = std::max(delta_.y, 0.0f);
    const float beforeUp = pos_.y;
    if (step + rise > 0 && Sweep(Vec3(0, step + rise, 0), n)) flags_ |= kCollidedAbove;
    lifted_ = pos_.y - beforeUp;
    const float stepUsed = std::min(lifted_, step);
    Along();
    return Down(stepUsed);
}

// Along: slide on walls; walkable slopes are climbed, but an edge above the
// step offset is a wall whatever the cap makes of its normal.
void Mover::Along() {
    const float stepLimit = std::max(0.0f, cc_->stepOffset) + 1e-3f;
    Vec3 remaining(delta_.x, 0, delta_.z);
    Vec3 n;
    for (int i = 0; i < kSideIterations && glm::length(remaining) > kTiny; ++i) {
        const Vec3 before = pos_;
        if (!Sweep(remaining, n)) break;
        const float done = glm::length(pos_ - before);
        const float len = glm::length(remaining);
        Vec3 left = remaining * (len > 0 ? (1 - done / len) : 0.0f);
        if (Walkable(n) && lastPoint_.y - footY_ <= stepLimit) {
            flags_ |= kCollidedBelow;
            left -= n * glm::dot(left, n);
        } else {
            flags_ |= kCollidedSides;
            const Vec3 wall = math::Normalized(Vec3(n.x, 0, n.z));
            if (glm::dot(wall, wall) < 0.5f) break;  // a ceiling edge
            left -= wall * glm::dot(left, wall);
            left.y = 0;
        }
        remaining = left;
    }
}

// Down: take back the step and any fall; stop on walkable ground, slide down
// steeper surfaces. False when the step taken up did not land on a step.
bool Mover::Down(float stepUsed) {
    const float stepLimit = std::max(0.0f, cc_->stepOffset) + 1e-3f;
    const float fall = std::max(-delta_.y, 0.0f);
    Vec3 remaining(0, -(stepUsed + fall), 0);
    Vec3 n;
    for (int i = 0; i < kDownIterations && glm::length(remaining) > kTiny; ++i) {
        const Vec3 before = pos_;
        if (!Sweep(remaining, n)) break;
        const bool onStep = Walkable(n) && lastPoint_.y - footY_ <= stepLimit;
        if (i == 0 && stepUsed > 0 && !onStep) return false;
        if (Walkable(n)) {
            flags_ |= kCollidedBelow;
            landed_ = true;
            break;
        }
        flags_ |= kCollidedSides;
        const float done = glm::length(pos_ - before);
        const float len = glm::length(remaining);
        const Vec3 left = remaining * (len > 0 ? (1 - done / len) : 0.0f);
        remaining = left - n * glm::dot(left, n);
    }
    return true;
}

// Ground under the capsule after the move: a short probe that leaves the
// capsule where it is.
bool Mover::ProbeGround() {
    MoverSweep cb(self_, btVector3(0, -1, 0));
    const float probe = skin_ + 0.05f;
    SweptCore path = core_;
    path.from = ToBt(pos_);
    path.to = ToBt(pos_ - Vec3(0, probe, 0));
    SweepCore(path, cb);
    const bool grounded = cb.hitObject && Walkable(FromBt(cb.normal));
    if (grounded) flags_ |= kCollidedBelow;
    return grounded;
}

void Mover::Finish(bool grounded) {
    Place(pos_);
    impl_.world.updateSingleAabb(self_->obj.get());
    Transform& t = cc_->transform();
    end_ = pos_ - offset_;
    t.SetPosition(end_);
    self_->lastPos = t.position();
    self_->lastRot = t.rotation();
    const float dt = Time::DeltaTime();
    cc_->velocity_ = dt > 0 ? (end_ - start_) / dt : Vec3(0);
    cc_->grounded_ = grounded;
    cc_->flags_ = flags_;
}

// Tells the mover's components what it touched, once per collider, after
// the move is done (a hit handler that moves it again reports nothing).
void Mover::DeliverHits() {
    if (cc_->hits_.empty() || cc_->delivering_ > 0) return;
    const Vec3 dirMove = math::Normalized(delta_);
    const float moved = glm::length(end_ - start_);
    cc_->deliver_.assign(cc_->hits_.begin(), cc_->hits_.end());
    ++cc_->delivering_;
    Ref<GameObject> me(cc_->gameObject());
    for (ControllerHit& h : cc_->deliver_) {
        h.moveDirection = dirMove;
        h.moveLength = moved;
        GameObject* go = me.get();
        for (size_t i = 0; go && go->activeInHierarchy() && i < go->components().size(); ++i)
            go->components()[i]->OnControllerColliderHit(h);
    }
    --cc_->delivering_;
}

uint8_t Mover::Run() {
    if (!Setup()) return 0;
    {
        // The mover meets solid colliders only: its queries skip the
        // triggers (what hears of the hits afterwards may query anything).
        QueryScope solidOnly(impl_.broadphase, true, Physics::CollisionMask(self_->layer));
        cc_->hits_.clear();
        PushOut();
        const Vec3 settled = pos_;
        auto* capsule = static_cast<btCapsuleShape*>(self_->shape.get());
        footY_ = pos_.y - float(capsule->getHalfHeight() + capsule->getRadius());
        const bool stepping =
            cc_->grounded_ && glm::length(Vec3(delta_.x, 0, delta_.z)) > kTiny && delta_.y <= 0;
        if (!Passes(stepping ? std::max(0.0f, cc_->stepOffset) : 0.0f)) {
            // Not a step after all: the plain move, without lifting.
            pos_ = settled;
            flags_ = 0;
            cc_->hits_.clear();
            landed_ = false;
            Passes(0);
        }
        const bool grounded = landed_ || ((delta_.y <= 0 || lifted_ < kTiny) && ProbeGround());
        Finish(grounded);
    }
    DeliverHits();
    return flags_;
}

uint8_t PhysicsImpl::Move(CharacterController* cc, const Vec3& delta) { return Mover(*this, cc, cc->body_, delta).Run(); }

}  // namespace eng
