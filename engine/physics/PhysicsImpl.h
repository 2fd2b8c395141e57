#pragma once
// Physics internals on Bullet: one record per collider, one per joint, the
// trigger pair books. Included by the physics sources only.
#include <btBulletDynamicsCommon.h>

#include <array>
#include <memory>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/physics/Mover.h"
#include "engine/physics/PhysicsWorld.h"

namespace eng {

inline btVector3 ToBt(const Vec3& v) { return {v.x, v.y, v.z}; }
inline Vec3 FromBt(const btVector3& v) { return {float(v.x()), float(v.y()), float(v.z())}; }
inline btQuaternion ToBt(const Quat& q) { return {q.x, q.y, q.z, q.w}; }
inline Quat FromBt(const btQuaternion& q) { return Quat(float(q.w()), float(q.x()), float(q.y()), float(q.z())); }

// The world's record of one enabled collider.
// A collider's record. Its mark on the collider's transform queues it for
// the next sync when the object moves; everything else the sync reads
// (layer, kinematic switch, moves of the body, a rebuild, shape fields after
// Collider::Refresh) queues it too.
struct ColliderBody : TransformWatch {
    Collider* collider = nullptr;
    Ref<Collider> ref;
    uint64_t serial = 0;
    size_t slot = 0;
    bool isController = false;

    std::unique_ptr<btCollisionShape> shape;
    std::unique_ptr<btCollisionObject> obj;  // a btRigidBody when `rb` is set
    Rigidbody* rb = nullptr;        // the body this collider simulates
    Rigidbody* attached = nullptr;  // the body it belongs to (own or an ancestor's)
    bool built = false;
    bool inWorld = false;
    bool needsRebuild = false;

    // What the Bullet side was built from.
    Collider::Shape type = Collider::Shape::Box;
    Vec3 center{0}, dims{0}, scale{1};
    bool trigger = false;
    int layer = 0;
    uint32_t filedMask = 0;  // the layers it was filed to meet
    bool kinematic = false;
    // Scenery: no rigid body, not a mover, not part of a character. Two
    // scenery colliders never report to each other, even when moved (a
    // section dropping in with its crates and floor).
    bool scenery = true;
    bool staticObject = true;  // Bullet-static until it first moves
    uint64_t family = 0;  // serial of the mover this collider belongs to (0: none)
    int depth = 0;

    // A dynamic body put somewhere from outside (animation, a teleport) in
    // this step's sync: it holds that pose and its velocity through the step.
    bool driven = false;
    btTransform drivenPose = btTransform::getIdentity();
    btVector3 drivenVelocity{0, 0, 0}, drivenSpin{0, 0, 0};

    Vec3 offPos{0};  // shape centre in the object's frame (scaled)
    Vec3 lastPos{0};
    Quat lastRot{1, 0, 0, 0};
    Vec3 prevPos{0}, curPos{0};
    Quat prevRot{1, 0, 0, 0}, curRot{1, 0, 0, 0};

    btRigidBody* body() const { return rb ? static_cast<btRigidBody*>(obj.get()) : nullptr; }
    bool dynamic() const { return rb && !kinematic; }
};

struct JointRecord {
    CharacterJoint* joint = nullptr;
    std::unique_ptr<btConeTwistConstraint> constraint;
    ColliderBody* a = nullptr;
    ColliderBody* b = nullptr;
    bool framesSet = false;
    bool toWorld = false;
    // In the solver only while one of its ends is simulated: a joint
    // between two kinematic bodies (a living fighter's limbs) has nothing to
    // solve.
    bool inSolver = false;
    btTransform frameA, frameB;
};

struct TriggerPair {
    uint64_t sa = 0, sb = 0;
    Ref<Collider> a, b;
    bool operator<(const TriggerPair& o) const { return sa != o.sa ? sa < o.sa : sb < o.sb; }
    bool operator==(const TriggerPair& o) const { return sa == o.sa && sb == o.sb; }
};

// Broadphase filter: the layer matrix, and no pairs inside one character.
struct PairFilter : btOverlapFilterCallback {
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override;
};

// The broadphase: one tree per layer and kind (solid or contact-free
// trigger). A proxy that moves out of its padded box looks for new pairs
// only in the trees of the layers its own layer meets, so a volume walks
// the few volumes of the layers it meets, never the crowd of a layer it
// ignores. Queries walk only the trees of the layers they ask for, and skip
// the trigger trees when they ignore triggers (see QueryScope).
struct LayerProxy : btBroadphaseProxy {
    btDbvtNode* leaf = nullptr;
    int layer = 0;
    bool solid = true;
    bool live = false;
};

struct LayeredBroadphase : btBroadphaseInterface {
    static constexpr int kLayers = 32;
    btHashedOverlappingPairCache pairCache;
    btDbvt trees[kLayers][2];   // [layer][0 solid, 1 trigger]
    uint32_t occupied[2] = {0, 0};  // layers with leaves, per kind
    std::vector<std::unique_ptr<LayerProxy>> proxies;
    std::vector<LayerProxy*> freeProxies;
    // Proxies made ahead, so that `n` objects can be in the broadphase at
    // once without making one mid-frame.
    void ReserveProxies(size_t n) {
        if (proxies.size() >= n) return;
        proxies.reserve(n);
        freeProxies.reserve(n);
        while (proxies.size() < n) {
            proxies.push_back(std::make_unique<LayerProxy>());
            freeProxies.push_back(proxies.back().get());
        }
    }
    btAlignedObjectArray<const btDbvtNode*> stack;
    btDispatcher* dispatcher = nullptr;
    bool moved = false;  // a leaf changed since the last pair clean-up
    int uid = 0;

    // The current query's scope.
    bool solidOnly = false;
    uint32_t queryLayers = 0xffffffffu;

    LayeredBroadphase();
    ~LayeredBroadphase() override;
    btBroadphaseProxy* createProxy(const btVector3& aabbMin, const btVector3& aabbMax, int shapeType, void* userPtr,
                                   int group, int mask, btDispatcher* dispatcher) override;
    void destroyProxy(btBroadphaseProxy* proxy, btDispatcher* dispatcher) override;
    void setAabb(btBroadphaseProxy* proxy, const btVector3& aabbMin, const btVector3& aabbMax,
                 btDispatcher* dispatcher) override;
    void getAabb(btBroadphaseProxy* proxy, btVector3& aabbMin, btVector3& aabbMax) const override;
    void rayTest(const btVector3& rayFrom, const btVector3& rayTo, btBroadphaseRayCallback& cb,
                 const btVector3& aabbMin = btVector3(0, 0, 0), const btVector3& aabbMax = btVector3(0, 0, 0)) override;
    void aabbTest(const btVector3& aabbMin, const btVector3& aabbMax, btBroadphaseAabbCallback& cb) override;
    void calculateOverlappingPairs(btDispatcher* dispatcher) override;
    btOverlappingPairCache* getOverlappingPairCache() override { return &pairCache; }
    const btOverlappingPairCache* getOverlappingPairCache() const override { return &pairCache; }
    void getBroadphaseAabb(btVector3& aabbMin, btVector3& aabbMax) const override;
    void printStats() override {}
    // Follows a collider turned into a trigger or back in place.
    void Refile(btCollisionObject* o);
    // Finds the pairs of `o` afresh (what it pairs with changed).
    void Repair(btCollisionObject* o);

  private:
    btDbvt& TreeOf(const LayerProxy* p) { return trees[p->layer][p->solid ? 0 : 1]; }
    void Insert(LayerProxy* p, const btDbvtVolume& v);
    void Remove(LayerProxy* p);
    // Adds the pairs of `p` with every leaf its padded box overlaps in the
    // trees of the layers it meets.
    void FindPairs(LayerProxy* p);
    // Calls `fn(tree)` for each tree the current query scope covers.
    template <class Fn>
    void ForQueryTrees(Fn&& fn);
};

// Narrows the broadphase's queries for one scope: to solid proxies (when
// `solid`) and to the layers of `layers`.
struct QueryScope {
    LayeredBroadphase& bp;
    bool wasSolid;
    uint32_t wasLayers;
    QueryScope(LayeredBroadphase& b, bool solid, uint32_t layers = 0xffffffffu)
        : bp(b), wasSolid(b.solidOnly), wasLayers(b.queryLayers) {
        bp.solidOnly = wasSolid || solid;
        bp.queryLayers = wasLayers & layers;
    }
    ~QueryScope() { End(); }
    void End() {
        bp.solidOnly = wasSolid;
        bp.queryLayers = wasLayers;
    }
};

// The closest hit of a convex sweep; between equal fractions the older
// collider wins, so results do not depend on the broadphase's order.
struct ClosestSweepHit {
    const btCollisionObject* hitObject = nullptr;
    uint64_t hitSerial = 0;
    btVector3 point{0, 0, 0}, normal{0, 0, 0};

    static btVector3 WorldNormal(const btCollisionWorld::LocalConvexResult& cr, bool normalInWorldSpace) {
        return normalInWorldSpace ? cr.m_hitNormalLocal
                                  : cr.m_hitCollisionObject->getWorldTransform().getBasis() * cr.m_hitNormalLocal;
    }
    // Keeps the hit when it is nearer than `closest` (which it updates).
    btScalar Keep(const btCollisionWorld::LocalConvexResult& cr, const btVector3& n, btScalar& closest) {
        auto* r = static_cast<const ColliderBody*>(cr.m_hitCollisionObject->getUserPointer());
        bool better = cr.m_hitFraction < closest || (cr.m_hitFraction == closest && hitObject && r->serial < hitSerial);
        if (!better) return closest;
        closest = cr.m_hitFraction;
        hitObject = cr.m_hitCollisionObject;
        hitSerial = r->serial;
        point = cr.m_hitPointLocal;
        normal = n.normalized();
        return closest;
    }
};

// The dynamics world, minus the kinematic velocities of trigger bodies: only
// contacts read a kinematic body's velocity, and triggers make none (our
// kinematic bodies report no velocity of their own either). A rig's score
// of animated triggers skips that work every step.
struct GameDynamicsWorld : btDiscreteDynamicsWorld {
    using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;
    void saveKinematicState(btScalar timeStep) override {
        for (int i = 0; i < m_collisionObjects.size(); ++i) {
            btCollisionObject* o = m_collisionObjects[i];
            if (!o->isKinematicObject() || (o->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE))
                continue;
            btRigidBody* body = btRigidBody::upcast(o);
            if (body && body->getActivationState() != ISLAND_SLEEPING) body->saveKinematicState(timeStep);
        }
    }
    // After a body's mass changed in place: it is simulated (in the list of
    // moving bodies) exactly when it is not static, as when it was added.
    void RefileMotion(btRigidBody* b) {
        const bool listed = m_nonStaticRigidBodies.findLinearSearch(b) < m_nonStaticRigidBodies.size();
        if (b->isStaticObject() && listed) m_nonStaticRigidBodies.remove(b);
        if (!b->isStaticObject() && !listed) m_nonStaticRigidBodies.push_back(b);
    }
};

// The library's solver, with room made ahead for the bodies of one step
// (its scratch arrays otherwise grow the first time a step meets more bodies
// than any step before).
struct GameSolver : btSequentialImpulseConstraintSolver {
    void ReserveBodies(int n) {
        m_tmpSolverBodyPool.reserve(n);
    }
};

struct PhysicsImpl {
    PhysicsImpl();
    ~PhysicsImpl();

    PairFilter filter;  // outlives the world that calls it
    btDefaultCollisionConfiguration config;
    // Pairs with a trigger between rounded shapes (spheres and capsules)
    // skip the library's narrowphase: whether they touch is a distance
    // between two segments. The step collects them here for UpdateTriggers.
    struct Dispatcher : btCollisionDispatcher {
        using btCollisionDispatcher::btCollisionDispatcher;
        PhysicsImpl* impl = nullptr;
    };
    Dispatcher dispatcher{&config};
    std::vector<std::pair<ColliderBody*, ColliderBody*>> roundTouches;
    LayeredBroadphase broadphase;
    GameSolver solver;
    GameDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};

    std::vector<std::unique_ptr<ColliderBody>> bodies;
    std::vector<std::unique_ptr<ColliderBody>> spare;  // recycled records
    // ReserveColliders since the physics step `reservedAtStep`.
    long reservedAtStep = -1;
    size_t reservedSinceStep = 0;
    // Every record that owns a rigid body, parents before children; kept in
    // order as bodies come and go (a kinematic switch leaves it as it is).
    std::vector<ColliderBody*> dynamicOrder;
    void JoinOrder(ColliderBody* r);
    void LeaveOrder(ColliderBody* r);
    std::vector<std::unique_ptr<JointRecord>> joints;
    bool attachDirty = false;
    // Objects whose rigid body came or went since the last sync: only the
    // colliders below them can belong to another body now. Past kAttachRoots
    // of them in one frame, every collider is checked.
    static constexpr size_t kAttachRoots = 64;
    std::vector<Ref<GameObject>> attachRoots;
    bool attachAll = false;
    std::vector<Collider*> attachScratch;
    void MarkAttach(GameObject* root) {
        attachDirty = true;
        if (attachRoots.size() < kAttachRoots)
            attachRoots.emplace_back(root);
        else
            attachAll = true;
    }
    bool anyUnbuilt = false;  // colliders registered since the last sync
    // Records to look at in the next sync (see ColliderBody); null where one
    // left the world.
    std::vector<TransformWatch*> changed;
    static void Touch(ColliderBody* r) {
        if (r) r->Notify();
    }
    uint32_t matrixSeen = 0;

    std::vector<TriggerPair> pairs, nextPairs, exits, enters;
    long steps = 0;
    long syncedFrame = -1;
    double simTime = 0, timeOrigin = 0;

    btSphereShape querySphere{0.5f};
    std::vector<RaycastHit> rayScratch;
    struct Overlap {
        float d;
        uint64_t serial;
        Collider* c;
    };
    std::vector<Overlap> overlapScratch;
    std::vector<MoverCandidate> moverScratch;  // what the current move can meet

    // Records.
    void Register(Collider* c);
    void Unregister(Collider* c);
    void Build(ColliderBody* r);
    void RemoveFromWorld(ColliderBody* r);
    void Rebuild(ColliderBody* r) {
        RemoveFromWorld(r);
        Build(r);
    }
    void Readd(ColliderBody* r);
    void SwitchKinematic(ColliderBody* r);
    void OnRigidbodyGone(Rigidbody* rb);
    void AddJoint(CharacterJoint* j);
    void RemoveJoint(CharacterJoint* j);
    void DropJointsOf(ColliderBody* r);
    void BuildJoints();

    // The step.
    void SyncAll(bool inStep = false);
    void SyncOne(ColliderBody* r, bool inStep = false);
    void EnsureSynced();
    void Step(float dt);
    void WriteBack();
    void UpdateTriggers();
    void Interpolate();

    // Filtering.
    static bool SameFamily(const ColliderBody* a, const ColliderBody* b) {
        return a->family != 0 && a->family == b->family;
    }
    static bool Passes(const ColliderBody* r, uint32_t mask, QueryTriggers t) {
        return r && r->collider && r->inWorld && (mask & (1u << r->layer)) &&
               (!r->trigger || t == QueryTriggers::Collide);
    }

    // The mover.
    uint8_t Move(CharacterController* cc, const Vec3& delta);
};

}  // namespace eng
