/*
 * Keeps a Bullet world in step with the game's colliders, rigid bodies and joints, and answers
 * ray, sweep and overlap queries from it. A collider gets a record when registered, and the next
 * sync builds the Bullet object from it; later syncs compare the record with the component and
 * apply the difference. Each physics step syncs, simulates, writes simulated poses back to the
 * transforms, then turns the step's touches into enter and exit callbacks. Queries sync first when
 * the frame has not been synced yet, then walk a broadphase split by layer and kind. The record's
 * last pose is the link between both directions: it tells a move made by game code from one the
 * simulation wrote itself.
 */
#include "engine/physics/PhysicsWorld.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>

#include "engine/core/BlockPool.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/physics/PhysicsImpl.h"

#include <BulletCollision/CollisionDispatch/btSimulationIslandManager.h>

namespace eng {

namespace {

// Dimensions a collider is built from, with the object's scale applied.
struct ShapeDesc {
    Collider::Shape type;
    Vec3 center, dims, scale;
};

// Sizes take the absolute scale, so a mirrored object (scale -2) still gets a positive shape.
// SyncOne calls this again and compares the result with the record to notice a changed collider.
ShapeDesc DescOf(const Collider* c) {
    return ShapeDesc{c->shape(), c->center, c->Dimensions(), glm::abs(c->gameObject()->transform().lossyScale())};
}

// Each size has a floor (half extent or radius 1e-3), so a zero scale still yields a shape with
// volume.
std::unique_ptr<btCollisionShape> MakeShape(const ShapeDesc& s) {
    const Vec3& k = s.scale;
    switch (s.type) {
        case Collider::Shape::Box: {
            Vec3 half = glm::max(glm::abs(s.dims * k) * 0.5f, Vec3(1e-3f));
            auto box = std::make_unique<btBoxShape>(ToBt(half));
            // The margin is at most half of the thinnest half extent. A 2 x 1 x 0.1 box has half
            // extents 1, 0.5 and 0.05, so its margin is 0.025; a thick box gets 0.04. setMargin
            // keeps the outer size as it was.
            box->setMargin(std::min(0.04f, std::min(half.x, std::min(half.y, half.z)) * 0.5f));
            return box;
        }
        // A sphere cannot stretch, so the largest axis scale counts: radius 0.5 under scale (1, 2,
        // 1) becomes 1.
        case Collider::Shape::Sphere:
            return std::make_unique<btSphereShape>(std::max(1e-3f, s.dims.x * std::max(k.x, std::max(k.y, k.z))));
        case Collider::Shape::Capsule: {
            // For a capsule, dims holds radius, height and axis index. The radius grows with the
            // larger scale across the axis, the height with the scale along it.
            int axis = int(s.dims.z);
            float across = axis == 0 ? std::max(k.y, k.z) : axis == 1 ? std::max(k.x, k.z) : std::max(k.x, k.y);
            float r = std::max(1e-3f, s.dims.x * across);
            float h = s.dims.y * k[axis];
            // Bullet wants the height of the cylinder without its caps. Radius 0.5 and height 2
            // leave 1; with the radius scaled to 1 nothing is left and the capsule is a sphere.
            float cyl = std::max(0.0f, h - 2 * r);
            if (axis == 0) return std::make_unique<btCapsuleShapeX>(r, cyl);
            if (axis == 2) return std::make_unique<btCapsuleShapeZ>(r, cyl);
            return std::make_unique<btCapsuleShape>(r, cyl);
        }
    }
    return nullptr;
}

// Number of ancestors, 0 for a root. It is the first sort key of dynamicOrder, which places
// parents before their children.
int DepthOf(const GameObject* go) {
    int d = 0;
    for (const Transform* t = go->transform().parent(); t; t = t->parent()) ++d;
    return d;
}

// The nearest live rigid body, starting at the object itself and walking up. A body that is not
// live is passed over, so the colliders below it can fall to one further up.
Rigidbody* LiveRigidbodyOf(const GameObject* go) {
    for (const Transform* t = &go->transform(); t; t = t->parent())
        if (auto* rb = t->gameObject()->GetComponent<Rigidbody>(); rb && rb->live()) return rb;
    return nullptr;
}

// Turns an object's pose into that of its Bullet object, whose origin is the shape's centre. A
// character controller's shape keeps the identity rotation whatever its object does. WriteBack
// undoes the offset, so the two must change together.
btTransform ShapePose(const ColliderBody* r, const Vec3& pos, const Quat& rot) {
    Quat q = r->isController ? Quat(1, 0, 0, 0) : rot;
    return btTransform(ToBt(q), ToBt(pos + rot * r->offPos));
}

// Unity-style drag (v /= 1 + drag dt) as Bullet damping ((1 - d)^dt).
float Damping(float drag) { return std::clamp(1.0f - std::exp(-std::max(0.0f, drag)), 0.0f, 1.0f); }

// Build stores the record as the user pointer of each object it makes, which is how callbacks get
// from Bullet back to the collider.
ColliderBody* RecordOf(const btCollisionObject* o) {
    return o ? static_cast<ColliderBody*>(o->getUserPointer()) : nullptr;
}

// Tells `self` about `other`: first the components of its own object, then those of its rigid
// body's object when that is a different one.
void Deliver(Collider* self, Collider* other, bool enter) {
    auto send = [&](GameObject* go) {
        Ref<GameObject> ref(go);
        // The reference, the size and the active state are looked at again for each component,
        // because a callback may destroy or switch off the object or change its component list.
        for (size_t i = 0; ref && i < go->components().size(); ++i) {
            if (!go->activeInHierarchy()) return;
            Component* c = go->components()[i].get();
            if (enter)
                c->OnTriggerEnter(other);
            else
                c->OnTriggerExit(other);
        }
    };
    GameObject* go = self->gameObject();
    Rigidbody* rb = self->attachedRigidbody();
    send(go);
    if (rb && rb->gameObject() != go) send(rb->gameObject());
}

}  // namespace

// ---- records --------------------------------------------------------------------------

// Bullet's heap use, counted. Its small objects (tree nodes, bodies, shapes,
// pair arrays) come from the block pool, so colliders switched on and off in
// a fight (pooled shots) reuse the same memory instead of the heap's. The
// pool frees anything it did not hand out with free(), so memory taken
// before this was installed is released correctly. Under the address
// sanitizer Bullet keeps plain malloc, so misuse of its memory is still seen.
std::atomic<long> g_libraryAllocations{0};
// The counter is a statistic read by LibraryAllocations and orders nothing, so relaxed increments
// are enough. Each branch here must match the one in CountingFree: memory from one allocator
// cannot go back to the other.
void* CountingAlloc(size_t n) {
    g_libraryAllocations.fetch_add(1, std::memory_order_relaxed);
#if defined(__SANITIZE_ADDRESS__)
    return std::malloc(n);
#else
    return BlockPool::Allocate(n);
#endif
}
void CountingFree(void* p) {
#if defined(__SANITIZE_ADDRESS__)
    std::free(p);
#else
    BlockPool::Free(p);
#endif
}

bool PairFilter::needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const {
    // Both directions must agree: each side's layer bit has to be in the other side's mask.
    if (!(p0->m_collisionFilterGroup & p1->m_collisionFilterMask) || !(p1->m_collisionFilterGroup & p0->m_collisionFilterMask))
        return false;
    const ColliderBody* a = RecordOf(static_cast<btCollisionObject*>(p0->m_clientObject));
    const ColliderBody* b = RecordOf(static_cast<btCollisionObject*>(p1->m_clientObject));
    // An object without a record is judged by its layers alone.
    if (!a || !b) return true;
    // Parts of one character, such as its capsule and the limbs below it, carry the same mover
    // serial and never pair. This also keeps their triggers from reporting each other.
    if (PhysicsImpl::SameFamily(a, b)) return false;
    // Only a trigger's touches and a simulated body's contacts are read; two
    // solid colliders that nothing simulates (movers, scenery) need no pair.
    return a->trigger || b->trigger || a->dynamic() || b->dynamic();
}

// ---- the broadphase --------------------------------------------------------------------

namespace {

// How far a leaf's box reaches past its proxy's, so small moves stay inside.
constexpr btScalar kLeafMargin = 0.05f;

// The no-contact-response flag marks a trigger for the broadphase. createProxy reads it to choose
// a tree, so it has to be set before the object is added; a later change needs Refile.
bool IsSolid(const btCollisionObject* o) { return !(o->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE); }

// Hands each leaf to the callback and ignores its answer, so a callback cannot end the walk by
// returning false. The cast from the leaf's void pointer needs btBroadphaseProxy to stay at the
// very start of LayerProxy, which a virtual method in LayerProxy would upset.
struct LeafVisitor : btDbvt::ICollide {
    btBroadphaseAabbCallback& cb;
    explicit LeafVisitor(btBroadphaseAabbCallback& c) : cb(c) {}
    void Process(const btDbvtNode* leaf) override { cb.process(static_cast<btBroadphaseProxy*>(leaf->data)); }
};

struct RayVisitor : btDbvt::ICollide {
    btBroadphaseRayCallback& cb;
    explicit RayVisitor(btBroadphaseRayCallback& c) : cb(c) {}
    void Process(const btDbvtNode* leaf) override { cb.process(static_cast<btBroadphaseProxy*>(leaf->data)); }
};

// Pairs whose padded boxes no longer overlap are dropped (with their manifolds).
struct StalePairs : btOverlapCallback {
    // Returning true makes the cache drop the pair. The test uses the padded leaf boxes, the same
    // ones FindPairs searches with; testing the tight boxes would drop pairs that no later search
    // brings back while both stay inside their padding.
    bool processOverlap(btBroadphasePair& pair) override {
        auto* a = static_cast<LayerProxy*>(pair.m_pProxy0);
        auto* b = static_cast<LayerProxy*>(pair.m_pProxy1);
        return !Intersect(a->leaf->volume, b->leaf->volume);
    }
};

}  // namespace

LayeredBroadphase::LayeredBroadphase() {
    proxies.reserve(512);
    freeProxies.reserve(512);
}

LayeredBroadphase::~LayeredBroadphase() = default;

// The tree is chosen by the proxy's layer and kind, so neither may change while its leaf is in a
// tree. The occupied bit lets pair searches and queries pass over empty trees.
void LayeredBroadphase::Insert(LayerProxy* p, const btDbvtVolume& v) {
    p->leaf = TreeOf(p).insert(v, p);
    occupied[p->solid ? 0 : 1] |= 1u << p->layer;
}

// Has to run while layer and kind still name the tree the leaf is in. The occupied bit goes only
// with the tree's last leaf.
void LayeredBroadphase::Remove(LayerProxy* p) {
    btDbvt& tree = TreeOf(p);
    tree.remove(p->leaf);
    p->leaf = nullptr;
    if (tree.m_leaves == 0) occupied[p->solid ? 0 : 1] &= ~(1u << p->layer);
}

// Called by Bullet when an object enters the world. It files the padded box and looks for pairs at
// once, so the filter already reads the object's record here: Build must have set the user
// pointer, trigger, body and kinematic fields by then.
btBroadphaseProxy* LayeredBroadphase::createProxy(const btVector3& aabbMin, const btVector3& aabbMax, int shapeType,
                                                  void* userPtr, int group, int mask, btDispatcher* d) {
    (void)shapeType;
    // Kept for Repair and Refile, which are handed no dispatcher but need one to release the
    // contact data of removed pairs.
    dispatcher = d;
    LayerProxy* p;
    if (!freeProxies.empty()) {
        p = freeProxies.back();
        freeProxies.pop_back();
    } else {
        proxies.push_back(std::make_unique<LayerProxy>());
        p = proxies.back().get();
    }
    p->m_clientObject = userPtr;
    p->m_collisionFilterGroup = group;
    p->m_collisionFilterMask = mask;
    p->m_aabbMin = aabbMin;
    p->m_aabbMax = aabbMax;
    // A reused proxy gets a new id too, because the pair cache hashes pairs by the ids of their
    // two proxies.
    p->m_uniqueId = ++uid;
    const uint32_t g = uint32_t(group);
    // The group is the single bit 1 << layer, so counting trailing zeros gives the layer back:
    // group 8 is layer 3. The unsigned copy keeps layer 31 working, and a zero group, for which
    // the builtin is undefined, goes to layer 0.
    p->layer = g ? __builtin_ctz(g) : 0;
    p->solid = IsSolid(static_cast<btCollisionObject*>(userPtr));
    p->live = true;
    btDbvtVolume v = btDbvtVolume::FromMM(aabbMin, aabbMax);
    v.Expand(btVector3(kLeafMargin, kLeafMargin, kLeafMargin));
    Insert(p, v);
    FindPairs(p);
    return p;
}

// Pairs go first, while the proxy is still whole, and their contact data goes with them. The
// memory stays in `proxies`; the free list only makes it available to the next createProxy.
void LayeredBroadphase::destroyProxy(btBroadphaseProxy* proxy, btDispatcher* d) {
    auto* p = static_cast<LayerProxy*>(proxy);
    pairCache.removeOverlappingPairsContainingProxy(p, d);
    Remove(p);
    p->live = false;
    p->m_clientObject = nullptr;
    freeProxies.push_back(p);
}

void LayeredBroadphase::setAabb(btBroadphaseProxy* proxy, const btVector3& aabbMin, const btVector3& aabbMax,
                                btDispatcher*) {
    auto* p = static_cast<LayerProxy*>(proxy);
    // The tight box is stored on every call, as Bullet's own tests read it, even when the tree is
    // left alone below.
    p->m_aabbMin = aabbMin;
    p->m_aabbMax = aabbMax;
    btDbvtVolume v = btDbvtVolume::FromMM(aabbMin, aabbMax);
    // Most small moves end here. A box from 0 to 1 has a leaf from -0.05 to 1.05: moving it by
    // 0.03 still fits, while moving it by 0.06 reaches 1.06, so the leaf becomes 0.01 to 1.11 and
    // pairs are searched again.
    if (p->leaf->volume.Contain(v)) return;
    TreeOf(p).update(p->leaf, v, kLeafMargin);
    moved = true;
    FindPairs(p);
}

void LayeredBroadphase::getAabb(btBroadphaseProxy* proxy, btVector3& aabbMin, btVector3& aabbMax) const {
    aabbMin = proxy->m_aabbMin;
    aabbMax = proxy->m_aabbMax;
}

// Together with the padded leaves this keeps one rule: two leaves that overlap and pass the filter
// have a pair. Whichever proxy left its box last has searched for the other, so resting objects
// need not search. Adding a pair that already exists changes nothing.
void LayeredBroadphase::FindPairs(LayerProxy* p) {
    struct Pairer : btDbvt::ICollide {
        LayeredBroadphase& bp;
        LayerProxy* self;
        Pairer(LayeredBroadphase& b, LayerProxy* s) : bp(b), self(s) {}
        void Process(const btDbvtNode* leaf) override {
            auto* other = static_cast<LayerProxy*>(leaf->data);
            if (other != self) bp.pairCache.addOverlappingPair(self, other);
        }
    } pairer(*this, p);
    const uint32_t meets = uint32_t(p->m_collisionFilterMask);
    for (int kind = 0; kind < 2; ++kind)
        for (uint32_t layers = meets & occupied[kind]; layers; layers &= layers - 1) {
            // `layers &= layers - 1` clears the lowest set bit, so a mask of binary 1010 visits
            // layer 1, then layer 3. The member `stack` is scratch shared by all tree walks here,
            // so nothing called during one may start another.
            btDbvt& tree = trees[__builtin_ctz(layers)][kind];
            tree.collideTVNoStackAlloc(tree.m_root, p->leaf->volume, stack, pairer);
        }
}

// Kind 0 is solid and kind 1 trigger, so a solid-only scope stops after the first round. The scope
// lives in the broadphase's own fields, which QueryScope sets and puts back; without a scope every
// occupied tree is walked.
template <class Fn>
void LayeredBroadphase::ForQueryTrees(Fn&& fn) {
    for (int kind = 0; kind < (solidOnly ? 1 : 2); ++kind)
        for (uint32_t layers = queryLayers & occupied[kind]; layers; layers &= layers - 1)
            fn(trees[__builtin_ctz(layers)][kind]);
}

void LayeredBroadphase::rayTest(const btVector3& rayFrom, const btVector3& rayTo, btBroadphaseRayCallback& cb,
                                const btVector3& aabbMin, const btVector3& aabbMax) {
    RayVisitor visitor(cb);
    ForQueryTrees([&](btDbvt& tree) {
        // The callback brings the inverse direction, signs and length that Bullet worked out for
        // the ray. For a convex sweep the two bounds hold the box of the swept shape, and for a
        // plain ray they are zero.
        tree.rayTestInternal(tree.m_root, rayFrom, rayTo, cb.m_rayDirectionInverse, cb.m_signs, cb.m_lambda_max,
                             aabbMin, aabbMax, stack, visitor);
    });
}

// Reports everything whose padded box meets the bounds, so results can lie slightly outside them.
// Callers need an exact test of their own, as OverlapSphere has.
void LayeredBroadphase::aabbTest(const btVector3& aabbMin, const btVector3& aabbMax, btBroadphaseAabbCallback& cb) {
    LeafVisitor visitor(cb);
    const btDbvtVolume bounds = btDbvtVolume::FromMM(aabbMin, aabbMax);
    ForQueryTrees([&](btDbvt& tree) { tree.collideTVNoStackAlloc(tree.m_root, bounds, stack, visitor); });
}

void LayeredBroadphase::calculateOverlappingPairs(btDispatcher* d) {
    // Keep the trees shallow as leaves move (a pass or so per tree and step).
    for (int kind = 0; kind < 2; ++kind)
        for (uint32_t layers = occupied[kind]; layers; layers &= layers - 1) {
            btDbvt& tree = trees[__builtin_ctz(layers)][kind];
            // The effort grows slowly with the tree: 250 leaves get 3 passes, and fewer than 100
            // get one.
            tree.optimizeIncremental(1 + tree.m_leaves / 100);
        }
    // New pairs were already added by createProxy and setAabb; what remains is dropping old ones.
    // With no leaf moved since the last clean-up, none can have come apart.
    if (!moved) return;
    moved = false;
    StalePairs stale;
    pairCache.processAllOverlappingPairs(&stale, d);
}

// The union of the root boxes of all trees that have leaves. An empty broadphase gives a
// zero-sized box at the origin.
void LayeredBroadphase::getBroadphaseAabb(btVector3& aabbMin, btVector3& aabbMax) const {
    btDbvtVolume bounds = btDbvtVolume::FromCR(btVector3(0, 0, 0), 0);
    bool any = false;
    for (const auto& layer : trees)
        for (const btDbvt& tree : layer) {
            if (!tree.m_root) continue;
            if (any)
                Merge(bounds, tree.m_root->volume, bounds);
            else
                bounds = tree.m_root->volume;
            any = true;
        }
    aabbMin = bounds.Mins();
    aabbMax = bounds.Maxs();
}

// The filter ran when the old pairs were made, so after a change to what it reads the pairs are
// removed and searched again. An object that is not in the world has no handle and is left alone.
void LayeredBroadphase::Repair(btCollisionObject* o) {
    auto* p = static_cast<LayerProxy*>(o->getBroadphaseHandle());
    if (!p) return;
    pairCache.removeOverlappingPairsContainingProxy(p, dispatcher);
    FindPairs(p);
}

void LayeredBroadphase::Refile(btCollisionObject* o) {
    auto* p = static_cast<LayerProxy*>(o->getBroadphaseHandle());
    // The collision flags must already hold the new state: the proxy still has the old kind, and
    // the difference is what starts the move to the other tree.
    if (!p || p->solid == IsSolid(o)) return;
    // A copy, because Remove takes away the node that holds the box. It must also run before the
    // kind is flipped, or it would look in the wrong tree.
    const btDbvtVolume v = p->leaf->volume;
    Remove(p);
    p->solid = !p->solid;
    Insert(p, v);
    // Which pairs are wanted depends on being a trigger: pair afresh.
    pairCache.removeOverlappingPairsContainingProxy(p, dispatcher);
    FindPairs(p);
}

namespace {

// A sphere or capsule as the segment its surface is rounded about.
bool RoundCore(const btCollisionObject* o, btVector3& a, btVector3& b, btScalar& radius) {
    const btCollisionShape* s = o->getCollisionShape();
    const btTransform& t = o->getWorldTransform();
    switch (s->getShapeType()) {
        case SPHERE_SHAPE_PROXYTYPE:
            // A sphere is a segment of zero length, which lets one distance test serve both
            // shapes.
            a = b = t.getOrigin();
            radius = static_cast<const btSphereShape*>(s)->getRadius();
            return true;
        case CAPSULE_SHAPE_PROXYTYPE: {
            auto* c = static_cast<const btCapsuleShape*>(s);
            // The column of the up axis is the capsule's direction in the world, so capsules along
            // x, y and z share this code. The half height leaves out the caps: a capsule of radius
            // 0.5 and total height 2 spans 0.5 to each side.
            const btVector3 axis = t.getBasis().getColumn(c->getUpAxis()) * c->getHalfHeight();
            a = t.getOrigin() - axis;
            b = t.getOrigin() + axis;
            radius = c->getRadius();
            return true;
        }
        default: return false;
    }
}

// Squared distance between segments p0-p1 and q0-q1.
btScalar SegmentDistance2(const btVector3& p0, const btVector3& p1, const btVector3& q0, const btVector3& q1) {
    // Looks for the parameters s and t, both from 0 to 1, of the nearest points. For
    // (0,0,0)-(2,0,0) and (1,1,0)-(1,3,0): a = 4, e = 4, f = -2, c = -2, b = 0, so s = 0.5 and t =
    // -0.5. That t is clamped to 0, s stays 0.5, the gap is (0,-1,0) and the result 1.
    const btVector3 d1 = p1 - p0, d2 = q1 - q0, r = p0 - q0;
    const btScalar a = d1.dot(d1), e = d2.dot(d2), f = d2.dot(r);
    btScalar s = 0, t = 0;
    const btScalar eps = btScalar(1e-12);
    // A segment with almost no length, as a sphere's, must not be divided by; these branches treat
    // it as a point.
    if (a <= eps && e <= eps) return r.dot(r);
    if (a <= eps) {
        t = btClamped(f / e, btScalar(0), btScalar(1));
    } else {
        const btScalar c = d1.dot(r);
        if (e <= eps) {
            s = btClamped(-c / a, btScalar(0), btScalar(1));
        } else {
            const btScalar b = d1.dot(d2), denom = a * e - b * b;
            // The denominator vanishes for parallel segments. Any s is then a valid start, so 0 is
            // taken, and the steps for t below still find the right distance.
            s = denom > eps ? btClamped((b * f - c * e) / denom, btScalar(0), btScalar(1)) : btScalar(0);
            t = (b * s + f) / e;
            // Once t has been pulled to an end of its segment, the earlier s no longer belongs to
            // it and is found again for that end point.
            if (t < 0) {
                t = 0;
                s = btClamped(-c / a, btScalar(0), btScalar(1));
            } else if (t > 1) {
                t = 1;
                s = btClamped((b - c) / a, btScalar(0), btScalar(1));
            }
        }
    }
    const btVector3 gap = (p0 + d1 * s) - (q0 + d2 * t);
    return gap.dot(gap);
}

// Whether a sphere touches a box: its centre's distance to the box.
bool SphereTouchesBox(const btCollisionObject* sphere, const btCollisionObject* box) {
    const btScalar r = static_cast<const btSphereShape*>(sphere->getCollisionShape())->getRadius();
    const btVector3 he = static_cast<const btBoxShape*>(box->getCollisionShape())->getHalfExtentsWithMargin();
    // In the box's own frame the nearest point is the centre clamped to the half extents. With
    // half extents 1 and a sphere of radius 0.5 at (1.5,0,0), that is (1,0,0): squared distance
    // 0.25, which just touches. A centre inside the box gives 0.
    const btVector3 local = box->getWorldTransform().invXform(sphere->getWorldTransform().getOrigin());
    const btVector3 nearest(btClamped(local.x(), -he.x(), he.x()), btClamped(local.y(), -he.y(), he.y()),
                            btClamped(local.z(), -he.z(), he.z()));
    return (local - nearest).length2() <= r * r;
}

// The narrowphase: a trigger pair of spheres and capsules is a segment
// distance, a sphere against a box a point's; everything else goes to the
// library.
void NearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher, const btDispatcherInfo& info) {
    auto* o0 = static_cast<btCollisionObject*>(pair.m_pProxy0->m_clientObject);
    auto* o1 = static_cast<btCollisionObject*>(pair.m_pProxy1->m_clientObject);
    ColliderBody* a = RecordOf(o0);
    ColliderBody* b = RecordOf(o1);
    // Solid pairs need real contact points for the solver. A trigger pair needs only a yes or no,
    // which is why the short tests apply to it alone.
    if (a && b && (a->trigger || b->trigger)) {
        const int t0 = o0->getCollisionShape()->getShapeType(), t1 = o1->getCollisionShape()->getShapeType();
        btVector3 a0, a1, b0, b1;
        btScalar ra = 0, rb = 0;
        int kind = 0;  // 1: two rounded shapes, 2: sphere and box
        if (RoundCore(o0, a0, a1, ra) && RoundCore(o1, b0, b1, rb))
            kind = 1;
        else if ((t0 == SPHERE_SHAPE_PROXYTYPE && t1 == BOX_SHAPE_PROXYTYPE) ||
                 (t1 == SPHERE_SHAPE_PROXYTYPE && t0 == BOX_SHAPE_PROXYTYPE))
            kind = 2;
        if (kind) {
            // Destructor first, then the memory, since the dispatcher allocated the algorithm in
            // place. Its contact data goes with it, so an old manifold does not keep reporting
            // this pair.
            if (pair.m_algorithm) {  // it had the library's until now
                pair.m_algorithm->~btCollisionAlgorithm();
                dispatcher.freeCollisionAlgorithm(pair.m_algorithm);
                pair.m_algorithm = nullptr;
            }
            if (!dispatcher.needsCollision(o0, o1)) return;
            bool touching;
            if (kind == 1) {
                // Two rounded shapes touch when their cores are no further apart than both radii
                // together. Radii 0.5 and 0.3 give a reach of 0.8, compared as 0.64 to spare a
                // square root.
                const btScalar reach = ra + rb;
                touching = SegmentDistance2(a0, a1, b0, b1) <= reach * reach;
            } else {
                touching = t0 == SPHERE_SHAPE_PROXYTYPE ? SphereTouchesBox(o0, o1) : SphereTouchesBox(o1, o0);
            }
            // No manifold is made for these pairs, so this list is the only trace of the touch for
            // UpdateTriggers.
            if (touching) static_cast<PhysicsImpl::Dispatcher&>(dispatcher).impl->roundTouches.emplace_back(a, b);
            return;
        }
    }
    btCollisionDispatcher::defaultNearCallback(pair, dispatcher, info);
}

}  // namespace

PhysicsImpl::PhysicsImpl() {
    // The static makes this run once per process, in the first PhysicsImpl built. By then its
    // Bullet members are already constructed, so some of their memory came from the earlier
    // allocator.
    static const bool counting = [] {
        btAlignedAllocSetCustom(CountingAlloc, CountingFree);
        return true;
    }();
    (void)counting;
    // The library's pair table has no way to be sized ahead: grow it to a
    // crowd's worth of pairs once with stand-in proxies (taken out again), so
    // a new peak of overlaps mid-fight does not regrow its arrays.
    {
        constexpr int kSide = 32;  // kSide * kSide = 1024 pairs
        btBroadphaseProxy stand[2 * kSide];
        for (int i = 0; i < 2 * kSide; ++i) {
            // The ids must differ, as the cache tells pairs apart by them, and group and mask must
            // share a bit, or the pairs would be refused and nothing would grow.
            stand[i].m_uniqueId = i + 1;
            stand[i].m_collisionFilterGroup = stand[i].m_collisionFilterMask = 1;
        }
        btOverlappingPairCache& pairs = broadphase.pairCache;
        for (int i = 0; i < kSide; ++i)
            for (int j = 0; j < kSide; ++j) pairs.addOverlappingPair(&stand[i], &stand[kSide + j]);
        for (int i = 0; i < kSide; ++i)
            for (int j = 0; j < kSide; ++j) pairs.removeOverlappingPair(&stand[i], &stand[kSide + j], &dispatcher);
    }
    world.getPairCache()->setOverlapFilterCallback(&filter);
    dispatcher.impl = this;
    dispatcher.setNearCallback(&NearCallback);
    roundTouches.reserve(256);
    world.setGravity(btVector3(0, -9.81f, 0));
    // The step refreshes only the bounds of active objects. SyncOne relies on that: it wakes what
    // it moves, and outside a step it updates the bounds itself.
    world.setForceUpdateAllAabbs(false);
    timeOrigin = Time::Now();
    bodies.reserve(256);
    attachRoots.reserve(kAttachRoots);
    attachScratch.reserve(64);
    moverScratch.reserve(128);
    pairs.reserve(256);
    nextPairs.reserve(256);
    exits.reserve(64);
    enters.reserve(64);
}

// Constraints leave before the bodies they point at. The back pointers in joints, rigid bodies and
// colliders are cleared, so components that outlive this world do not keep pointing at freed
// records.
PhysicsImpl::~PhysicsImpl() {
    for (auto& j : joints) {
        if (j->constraint && j->inSolver) world.removeConstraint(j->constraint.get());
        if (j->joint) j->joint->record_ = nullptr;
    }
    joints.clear();
    for (auto& b : bodies) {
        if (b->inWorld) world.removeCollisionObject(b->obj.get());
        if (b->rb) b->rb->body_ = nullptr;
        // Goes through the reference rather than the raw pointer, as the collider may already be
        // gone.
        if (Collider* c = b->ref.get()) {
            c->transform().RemoveWatch(b.get());
            c->body_ = nullptr;
            c->world_ = nullptr;
        }
    }
    bodies.clear();
}

// Creates the record only; the Bullet object follows in the next sync, so a collider switched on
// and off between two syncs costs no shape or body. Reused records are reset to their defaults
// first.
void PhysicsImpl::Register(Collider* c) {
    std::unique_ptr<ColliderBody> r;
    if (!spare.empty()) {
        r = std::move(spare.back());
        spare.pop_back();
        *r = ColliderBody{};
    } else {
        r = std::make_unique<ColliderBody>();
    }
    r->collider = c;
    r->ref = Ref<Collider>(c);
    r->serial = c->serial();
    r->isController = dynamic_cast<CharacterController*>(c) != nullptr;
    r->slot = bodies.size();
    c->body_ = r.get();
    // The queue is set before Notify, so the new record lands in `changed` and the next sync finds
    // it.
    r->queue = &changed;
    c->transform().AddWatch(r.get());
    r->Notify();
    bodies.push_back(std::move(r));
    // Makes a query later in the same frame build this collider although the frame has been
    // synced.
    anyUnbuilt = true;
}

void PhysicsImpl::Unregister(Collider* c) {
    ColliderBody* r = c->body_;
    // A collider without a record, for example one already unregistered, needs nothing.
    if (!r) return;
    RemoveFromWorld(r);
    c->body_ = nullptr;
    c->transform().RemoveWatch(r);
    // The entry is blanked, not erased: other records remember their position in the queue, and
    // SyncAll may be looping over it right now.
    if (r->queued) changed[r->queueSlot] = nullptr;
    r->queued = false;
    r->queue = nullptr;
    size_t slot = r->slot;
    std::unique_ptr<ColliderBody> own = std::move(bodies[slot]);
    // The last record fills the gap, so removal does not shift the rest. Of four records, taking
    // out slot 1 moves slot 3 there, and its `slot` has to follow. The order of `bodies` therefore
    // means nothing.
    if (slot != bodies.size() - 1) {
        bodies[slot] = std::move(bodies.back());
        bodies[slot]->slot = slot;
    }
    bodies.pop_back();
    own->obj.reset();
    own->shape.reset();
    own->collider = nullptr;
    spare.push_back(std::move(own));
}

// Undoes Build but keeps the record registered. Joints go first because their constraints refer to
// the rigid body, and velocities are read while that body still exists. Unbuilt records pass
// through without effect, so Rebuild can use it for a first build too.
void PhysicsImpl::RemoveFromWorld(ColliderBody* r) {
    DropJointsOf(r);
    if (r->rb) {
        // Keep the motion for the rebuilt body (a kinematic body's speed of
        // following its transform is not motion of its own).
        if (btRigidBody* b = r->body(); b && !r->kinematic) {
            r->rb->velocity_ = FromBt(b->getLinearVelocity());
            r->rb->angularVelocity_ = FromBt(b->getAngularVelocity());
        }
        r->rb->body_ = nullptr;
        r->rb = nullptr;
        // Finds the record by its stored depth, so it has to run before Build writes a new one.
        LeaveOrder(r);
    }
    if (r->inWorld) world.removeCollisionObject(r->obj.get());
    r->inWorld = false;
    r->built = false;
    // The object goes before the shape it points to.
    r->obj.reset();
    r->shape.reset();
}

// Expects a record with nothing in the world, which Rebuild provides. What is copied from the
// component here is what SyncOne later compares with, so a new shape setting needs a field in the
// record and a check there.
void PhysicsImpl::Build(ColliderBody* r) {
    Collider* c = r->collider;
    GameObject* go = c->gameObject();
    ShapeDesc s = DescOf(c);
    r->type = s.type;
    r->center = s.center;
    r->dims = s.dims;
    r->scale = s.scale;
    r->trigger = c->isTrigger;
    r->layer = go->layer();
    r->depth = DepthOf(go);
    r->needsRebuild = false;
    // The signed scale is used here, unlike for the sizes: centre (1,0,0) under scale (-2,1,1)
    // lies at (-2,0,0), so a mirrored object has its shape on the mirrored side.
    r->offPos = s.center * go->transform().lossyScale();
    r->shape = MakeShape(s);
    r->attached = r->isController ? nullptr : LiveRigidbodyOf(go);
    r->family = 0;
    // The nearest mover at or above the object gives the family, and 0 means none. A mover finds
    // itself here, so it shares the number with the colliders below it.
    for (const Transform* tr = &go->transform(); tr && !r->family; tr = tr->parent())
        if (auto* mover = tr->gameObject()->GetComponent<CharacterController>()) r->family = mover->serial();

    Vec3 pos = go->transform().position();
    Quat rot = go->transform().rotation();
    r->lastPos = r->prevPos = r->curPos = pos;
    r->lastRot = r->prevRot = r->curRot = rot;
    btTransform pose = ShapePose(r, pos, rot);

    Rigidbody* rb = r->attached;
    // Only one collider simulates a rigid body: the first one built on the body's own object. A
    // second collider there, or one on a child, keeps `attached` but becomes a plain collision
    // object that follows its transform.
    bool owns = rb && rb->gameObject() == go && (rb->body_ == nullptr || rb->body_ == r);
    int group = int(1u << r->layer);
    int mask = int(Physics::CollisionMask(r->layer));
    r->filedMask = uint32_t(mask);
    if (owns) {
        r->rb = rb;
        r->kinematic = rb->kinematic_;
        // Mass 0 is how Bullet marks a body that forces do not move. The floor of 1e-4 keeps a
        // simulated body with mass 0 from turning into one by accident.
        float mass = r->kinematic ? 0.0f : std::max(1e-4f, rb->mass);
        btVector3 inertia(0, 0, 0);
        if (mass > 0) r->shape->calculateLocalInertia(mass, inertia);
        // No motion state is passed: poses go in through SyncOne and come out in WriteBack.
        btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, r->shape.get(), inertia);
        info.m_startWorldTransform = pose;
        info.m_linearDamping = Damping(rb->drag);
        info.m_angularDamping = Damping(rb->angularDrag);
        info.m_friction = 0.6f;
        auto body = std::make_unique<btRigidBody>(info);
        int flags = body->getCollisionFlags();
        if (r->kinematic) {
            flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
            // A kinematic body that fell asleep would be passed over when the step refreshes
            // bounds, so it is kept awake.
            body->setActivationState(DISABLE_DEACTIVATION);
        }
        if (r->trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
        body->setCollisionFlags(flags);
        // With this flag the world does not hand its gravity to the body, neither on adding it nor
        // when the gravity changes.
        if (!rb->useGravity) body->setFlags(body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
        body->setUserPointer(r);
        r->obj = std::move(body);
        r->scenery = false;
        r->staticObject = false;
        world.addRigidBody(r->body(), group, mask);
        if (!rb->useGravity) r->body()->setGravity(btVector3(0, 0, 0));
        // Takes up the motion that RemoveFromWorld saved, so a body rebuilt in flight, say after a
        // change of scale, keeps moving.
        if (!r->kinematic) {
            r->body()->setLinearVelocity(ToBt(rb->velocity_));
            r->body()->setAngularVelocity(ToBt(rb->angularVelocity_));
        }
        rb->body_ = r;
        JoinOrder(r);
    } else {
        r->rb = nullptr;
        r->kinematic = false;
        auto obj = std::make_unique<btCollisionObject>();
        obj->setCollisionShape(r->shape.get());
        obj->setWorldTransform(pose);
        // A collider that belongs to a body or a character moves with it, so it starts out
        // kinematic. The rest counts as scenery: it stays Bullet-static and asleep, and costs the
        // step no bounds update until SyncOne sees it move.
        r->scenery = !r->isController && !r->attached && r->family == 0;
        r->staticObject = r->scenery;
        int flags = obj->getCollisionFlags();
        if (r->staticObject) {
            flags |= btCollisionObject::CF_STATIC_OBJECT;
            obj->setActivationState(ISLAND_SLEEPING);
        } else {
            flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
            obj->setActivationState(DISABLE_DEACTIVATION);
        }
        if (r->trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
        obj->setCollisionFlags(flags);
        obj->setUserPointer(r);
        r->obj = std::move(obj);
        world.addCollisionObject(r->obj.get(), group, mask);
    }
    r->inWorld = true;
    r->built = true;
}

// Turns a body kinematic or simulated in place (a ragdoll let go, a shot
// that sticks): the same library body, shape and broadphase leaf, with its
// new mass; its pairs are found again for what it now is.
void PhysicsImpl::SwitchKinematic(ColliderBody* r) {
    btRigidBody* b = r->body();
    Rigidbody* rb = r->rb;
    // The record still holds the old state here, so this reads: it was simulated until now.
    if (!r->kinematic) {
        // Keep the motion for when it is simulated again.
        rb->velocity_ = FromBt(b->getLinearVelocity());
        rb->angularVelocity_ = FromBt(b->getAngularVelocity());
    }
    r->kinematic = rb->kinematic_;
    const float mass = r->kinematic ? 0.0f : std::max(1e-4f, rb->mass);
    btVector3 inertia(0, 0, 0);
    if (mass > 0) r->shape->calculateLocalInertia(mass, inertia);
    b->setMassProps(mass, inertia);
    b->updateInertiaTensor();
    // Read after setMassProps, which sets or clears the static flag according to the mass; flags
    // taken earlier would bring the old one back.
    const int flags = b->getCollisionFlags();
    const Transform& t = r->collider->transform();
    r->lastPos = r->prevPos = r->curPos = t.position();
    r->lastRot = r->prevRot = r->curRot = t.rotation();
    b->setInterpolationWorldTransform(b->getWorldTransform());
    if (r->kinematic) {
        b->setCollisionFlags(flags | btCollisionObject::CF_KINEMATIC_OBJECT);
        b->setLinearVelocity(btVector3(0, 0, 0));
        b->setAngularVelocity(btVector3(0, 0, 0));
        b->forceActivationState(DISABLE_DEACTIVATION);
    } else {
        b->setCollisionFlags(flags & ~btCollisionObject::CF_KINEMATIC_OBJECT);
        b->forceActivationState(ACTIVE_TAG);
        // Starts the sleep timer afresh, so a body just let go at low speed does not drop off at
        // once.
        b->setDeactivationTime(0);
        // A body added while kinematic was not given the world's gravity, so it has to be set
        // here.
        b->setGravity(rb->useGravity ? world.getGravity() : btVector3(0, 0, 0));
        b->setLinearVelocity(ToBt(rb->velocity_));
        b->setAngularVelocity(ToBt(rb->angularVelocity_));
    }
    // Both calls read the new state: RefileMotion the static flag, and Repair, through the pair
    // filter, whether the record is dynamic. They must come after the changes above.
    world.RefileMotion(b);
    broadphase.Repair(b);
}

// Re-enters the broadphase with the current layer filter.
void PhysicsImpl::Readd(ColliderBody* r) {
    // The proxy takes its layer and mask from the add call, so changing layers means leaving the
    // world and entering again. Storing the filed mask lets SyncAll tell whether a matrix change
    // concerns this collider.
    r->layer = r->collider->gameObject()->layer();
    int group = int(1u << r->layer);
    int mask = int(Physics::CollisionMask(r->layer));
    r->filedMask = uint32_t(mask);
    if (btRigidBody* b = r->body()) {
        // Constraints hold the body pointer, not its world membership; they
        // survive a remove and add of the body.
        world.removeRigidBody(b);
        world.addRigidBody(b, group, mask);
        if (!r->rb->useGravity) b->setGravity(btVector3(0, 0, 0));
    } else {
        world.removeCollisionObject(r->obj.get());
        world.addCollisionObject(r->obj.get(), group, mask);
    }
}

// Touches the collider that simulated the body and those that merely belonged to it. They leave
// the world now and are queued, and the next sync builds them for the next live body above, or for
// none.
void PhysicsImpl::OnRigidbodyGone(Rigidbody* rb) {
    for (auto& b : bodies) {
        ColliderBody* r = b.get();
        if (r->rb == rb || r->attached == rb) {
            RemoveFromWorld(r);
            // Cleared at once, so no record holds a pointer to the departed body while it waits
            // for its rebuild.
            r->attached = nullptr;
            r->needsRebuild = true;
            Touch(r);
        }
    }
    rb->body_ = nullptr;
    MarkAttach(rb->gameObject());
}

// ---- joints -----------------------------------------------------------------------------

void PhysicsImpl::AddJoint(CharacterJoint* j) {
    // Only notes the joint; the constraint waits for BuildJoints, because the bodies at its ends
    // may not be built yet.
    auto rec = std::make_unique<JointRecord>();
    rec->joint = j;
    j->record_ = rec.get();
    joints.push_back(std::move(rec));
}

void PhysicsImpl::RemoveJoint(CharacterJoint* j) {
    for (size_t i = 0; i < joints.size(); ++i) {
        if (joints[i]->joint != j) continue;
        if (joints[i]->constraint && joints[i]->inSolver) world.removeConstraint(joints[i]->constraint.get());
        joints.erase(joints.begin() + long(i));
        break;
    }
    j->record_ = nullptr;
}

// Drops the constraints but keeps the records with their frames, so BuildJoints can make them
// again on the rebuilt body with the same rest pose, even if the limbs are bent by then.
void PhysicsImpl::DropJointsOf(ColliderBody* r) {
    for (auto& j : joints) {
        if (!j->constraint || (j->a != r && j->b != r)) continue;
        if (j->inSolver) world.removeConstraint(j->constraint.get());
        j->inSolver = false;
        j->constraint.reset();
        j->a = j->b = nullptr;
    }
}

// Runs after the bodies in each sync. A joint that cannot be built yet is left as it is and tried
// again next time.
void PhysicsImpl::BuildJoints() {
    for (auto& j : joints) {
        if (j->constraint) {
            // A finished joint only enters or leaves the solver, as when a ragdoll is let go or
            // taken back. A joint to the world has no `b`, so its own body decides.
            const bool simulated = j->a->dynamic() || (j->b && j->b->dynamic());
            if (simulated != j->inSolver) {
                if (simulated)
                    world.addConstraint(j->constraint.get(), !j->joint->enableCollision);
                else
                    world.removeConstraint(j->constraint.get());
                j->inSolver = simulated;
            }
            continue;
        }
        CharacterJoint* cj = j->joint;
        if (!cj->isActiveAndEnabled()) continue;
        Rigidbody* own = cj->GetComponent<Rigidbody>();
        // Both ends need a built Bullet body; until then the joint waits.
        if (!own || !own->body_ || !own->body_->body()) continue;
        Rigidbody* other = cj->connectedBody.get();
        if (!other && !cj->connectedBody.IsNull()) continue;
        if (other && (!other->body_ || !other->body_->body())) continue;
        if (!other && cj->connectedBody.IsStale()) continue;  // its body is gone: the joint breaks
        ColliderBody* a = own->body_;
        ColliderBody* b = other ? other->body_ : nullptr;
        // The pose at the first build becomes the rest pose. It is measured again only when the
        // joint changes between holding to a body and holding to the world.
        if (!j->framesSet || j->toWorld != (b == nullptr)) {
            // The joint frame: at the anchor, its x along the twist axis.
            Transform& t = cj->transform();
            Vec3 ax = math::Normalized(t.rotation() * cj->axis);
            // A zero axis has no direction to normalise, so the object's x axis stands in.
            if (glm::dot(ax, ax) < 0.5f) ax = t.rotation() * Vec3(1, 0, 0);
            // The helper must not be nearly parallel to the axis, or the cross product would
            // vanish. For the axis (1,0,0) it is y, which gives z = (0,0,1), y = (0,1,0) and so no
            // rotation; for an upright axis it is z.
            Vec3 ref = std::abs(ax.y) < 0.9f ? Vec3(0, 1, 0) : Vec3(0, 0, 1);
            Vec3 zAxis = glm::normalize(glm::cross(ax, ref));
            Vec3 yAxis = glm::cross(zAxis, ax);
            // btMatrix3x3 takes its values row by row, so this order makes the three axes the
            // columns.
            btMatrix3x3 basis(ax.x, yAxis.x, zAxis.x, ax.y, yAxis.y, zAxis.y, ax.z, yAxis.z, zAxis.z);
            btTransform jointWorld(basis, ToBt(t.TransformPoint(cj->anchor)));
            // Relative to the Bullet pose, whose origin is the shape's centre and not the
            // object's. Without a second body, frame B is the place in the world.
            j->frameA = a->obj->getWorldTransform().inverse() * jointWorld;
            j->frameB = b ? b->obj->getWorldTransform().inverse() * jointWorld : jointWorld;
            j->framesSet = true;
            j->toWorld = b == nullptr;
        }
        if (b)
            j->constraint = std::make_unique<btConeTwistConstraint>(*a->body(), *b->body(), j->frameA, j->frameB);
        else
            j->constraint = std::make_unique<btConeTwistConstraint>(*a->body(), j->frameA);
        // Bullet's first swing span is about the frame's z, the second about its y.
        j->constraint->setLimit(cj->swingLimit1 * math::kDeg2Rad, cj->swingLimit2 * math::kDeg2Rad,
                                cj->twistLimit * math::kDeg2Rad);
        j->a = a;
        j->b = b;
        j->inSolver = a->dynamic() || (b && b->dynamic());
        if (j->inSolver) world.addConstraint(j->constraint.get(), !cj->enableCollision);
    }
}

// ---- sync -------------------------------------------------------------------------------

void PhysicsImpl::SyncOne(ColliderBody* r, bool inStep) {
    // Goes from the largest change to the smallest. A rebuild covers everything else and ends the
    // call; kinematic state, layer and trigger are changed in place; the pose comes last, so it is
    // applied to the object in its final form.
    Collider* c = r->collider;
    if (!r->built || r->needsRebuild) {
        Rebuild(r);
        return;
    }
    GameObject* go = c->gameObject();
    ShapeDesc s = DescOf(c);
    // Bullet shapes are replaced rather than resized, so any difference in size, centre or scale
    // means a rebuild. The comparison is exact because both sides come from the same computation.
    if (s.dims != r->dims || s.center != r->center || s.scale != r->scale) {
        Rebuild(r);
        return;
    }
    if (r->rb && r->rb->kinematic_ != r->kinematic) SwitchKinematic(r);
    if (go->layer() != r->layer) Readd(r);
    if (c->isTrigger != r->trigger) {
        r->trigger = c->isTrigger;
        int flags = r->obj->getCollisionFlags();
        if (r->trigger)
            flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
        else
            flags &= ~btCollisionObject::CF_NO_CONTACT_RESPONSE;
        r->obj->setCollisionFlags(flags);
        // Comes after the flags are written, as Refile compares them with the proxy. Record, flags
        // and tree must agree, since the pair filter, the solver and queries each read a different
        // one.
        broadphase.Refile(r->obj.get());
        r->obj->activate(true);
    }

    Transform& t = go->transform();
    Vec3 pos = t.position();
    Quat rot = t.rotation();
    Rigidbody* rb = r->rb;
    // Requested moves are used up here, once. They win over a transform changed in the same
    // interval, since this branch returns before looking for one.
    if (rb && (rb->hasMovePos_ || rb->hasMoveRot_)) {
        if (!r->kinematic) {
            // What the move leaves alone comes from the simulated pose: an
            // interpolated transform shows a pose from between two steps.
            pos = rb->position();
            rot = rb->rotation();
        }
        if (rb->hasMovePos_) pos = rb->movePos_;
        if (rb->hasMoveRot_) rot = rb->moveRot_;
        rb->hasMovePos_ = rb->hasMoveRot_ = false;
        btTransform pose = ShapePose(r, pos, rot);
        btRigidBody* b = r->body();
        if (r->kinematic) {
            b->setWorldTransform(pose);
            // A kinematic body's transform takes the target now, and the record may be queued
            // again by it. For a simulated body only the Bullet side moves; its transform follows
            // in WriteBack.
            t.SetPositionAndRotation(pos, rot);
        } else {
            b->setWorldTransform(pose);
            b->setInterpolationWorldTransform(pose);
            b->activate(true);
        }
        if (!inStep) world.updateSingleAabb(b);
        // Stores what the transform really shows, not the requested pose. Otherwise a simulated
        // body, whose transform has not moved yet, would look moved from outside at the next sync
        // and be put back.
        r->lastPos = t.position();
        r->lastRot = t.rotation();
        return;
    }
    // WriteBack and Interpolate store the poses they write, so only a move made by someone else
    // gets past this line.
    if (pos == r->lastPos && rot == r->lastRot) return;
    r->lastPos = pos;
    r->lastRot = rot;
    btTransform pose = ShapePose(r, pos, rot);
    r->obj->setWorldTransform(pose);
    if (rb) {
        btRigidBody* b = rb->body_->body();
        b->setInterpolationWorldTransform(pose);
        // Both ends of the interpolation jump along, so a teleport shows at once instead of as a
        // slide between two steps.
        r->prevPos = r->curPos = pos;
        r->prevRot = r->curRot = rot;
        r->obj->activate(true);
        // Only for a sync inside a step: WriteBack will put this pose and velocity back after the
        // solver has run. A move synced by a query is simply the pose the next step starts from.
        if (inStep && !r->kinematic) {
            r->driven = true;
            r->drivenPose = pose;
            r->drivenVelocity = b->getLinearVelocity();
            r->drivenSpin = b->getAngularVelocity();
        }
    } else if (r->staticObject) {
        // Scenery that moves becomes a moving (kinematic) collider for good.
        r->staticObject = false;
        r->obj->setCollisionFlags((r->obj->getCollisionFlags() & ~btCollisionObject::CF_STATIC_OBJECT) |
                                  btCollisionObject::CF_KINEMATIC_OBJECT);
        r->obj->forceActivationState(DISABLE_DEACTIVATION);
    }
    // The step refreshes the bounds of everything active itself.
    if (!inStep) world.updateSingleAabb(r->obj.get());
}

// The order matters: matrix and ownership changes come first, as the latter mark and queue records
// for the loop below; joints come last, as they need the bodies built.
void PhysicsImpl::SyncAll(bool inStep) {
    if (matrixSeen != Physics::MatrixVersion()) {
        // Set-ups that write the whole matrix again (every spawn of some
        // props) mostly leave it as it was: re-file only the colliders whose
        // layer's row really changed.
        matrixSeen = Physics::MatrixVersion();
        for (auto& b : bodies)
            if (b->inWorld && Physics::CollisionMask(b->layer) != b->filedMask) Readd(b.get());
    }
    if (attachDirty) {
        attachDirty = false;
        auto recheck = [](ColliderBody* r) {
            if (!r->built || r->isController) return;
            Rigidbody* want = LiveRigidbodyOf(r->collider->gameObject());
            // The same ownership rule as in Build. If the two differed, a record could be marked
            // for rebuilding at every check.
            bool shouldOwn = want && want->gameObject() == r->collider->gameObject() &&
                             (want->body_ == nullptr || want->body_ == r);
            // Two things call for a rebuild: the collider belongs to a different body now, or it
            // should start or stop simulating the one it has.
            if (want != r->attached || shouldOwn != (r->rb != nullptr)) {
                r->needsRebuild = true;
                Touch(r);
            }
        };
        if (attachAll) {
            for (auto& b : bodies) recheck(b.get());
        } else {
            for (const Ref<GameObject>& root : attachRoots) {
                GameObject* g = root.get();
                if (!g) continue;
                attachScratch.clear();
                g->GetComponentsInChildren(attachScratch, true);
                for (Collider* c : attachScratch)
                    if (c->body_) recheck(c->body_);
            }
        }
        attachRoots.clear();
        attachAll = false;
    }
    // Only what was queued since the last sync. Index loop: syncing one may
    // queue it or another again (a kinematic body placed), which is then
    // looked at in this same pass.
    for (size_t i = 0; i < changed.size(); ++i) {
        if (!changed[i]) continue;
        auto* r = static_cast<ColliderBody*>(changed[i]);
        // Cleared before the sync, so a change made during it can queue the record again.
        r->queued = false;
        SyncOne(r, inStep);
    }
    changed.clear();
    BuildJoints();
    syncedFrame = Time::FrameCount();
    anyUnbuilt = false;
}

// The first query of a frame pays for a full sync, and later ones reuse it. A physics step marks
// the frame as synced as well.
void PhysicsImpl::EnsureSynced() {
    if (syncedFrame != Time::FrameCount()) {
        SyncAll();
    } else if (anyUnbuilt) {
        // Colliders created since this frame's sync take part at once (the
        // rest of the queue waits for the next sync).
        for (size_t i = 0; i < changed.size(); ++i) {
            auto* r = static_cast<ColliderBody*>(changed[i]);
            if (!r || r->built) continue;
            // Blanked so the next full sync does not visit it twice; entries of colliders already
            // built stay in the queue for that sync.
            changed[i] = nullptr;
            r->queued = false;
            SyncOne(r);
        }
        BuildJoints();
    }
    anyUnbuilt = false;
}

// ---- the step ---------------------------------------------------------------------------

void PhysicsImpl::Step(float dt) {
    // The order is fixed: poses go in, the world moves, poses come out, and the callbacks run
    // last, when transforms and step count are up to date and game code may change anything.
    SyncAll(true);
    // The list holds raw record pointers from the previous step, which may be gone by now, so it
    // is emptied before the narrowphase fills it again.
    roundTouches.clear();
    // With zero substeps Bullet advances by exactly dt in one go and keeps no time account of its
    // own.
    world.stepSimulation(dt, 0, dt);
    WriteBack();
    ++steps;
    simTime += dt;
    UpdateTriggers();
}

namespace {
// Parents before children, then by creation (serials are unique).
bool BodyBefore(const ColliderBody* x, const ColliderBody* y) {
    return x->depth != y->depth ? x->depth < y->depth : x->serial < y->serial;
}
}  // namespace

// Inserts in place by binary search. Depth and serial must be set already and stay put while the
// record is listed, or LeaveOrder would look in the wrong spot.
void PhysicsImpl::JoinOrder(ColliderBody* r) {
    dynamicOrder.insert(std::lower_bound(dynamicOrder.begin(), dynamicOrder.end(), r, BodyBefore), r);
}

void PhysicsImpl::LeaveOrder(ColliderBody* r) {
    auto at = std::lower_bound(dynamicOrder.begin(), dynamicOrder.end(), r, BodyBefore);
    if (at != dynamicOrder.end() && *at == r) dynamicOrder.erase(at);
}

void PhysicsImpl::WriteBack() {
    for (ColliderBody* r : dynamicOrder) {
        if (!r->dynamic()) continue;
        if (r->driven) {
            // Driven from outside this step: it stays where it was put and
            // neither falls nor gathers speed while something keeps moving it.
            r->driven = false;
            btRigidBody* b = r->body();
            b->setWorldTransform(r->drivenPose);
            b->setInterpolationWorldTransform(r->drivenPose);
            b->setLinearVelocity(r->drivenVelocity);
            b->setAngularVelocity(r->drivenSpin);
            continue;
        }
        // A sleeping body has not moved, so its transform is left alone.
        if (!r->obj->isActive()) continue;
        const btTransform& w = r->obj->getWorldTransform();
        Quat rot = FromBt(w.getRotation());
        // The reverse of ShapePose: with offset (0,1,0), no rotation and the Bullet origin at
        // (3,5,0), the object goes to (3,4,0).
        Vec3 pos = FromBt(w.getOrigin()) - rot * r->offPos;
        r->prevPos = r->curPos;
        r->prevRot = r->curRot;
        r->curPos = pos;
        r->curRot = rot;
        // Placing a parent carries its children along. As parents come first in dynamicOrder, a
        // simulated child then overwrites that with its own pose.
        r->collider->transform().SetPositionAndRotation(pos, rot);
    }
    // Read back after all writes: a child's world pose is final only once
    // its parent has been placed.
    for (ColliderBody* r : dynamicOrder) {
        if (!r->dynamic()) continue;
        // Marks the result as known, so the next sync does not take the solver's movement for a
        // move from outside.
        r->lastPos = r->collider->transform().position();
        r->lastRot = r->collider->transform().rotation();
    }
}

void PhysicsImpl::Interpolate() {
    // Real time that the steps have not covered yet. It should lie between zero and one step.
    double leftover = Time::Now() - timeOrigin - simTime;
    float fixed = Time::FixedDeltaTime();
    if (leftover > fixed || leftover < 0) {
        // The frame loop dropped a backlog: start counting afresh.
        timeOrigin = Time::Now() - simTime;
        leftover = 0;
    }
    // With steps of 0.02 s and 0.005 s left over, alpha is 0.25: the object is shown a quarter of
    // the way from the previous to the latest pose, so the picture runs up to one step behind the
    // simulation.
    float alpha = fixed > 0 ? float(leftover / fixed) : 1.0f;
    bool any = false;
    for (ColliderBody* r : dynamicOrder) {
        if (!r->dynamic() || r->rb->interpolation != RigidbodyInterpolation::Interpolate) continue;
        Vec3 p = glm::mix(r->prevPos, r->curPos, alpha);
        Quat q = glm::slerp(r->prevRot, r->curRot, alpha);
        r->collider->transform().SetPositionAndRotation(p, q);
        any = true;
    }
    if (!any) return;
    // Interpolated poses are for display only. Storing them as the last known ones keeps the next
    // sync from pushing them into the bodies; bodies that do not interpolate are included, as a
    // parent may have carried them.
    for (ColliderBody* r : dynamicOrder) {
        if (!r->dynamic()) continue;
        r->lastPos = r->collider->transform().position();
        r->lastRot = r->collider->transform().rotation();
    }
}

// Collects this step's touching pairs from Bullet's manifolds and the rounded list, compares them
// with the last step's, and reports the difference.
void PhysicsImpl::UpdateTriggers() {
    nextPairs.clear();
    auto touch = [&](ColliderBody* a, ColliderBody* b) {
        if (!a || !b || !a->collider || !b->collider) return;
        if (!a->trigger && !b->trigger) return;
        if (a->scenery && b->scenery) return;
        if (a->attached && a->attached == b->attached) return;  // parts of one body
        // The older collider goes first, so a pair looks the same whichever side Bullet names
        // first. The duplicate removal and the comparison below depend on it.
        if (a->serial > b->serial) std::swap(a, b);
        nextPairs.push_back(TriggerPair{a->serial, b->serial, a->ref, b->ref});
    };
    int n = dispatcher.getNumManifolds();
    for (int i = 0; i < n; ++i) {
        btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
        bool touching = false;
        // Bullet keeps contact points that are slightly apart, with a positive distance; only zero
        // or less counts as touching.
        for (int k = 0; k < m->getNumContacts() && !touching; ++k)
            touching = m->getContactPoint(k).getDistance() <= 0;
        if (touching) touch(RecordOf(m->getBody0()), RecordOf(m->getBody1()));
    }
    for (auto& [a, b] : roundTouches) touch(a, b);
    std::sort(nextPairs.begin(), nextPairs.end());
    nextPairs.erase(std::unique(nextPairs.begin(), nextPairs.end()), nextPairs.end());

    exits.clear();
    enters.clear();
    size_t i = 0, j = 0;
    // Walks two sorted lists together. With (1,2),(3,4) before and (1,2),(5,6) now, (1,2) is in
    // both and passes silently, (3,4) is the smaller of the next two and exits, and (5,6) remains
    // and enters.
    while (i < pairs.size() || j < nextPairs.size()) {
        if (j == nextPairs.size() || (i < pairs.size() && pairs[i] < nextPairs[j])) {
            exits.push_back(pairs[i++]);
        } else if (i == pairs.size() || nextPairs[j] < pairs[i]) {
            enters.push_back(nextPairs[j++]);
        } else {
            ++i;
            ++j;
        }
    }
    // Done before any callback, so the new pairs are already the record of what touches, whatever
    // the callbacks do.
    pairs.swap(nextPairs);

    // Callbacks may switch, move or disable colliders; the lists are ours.
    for (const TriggerPair& p : exits) {
        Collider* a = p.a.get();
        Collider* b = p.b.get();
        if (!a || !b) continue;
        Deliver(a, b, false);
        // Asked again, because the first delivery may have destroyed either collider.
        if (p.a && p.b) Deliver(b, a, false);
    }
    for (const TriggerPair& p : enters) {
        Collider* a = p.a.get();
        Collider* b = p.b.get();
        if (!a || !b) continue;
        Deliver(a, b, true);
        if (p.a && p.b) Deliver(b, a, true);
    }
}

// ---- PhysicsWorld -----------------------------------------------------------------------

PhysicsWorld::PhysicsWorld() : impl_(std::make_unique<PhysicsImpl>()) {}
PhysicsWorld::~PhysicsWorld() = default;

// Creates the physics system on first use, whereas Main only looks for one and can return null.
PhysicsWorld* PhysicsWorld::Of(World& w) {
    if (auto* p = w.GetSystem<PhysicsWorld>()) return p;
    return w.AddSystem(std::make_unique<PhysicsWorld>());
}

PhysicsWorld* PhysicsWorld::Main() {
    World* w = World::Main();
    return w ? w->GetSystem<PhysicsWorld>() : nullptr;
}

void PhysicsWorld::FixedStep(World&, float dt) { impl_->Step(dt); }
void PhysicsWorld::Animate(World&, float) { impl_->Interpolate(); }
// Pairs with colliders of the old scene end at the next step without
// callbacks (those colliders are gone); pairs among kept objects go on.
void PhysicsWorld::OnSceneUnloaded(World&) {}

Vec3 PhysicsWorld::gravity() const { return FromBt(impl_->world.getGravity()); }
void PhysicsWorld::SetGravity(const Vec3& g) {
    impl_->world.setGravity(ToBt(g));
    // Covers bodies whose useGravity was turned off after Build, where the flag that holds off the
    // world's gravity was not set.
    for (auto& b : impl_->bodies)
        if (b->rb && !b->rb->useGravity) b->body()->setGravity(btVector3(0, 0, 0));
}
void PhysicsWorld::SyncTransforms() { impl_->SyncAll(); }
void PhysicsWorld::ReserveColliders(size_t count) {
    PhysicsImpl& p = *impl_;
    // Calls between two physics steps add up (several reserves made as a
    // scene starts); records already spare count toward them, so a reserve
    // made again with every level tops the spares up instead of piling up
    // another set each time.
    if (p.reservedAtStep != p.steps) {
        p.reservedAtStep = p.steps;
        p.reservedSinceStep = 0;
    }
    // Two calls for 100 and 50 between the same steps want 150 spares in all; if 120 are there
    // already, 30 are made.
    p.reservedSinceStep += count;
    const size_t want = p.reservedSinceStep;
    if (p.bodies.capacity() < p.bodies.size() + want) p.bodies.reserve(p.bodies.size() + want);
    if (p.spare.capacity() < want) p.spare.reserve(want);
    while (p.spare.size() < want) p.spare.push_back(std::make_unique<ColliderBody>());
    // The library's per-object arrays too, sized for every record at once:
    // the world's object list, the island pass's union-find (rebuilt each
    // step over all objects) and the solver's body scratch.
    const int objects = int(p.bodies.size() + want);
    btCollisionObjectArray& list = p.world.getCollisionObjectArray();
    if (list.capacity() < objects) list.reserve(objects);
    btUnionFind& islands = p.world.getSimulationIslandManager()->getUnionFind();
    if (islands.getNumElements() < objects) {
        islands.allocate(objects);  // the next step's reset() fills it afresh
    }
    // One more than the bodies, for the fixed body the solver shares among everything that does
    // not move.
    p.solver.ReserveBodies(int(p.dynamicOrder.size() + want) + 1);
    p.broadphase.ReserveProxies(p.bodies.size() + want);
}

size_t PhysicsWorld::ColliderCount() const { return impl_->bodies.size(); }
size_t PhysicsWorld::SpareColliderCount() const { return impl_->spare.size(); }
size_t PhysicsWorld::TriggerPairCount() const { return impl_->pairs.size(); }
long PhysicsWorld::StepCount() const { return impl_->steps; }
size_t PhysicsWorld::BroadphasePairCount() const {
    return size_t(impl_->broadphase.getOverlappingPairCache()->getNumOverlappingPairs());
}
// Rounded trigger pairs have no manifold, so they do not show in this number.
size_t PhysicsWorld::ManifoldCount() const { return size_t(impl_->dispatcher.getNumManifolds()); }
long PhysicsWorld::LibraryAllocations() { return g_libraryAllocations.load(std::memory_order_relaxed); }

// ---- queries ----------------------------------------------------------------------------

namespace {

struct RayAll : btCollisionWorld::RayResultCallback {
    uint32_t mask;
    QueryTriggers triggers;
    btVector3 from, to;
    std::vector<RaycastHit>* out;
    float length;
    RayAll(uint32_t m, QueryTriggers t, const btVector3& f, const btVector3& e, std::vector<RaycastHit>* o, float len)
        : mask(m), triggers(t), from(f), to(e), out(o), length(len) {
        // The filter bits are left wide open, since needsCollision is overridden and decides by
        // layer mask and trigger setting.
        m_collisionFilterGroup = -1;
        m_collisionFilterMask = -1;
    }
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return PhysicsImpl::Passes(RecordOf(static_cast<btCollisionObject*>(proxy->m_clientObject)), mask, triggers);
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& rr, bool normalInWorldSpace) override {
        ColliderBody* r = RecordOf(rr.m_collisionObject);
        RaycastHit h;
        h.collider = r->collider;
        // The fraction is measured along the whole ray, so 0.25 of a ray 40 long is a distance of
        // 10.
        h.distance = float(rr.m_hitFraction) * length;
        h.point = FromBt(from.lerp(to, rr.m_hitFraction));
        btVector3 n = normalInWorldSpace ? rr.m_hitNormalLocal
                                         : rr.m_collisionObject->getWorldTransform().getBasis() * rr.m_hitNormalLocal;
        h.normal = FromBt(n.normalized());
        out->push_back(h);
        return m_closestHitFraction;  // keep collecting
    }
};

// Whether the segment from `from` to `to` enters the box from outside (in
// the box's frame: the slabs of its three axes). A segment that starts
// inside is left to the library, as are other shapes.
enum class SegmentBox { Misses, Enters, StartsInside };
SegmentBox SegmentAgainstBox(const btVector3& from, const btVector3& to, const btTransform& pose, const btVector3& half) {
    const btVector3 a = pose.invXform(from), b = pose.invXform(to);
    const btVector3 d = b - a;
    // Starting with 0 and 1 limits the result to the segment itself. For half extents 1 and a
    // segment from (-3,0,0) to (1,0,0), the x slab gives 2/4 = 0.5 and 4/4 = 1; y and z are
    // parallel and in range, so the answer is Enters.
    float enter = 0, leave = 1;
    bool inside = true;
    for (int i = 0; i < 3; ++i) {
        const float lo = -half[i], hi = half[i];
        if (a[i] < lo || a[i] > hi) inside = false;
        // A segment parallel to a slab never crosses its faces: outside it misses the box, inside
        // this axis sets no limit. The division below is avoided as well.
        if (std::fabs(d[i]) < 1e-12f) {
            if (a[i] < lo || a[i] > hi) return SegmentBox::Misses;
            continue;
        }
        float t0 = (lo - a[i]) / d[i], t1 = (hi - a[i]) / d[i];
        if (t0 > t1) std::swap(t0, t1);
        enter = std::max(enter, t0);
        leave = std::min(leave, t1);
        if (enter > leave) return inside ? SegmentBox::StartsInside : SegmentBox::Misses;
    }
    return inside ? SegmentBox::StartsInside : SegmentBox::Enters;
}

struct RayAny : btCollisionWorld::RayResultCallback {
    uint32_t mask;
    QueryTriggers triggers;
    btVector3 from, to;
    // Mutable because needsCollision, which is const, can settle the answer by itself.
    mutable bool hit = false;
    RayAny(uint32_t m, QueryTriggers t, const btVector3& f, const btVector3& e) : mask(m), triggers(t), from(f), to(e) {
        m_collisionFilterGroup = -1;
        m_collisionFilterMask = -1;
    }
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        auto* obj = static_cast<btCollisionObject*>(proxy->m_clientObject);
        // The tree walk cannot be stopped from here, so once there is a hit every further
        // candidate is turned away.
        if (hit || !PhysicsImpl::Passes(RecordOf(obj), mask, triggers)) return false;
        // Boxes (floors, walls, crates: what ground probes meet) answer
        // exactly here, far cheaper than the library's general convex cast.
        const btCollisionShape* shape = obj->getCollisionShape();
        if (shape->getShapeType() != BOX_SHAPE_PROXYTYPE) return true;
        const btVector3 half = static_cast<const btBoxShape*>(shape)->getHalfExtentsWithMargin();
        switch (SegmentAgainstBox(from, to, obj->getWorldTransform(), half)) {
            case SegmentBox::Misses: return false;
            case SegmentBox::StartsInside: return true;
            case SegmentBox::Enters: break;
        }
        hit = true;
        // Fraction zero tells Bullet's own ray code that nothing nearer can follow.
        const_cast<RayAny*>(this)->m_closestHitFraction = 0;  // nothing more to learn
        return false;
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult&, bool) override {
        hit = true;
        m_closestHitFraction = 0;  // nothing more to learn
        return 0;
    }
};

struct SweepClosest : btCollisionWorld::ConvexResultCallback, ClosestSweepHit {
    uint32_t mask;
    QueryTriggers triggers;
    btVector3 dir;
    SweepClosest(uint32_t m, QueryTriggers t, const btVector3& d) : mask(m), triggers(t), dir(d) {
        m_collisionFilterGroup = -1;
        m_collisionFilterMask = -1;
    }
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return PhysicsImpl::Passes(RecordOf(static_cast<btCollisionObject*>(proxy->m_clientObject)), mask, triggers);
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& cr, bool normalInWorldSpace) override {
        return Keep(cr, WorldNormal(cr, normalInWorldSpace), m_closestHitFraction);
    }
};

// Only gathers records; it runs during a tree walk, so the exact distance tests wait until the
// walk is over.
struct AabbCollect : btBroadphaseAabbCallback {
    std::vector<ColliderBody*>* out;
    bool process(const btBroadphaseProxy* proxy) override {
        if (auto* r = RecordOf(static_cast<const btCollisionObject*>(proxy->m_clientObject))) out->push_back(r);
        return true;
    }
};

// Equal distances fall back to creation order. Without that, the order would depend on how the
// trees happen to be laid out.
bool SortHits(const RaycastHit& a, const RaycastHit& b) {
    return a.distance != b.distance ? a.distance < b.distance : a.collider->serial() < b.collider->serial();
}

}  // namespace

int PhysicsWorld::RaycastAll(const Vec3& origin, const Vec3& direction, std::vector<RaycastHit>& hits,
                             float maxDistance, uint32_t layerMask, QueryTriggers triggers) {
    // Cleared before the checks, so refused input leaves an empty list rather than old hits.
    hits.clear();
    float len = glm::length(direction);
    // Written as a negated comparison so that NaN is refused too, along with zero and negative
    // distances.
    if (len < 1e-8f || !(maxDistance > 0)) return 0;
    impl_->EnsureSynced();
    // The cap keeps an infinite distance from producing an endpoint that cannot be computed with.
    // The direction needs no unit length, as it is normalised here and distances come out in world
    // units.
    maxDistance = std::min(maxDistance, 1e6f);
    Vec3 d = direction / len;
    btVector3 from = ToBt(origin), to = ToBt(origin + d * maxDistance);
    RayAll cb(layerMask, triggers, from, to, &hits, maxDistance);
    {
        QueryScope scope(impl_->broadphase, triggers == QueryTriggers::Ignore, layerMask);
        impl_->world.rayTest(from, to, cb);
    }
    std::sort(hits.begin(), hits.end(), SortHits);
    return int(hits.size());
}

bool PhysicsWorld::RaycastAny(const Vec3& origin, const Vec3& direction, float maxDistance, uint32_t layerMask,
                              QueryTriggers triggers) {
    float len = glm::length(direction);
    if (len < 1e-8f || !(maxDistance > 0)) return false;
    impl_->EnsureSynced();
    maxDistance = std::min(maxDistance, 1e6f);
    Vec3 d = direction / len;
    btVector3 from = ToBt(origin), to = ToBt(origin + d * maxDistance);
    RayAny cb(layerMask, triggers, from, to);
    QueryScope scope(impl_->broadphase, triggers == QueryTriggers::Ignore, layerMask);
    impl_->world.rayTest(from, to, cb);
    return cb.hit;
}

bool PhysicsWorld::Raycast(const Vec3& origin, const Vec3& direction, RaycastHit& hit, float maxDistance,
                           uint32_t layerMask, QueryTriggers triggers) {
    // Gathers all hits and takes the first, so ties are settled as in RaycastAll. The caller's
    // `hit` stays untouched on a miss.
    auto& scratch = impl_->rayScratch;
    if (RaycastAll(origin, direction, scratch, maxDistance, layerMask, triggers) == 0) return false;
    hit = scratch.front();
    return true;
}

bool PhysicsWorld::SphereCast(const Vec3& origin, float radius, const Vec3& direction, RaycastHit& hit,
                              float maxDistance, uint32_t layerMask, QueryTriggers triggers) {
    float len = glm::length(direction);
    if (len < 1e-8f || !(maxDistance > 0) || !(radius > 0)) return false;
    impl_->EnsureSynced();
    maxDistance = std::min(maxDistance, 1e6f);
    Vec3 d = direction / len;
    // One sphere is shared by all sweeps and resized for each, so two sweeps must not overlap in
    // time.
    impl_->querySphere.setUnscaledRadius(radius);
    btTransform from(btQuaternion::getIdentity(), ToBt(origin));
    btTransform to(btQuaternion::getIdentity(), ToBt(origin + d * maxDistance));
    SweepClosest cb(layerMask, triggers, ToBt(d));
    {
        QueryScope scope(impl_->broadphase, triggers == QueryTriggers::Ignore, layerMask);
        impl_->world.convexSweepTest(&impl_->querySphere, from, to, cb);
    }
    if (!cb.hitObject) return false;
    hit.collider = RecordOf(cb.hitObject)->collider;
    // This is how far the centre travels before contact, not the distance to the contact point:
    // radius 0.5 against a wall 10 away gives 9.5.
    hit.distance = float(cb.m_closestHitFraction) * maxDistance;
    hit.point = FromBt(cb.point);
    hit.normal = FromBt(cb.normal);
    return true;
}

int PhysicsWorld::OverlapSphere(const Vec3& center, float radius, std::vector<Collider*>& out, uint32_t layerMask,
                                QueryTriggers triggers) {
    out.clear();
    // Radius 0 is allowed and asks what contains or touches the point; negative values and NaN
    // give nothing.
    if (!(radius >= 0)) return 0;
    impl_->EnsureSynced();
    static thread_local std::vector<ColliderBody*> found;
    found.clear();
    AabbCollect cb;
    cb.out = &found;
    Vec3 r(radius);
    {
        QueryScope scope(impl_->broadphase, triggers == QueryTriggers::Ignore, layerMask);
        impl_->broadphase.aabbTest(ToBt(center - r), ToBt(center + r), cb);
    }
    auto& ov = impl_->overlapScratch;
    ov.clear();
    for (ColliderBody* b : found) {
        if (!PhysicsImpl::Passes(b, layerMask, triggers)) continue;
        // The broadphase compared boxes, which reach beyond the sphere at the corners and by the
        // leaf padding, so the true distance decides.
        float dist = glm::length(b->collider->ClosestPoint(center) - center);
        if (dist <= radius) ov.push_back({dist, b->serial, b->collider});
    }
    std::sort(ov.begin(), ov.end(), [](const PhysicsImpl::Overlap& a, const PhysicsImpl::Overlap& b) {
        return a.d != b.d ? a.d < b.d : a.serial < b.serial;
    });
    for (auto& o : ov) out.push_back(o.c);
    return int(out.size());
}

}  // namespace eng
