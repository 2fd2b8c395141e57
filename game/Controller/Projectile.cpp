/*
 * Flies pooled shots toward an aim point and manages the warning marker each one shows there.
 * Activation takes a hidden marker, the first flying physics step places and grows it, and
 * ReturnMarker gives it up again. The marker's active flag is the signal between these steps:
 * hidden means not yet shown. Because the marker is placed once, targetPosition has to be set
 * before that first step. ReserveShots fills the same pools ahead of time, so that launches need
 * not build objects.
 */
#include "game/Controller/Projectile.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/platform/Random.h"
#include "engine/render/Particles.h"
#include "game/Content/Props.h"
#include "game/Controller/DamageDetector.h"
#include "game/Controller/KnifeController.h"
#include "game/Controller/Projectiles.h"
#include "game/Controller/RocketController.h"
#include "game/Core/AssetManager.h"
#include "game/Manager/DataManager.h"
#include "game/Manager/EffectManager.h"
#include "game/Manager/GameplayManager.h"
#include "game/Utility/ObjectPool.h"

namespace Kovalt::Controller {

using Kovalt::Manager::EffectManager;
using Kovalt::Utility::ObjectPool;

namespace {

// New shots and markers live under the gameplay manager's object.
eng::GameObject* Clone(eng::World& world, const eng::Template& t) {
    auto* gm = Manager::GameplayManager::Instance();
    return world.Instantiate(t, gm ? &gm->transform() : nullptr);
}

// Reuses a pooled marker, or clones one when the pool yields none. It is handed over hidden
// because FixedUpdate takes a hidden marker as one still to be grown.
eng::GameObject* TakeMarker(eng::World& world, const char* key, eng::Template AssetManager::*field) {
    eng::Ref<eng::GameObject> m = ObjectPool::Get<eng::GameObject>(key);
    eng::GameObject* go = m.get();
    if (!go) go = Clone(world, ShotAsset(field));
    go->SetActive(false);
    return go;
}

void GrowMarker(eng::GameObject& marker, const eng::Vec3& at, float size) {
    marker.transform().SetPosition(at);
    marker.SetActive(true);
    marker.transform().SetLocalScale(eng::Vec3(0));
    // Drops a tween left on this transform, so that only the new growth drives the scale.
    marker.world().tweens().Kill(&marker.transform());
    marker.world().tweens().Scale(marker.transform(), eng::Vec3(size, 0.01f, size), 0.3f);
}

float Rnd(float a, float b) { return eng::Random::Global().Range(a, b); }

}  // namespace

const eng::Template& ShotAsset(eng::Template AssetManager::*field) {
    auto* dm = Manager::DataManager::Instance();
    // A catalogue entry counts only if its build is set; otherwise the same field of the built-in
    // props is used.
    if (dm && dm->assetManager && (dm->assetManager->*field).build) return dm->assetManager->*field;
    return Content::PropAssets().*field;
}

namespace {

// Adds up to `add` shots, each with one marker, without taking the pool above `most`. With add 6
// and most 10, 7 held gives min(6, 3) = 3 new ones; 12 held gives -2, raised to 0. Returns the
// number added.
template <class Shot>
int Reserve(eng::World& world, eng::Template AssetManager::*shot, eng::Template AssetManager::*marker, int add,
            int most) {
    const int held = int(ObjectPool::Count<Shot>());
    const int n = std::max(0, std::min(add, most - held));
    std::vector<eng::ParticleEmitter*> emitters;
    std::vector<eng::Collider*> colliders;
    size_t colliderCount = 0;
    for (int i = 0; i < n; ++i) {
        eng::GameObject* go = Clone(world, ShotAsset(shot));
        go->SetActive(false);
        // Trails get their particle room now, not on their first flight.
        emitters.clear();
        go->GetComponentsInChildren(emitters, true);
        for (eng::ParticleEmitter* e : emitters) e->Reserve();
        eng::GameObject* m = Clone(world, ShotAsset(marker));
        m->SetActive(false);
        colliders.clear();
        go->GetComponentsInChildren(colliders, true);
        m->GetComponentsInChildren(colliders, true);
        colliderCount += colliders.size();
        if (Shot* s = go->GetComponent<Shot>()) ObjectPool::Set<Shot>(s);
        ObjectPool::Set<eng::GameObject>(Shot::kAreaKey, m);
    }
    // Their colliders' physics records too, taken when they first fly.
    if (colliderCount) eng::PhysicsWorld::Of(world)->ReserveColliders(colliderCount);
    return n;
}

}  // namespace

// Only weapon ids 5 (knife) and 4 (rocket) have shots to reserve. Rockets get half as many per
// thrower, rounded down: 5 gives 2, and 1 gives none.
int ReserveShots(eng::World& world, int weaponId, int perThrower, int most) {
    if (weaponId == 5)
        return Reserve<KnifeController>(world, &AssetManager::knife, &AssetManager::knifeAreaNotify, perThrower, most);
    if (weaponId == 4)
        return Reserve<RocketController>(world, &AssetManager::rocket, &AssetManager::rocketAreaNotify,
                                         perThrower / 2, most);
    return 0;
}

// The velocity follows the present facing, not the line to the target, and the turn is requested
// afterward. That makes the path a curve: with turnSpeed 1, a heading 30 degrees off needs about
// 30 steps to come round.
void FlyToward(eng::Rigidbody& body, const eng::Vec3& target, float speed, float turnSpeed) {
    const eng::Quat rot = body.rotation();
    body.SetVelocity(rot * eng::Vec3(0, 0, 1) * speed);
    const eng::Vec3 to = target - body.position();
    // On the aim point itself there is no direction to look in, so the shot keeps its heading.
    if (eng::math::SqrMagnitude(to) < 1e-10f) return;
    body.MoveRotation(eng::math::RotateTowards(rot, eng::math::LookRotation(to), turnSpeed));
}

// ---- the shot ----------------------------------------------------------------------

void Projectile::Start() { rocketLocalTrans = gameObject(); }

void Projectile::OnEnable() { areaNotify_ = TakeMarker(world(), areaKey_, marker_); }

void Projectile::FixedUpdate() {
    eng::Rigidbody* body = RocketRgb.get();
    if (!body || !Flying()) return;
    // GrowMarker activates the marker, so this passes once per flight and later changes to
    // targetPosition steer the shot without moving the marker.
    if (eng::GameObject* m = areaNotify_.get(); m && !m->activeSelf()) GrowMarker(*m, targetPosition, markerSize_);
    ShowTrail();
    FlyToward(*body, targetPosition, rocketFlySpeed, turnSpeed);
}

void Projectile::Hurt(DamageDetector& victim) {
    const eng::Vec3 p = transform().position();
    const eng::Vec3 v = victim.transform().position();
    // The height difference is replaced by the random lift, which also keeps the vector from being
    // zero when both stand on the same spot. An offset of (3, 4) on the ground with lift 0.5 gives
    // about (0.60, 0.10, 0.80).
    const eng::Vec3 dir = eng::math::Normalized(eng::Vec3(v.x - p.x, Rnd(0.5f, 1), v.z - p.z));
    victim.TakeDamage(p, dir, damage);
}

void Projectile::ReturnMarker(float seconds) {
    eng::Ref<eng::GameObject> marker = areaNotify_;
    // Cleared before anything else, so a second call finds no marker and cannot pool it twice.
    areaNotify_ = {};
    eng::GameObject* m = marker.get();
    if (!m) return;
    world().tweens().Kill(&m->transform());
    // Copied to a local so that the completion captures the key and the marker, not the shot,
    // which may be gone or flying again by then.
    const char* key = areaKey_;
    auto back = [key](eng::GameObject& g) {
        ObjectPool::Set<eng::GameObject>(key, &g);
        g.SetActive(false);
    };
    if (seconds <= 0 || !m->activeSelf()) {
        back(*m);
        return;
    }
    world().tweens().Scale(m->transform(), eng::Vec3(0), seconds).OnComplete([marker, back] {
        eng::GameObject* g = marker.get();
        if (g && g->activeSelf()) back(*g);
    });
}

}  // namespace Kovalt::Controller
