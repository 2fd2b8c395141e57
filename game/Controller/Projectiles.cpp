/*
 * Gives rockets and knives their flight and their contact behavior. Both take a hidden marker when
 * enabled, show it on the first physics step and steer toward targetPosition until a trigger
 * contact. A rocket then explodes, hurts a victim found within its radius and returns to its pool;
 * a knife hurts the victim it touched and returns to its pool, or else sticks in the surface with
 * `stop` set. Shots are pooled by type and markers by the shot's kAreaKey, and the reserving code
 * must fill those same pools.
 */
#include "game/Controller/Projectiles.h"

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

// The caller gets the marker inactive whether it was pooled or freshly cloned; the flight step
// relies on that to know it has yet to place it.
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
    // Growth starts from nothing each time, since a pooled marker keeps whatever scale its last
    // use left. It ends as a flat square, 0.01 high, after 0.3 seconds.
    marker.transform().SetLocalScale(eng::Vec3(0));
    marker.world().tweens().Kill(&marker.transform());
    marker.world().tweens().Scale(marker.transform(), eng::Vec3(size, 0.01f, size), 0.3f);
}

float Rnd(float a, float b) { return eng::Random::Global().Range(a, b); }

}  // namespace

// Prefers the data manager's catalogue and falls back to the built-in props for each field
// separately, so a partly filled catalogue still works.
const eng::Template& ShotAsset(eng::Template AssetManager::*field) {
    auto* dm = Manager::DataManager::Instance();
    if (dm && dm->assetManager && (dm->assetManager->*field).build) return dm->assetManager->*field;
    return Content::PropAssets().*field;
}

namespace {

template <class Shot>
int Reserve(eng::World& world, eng::Template AssetManager::*shot, eng::Template AssetManager::*marker, int add,
            int most) {
    const int held = int(ObjectPool::Count<Shot>());
    // The pool's free room limits the request, and the outer max keeps n from going negative when
    // the pool already holds more than `most`. Holding 8 of 10 with add 4 gives 2.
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
        // Shot and marker go into separate pools, so any shot of the type can later take any
        // marker under that key.
        if (Shot* s = go->GetComponent<Shot>()) ObjectPool::Set<Shot>(s);
        ObjectPool::Set<eng::GameObject>(Shot::kAreaKey, m);
    }
    // Their colliders' physics records too, taken when they first fly.
    if (colliderCount) eng::PhysicsWorld::Of(world)->ReserveColliders(colliderCount);
    return n;
}

}  // namespace

int ReserveShots(eng::World& world, int weaponId, int perThrower, int most) {
    if (weaponId == 5)
        return Reserve<KnifeController>(world, &AssetManager::knife, &AssetManager::knifeAreaNotify, perThrower, most);
    // Integer division: perThrower 3 reserves 1 rocket where it would reserve 3 knives.
    if (weaponId == 4)
        return Reserve<RocketController>(world, &AssetManager::rocket, &AssetManager::rocketAreaNotify,
                                         perThrower / 2, most);
    return 0;
}

// One physics step of homing. The body moves along its own forward axis at constant speed and
// turns by at most turnSpeed degrees, so a small turnSpeed gives a wide arc and can carry the shot
// past its target.
void FlyToward(eng::Rigidbody& body, const eng::Vec3& target, float speed, float turnSpeed) {
    const eng::Quat rot = body.rotation();
    body.SetVelocity(rot * eng::Vec3(0, 0, 1) * speed);
    const eng::Vec3 to = target - body.position();
    // Too close to the target for a usable look direction; the velocity set above still applies.
    if (eng::math::SqrMagnitude(to) < 1e-10f) return;
    body.MoveRotation(eng::math::RotateTowards(rot, eng::math::LookRotation(to), turnSpeed));
}

// ---- rocket -------------------------------------------------------------------------

void RocketController::Start() { rocketLocalTrans = gameObject(); }

void RocketController::OnEnable() {
    areaNotify_ = TakeMarker(world(), kAreaKey, &AssetManager::rocketAreaNotify);
}

void RocketController::FixedUpdate() {
    eng::Rigidbody* body = RocketRgb.get();
    if (!body) return;
    // The marker is grown only while hidden, so this happens on the first step after activation.
    // The rocket's marker is 5 wide, the knife's 2.5.
    if (eng::GameObject* m = areaNotify_.get(); m && !m->activeSelf()) GrowMarker(*m, targetPosition, 5);
    // The contact switches the trail object off, so a reused rocket has to switch it on again
    // here.
    if (eng::GameObject* t = trail.get(); t && !t->activeSelf()) t->SetActive(true);
    FlyToward(*body, targetPosition, rocketFlySpeed, turnSpeed);
}

// What was touched does not matter: any trigger contact sets the rocket off, and TakeDamage looks
// for the victim around the rocket itself.
void RocketController::OnTriggerEnter(eng::Collider*) {
    const eng::Vec3 p = transform().position();
    if (auto* em = EffectManager::Instance()) {
        em->SpawnExplosionEffect(p);
        em->SpawnSoundExplosionEffect(p);
    }
    ObjectPool::Set<RocketController>(this);
    if (eng::GameObject* t = trail.get()) t->SetActive(false);
    TakeDamage();
    gameObject()->SetActive(false);
}

void RocketController::TakeDamage() {
    const eng::Vec3 p = transform().position();
    // The buffer is kept between explosions; clear() leaves its capacity, so room for 32 hits is
    // allocated only once.
    if (hits_.capacity() < 32) hits_.reserve(32);
    hits_.clear();
    eng::Physics::OverlapSphere(p, radius, hits_, layers, eng::QueryTriggers::Collide);
    DamageDetector* victim = nullptr;
    // Stops at the first collider that belongs to a DamageDetector, so one explosion hurts at most
    // one victim. Colliders without a detector set `victim` back to null, which is why the test
    // after the loop is enough.
    for (eng::Collider* c : hits_) {
        if (!c) continue;
        if ((victim = c->gameObject()->GetComponentInParent<DamageDetector>())) break;
    }
    if (!victim) return;
    const eng::Vec3 v = victim->transform().position();
    // Pushes away from the blast along the ground; the lift comes from the random part alone,
    // whatever the height difference.
    const eng::Vec3 dir = eng::math::Normalized(eng::Vec3(v.x - p.x, Rnd(0.5f, 1), v.z - p.z));
    victim->TakeDamage(p, dir, damage);
}

// The marker shrinks away and goes back to the pool. The rocket lets go of
// it at once, so a rocket taken from the pool within the shrink gets a marker
// of its own instead of losing it to this one's completion.
void RocketController::OnDisable() {
    eng::Ref<eng::GameObject> marker = areaNotify_;
    areaNotify_ = {};
    eng::GameObject* m = marker.get();
    if (!m) return;
    // A rocket that hits within 0.3 seconds of showing its marker still has the growth running; it
    // must end before the shrink starts.
    world().tweens().Kill(&m->transform());
    // Captures only the marker, so the completion does not depend on the rocket, and it does
    // nothing if the marker is gone by then.
    world().tweens().Scale(m->transform(), eng::Vec3(0), 0.25f).OnComplete([marker] {
        if (eng::GameObject* g = marker.get()) {
            ObjectPool::Set<eng::GameObject>(kAreaKey, g);
            g->SetActive(false);
        }
    });
}

// ---- knife --------------------------------------------------------------------------

void KnifeController::Start() { rocketLocalTrans = gameObject(); }

void KnifeController::OnEnable() {
    areaNotify_ = TakeMarker(world(), kAreaKey, &AssetManager::knifeAreaNotify);
}

void KnifeController::FixedUpdate() {
    eng::Rigidbody* body = RocketRgb.get();
    // A stuck knife must not reach FlyToward, which would give it speed again.
    if (!body || stop) return;
    if (eng::GameObject* m = areaNotify_.get(); m && !m->activeSelf()) GrowMarker(*m, targetPosition, 2.5f);
    if (eng::ParticleEmitter* t = trail.get(); t && !t->isPlaying()) t->Play();
    FlyToward(*body, targetPosition, rocketFlySpeed, turnSpeed);
}

void KnifeController::OnTriggerEnter(eng::Collider* other) {
    // Once stuck, the knife ignores further contacts, so walking into it does no damage.
    if (stop || !other) return;
    const eng::Vec3 p = transform().position();
    // The search goes up through the parents because the collider touched may sit on a child of
    // the victim.
    if (DamageDetector* victim = other->gameObject()->GetComponentInParent<DamageDetector>()) {
        eng::Vec3 d = victim->transform().position() - p;
        d.y = Rnd(0.5f, 1);
        victim->TakeDamage(p, eng::math::Normalized(d), damage);
        ObjectPool::Set<KnifeController>(this);
        gameObject()->SetActive(false);
    } else {
        const eng::Vec3 hit = other->ClosestPoint(p);
        if (auto* em = EffectManager::Instance()) {
            em->SpawnKnifeDetectSound(p);
            em->SpawnImpactEffect(hit);
        }
        stop = true;
        if (eng::Rigidbody* body = RocketRgb.get()) {
            body->SetVelocity(eng::Vec3(0));
            // Kinematic, the body is no longer moved by gravity or pushes, so the knife stays
            // where it stuck.
            body->SetKinematic(true);
        }
        // The knife's reach is wider than its blade: set the blade's point
        // into the surface it touched.
        if (eng::GameObject* b = blade.get()) {
            eng::Vec3 f = transform().forward();
            // A contact point more than 0.3 below the knife counts as ground, and the heading is
            // tipped downward: (0, 0, 1) becomes (0, -0.8, 1), normalized to about (0, -0.62,
            // 0.78), some 39 degrees down.
            if (p.y - hit.y > 0.3f) f = eng::math::Normalized(f + eng::Vec3(0, -0.8f, 0));  // into the ground, point first
            // The blade's origin sits 0.2 back from the contact along its heading. With the tipped
            // heading above and a hit at (0, 0, 5), that is about (0, 0.12, 4.84).
            b->transform().SetPositionAndRotation(hit - f * 0.2f, eng::math::LookRotation(f));
        }
    }
    OffArea();
}

// Shrinks a marker that is still showing and pools it at the end. A hidden one is left alone, as
// after a hit whose deactivation has already put it away.
void KnifeController::OffArea() {
    eng::GameObject* m = areaNotify_.get();
    if (!m || !m->activeSelf()) return;
    eng::Ref<eng::GameObject> marker(m);
    world().tweens().Kill(&m->transform());
    world().tweens().Scale(m->transform(), eng::Vec3(0), 0.2f).OnComplete([marker] {
        eng::GameObject* g = marker.get();
        // The marker may have been hidden during the 0.2 seconds, for example by OnDisable, which
        // pools it itself; the check avoids pooling it again.
        if (g && g->activeSelf()) {
            ObjectPool::Set<eng::GameObject>(kAreaKey, g);
            g->SetActive(false);
        }
    });
}

void KnifeController::OnDisable() {
    if (eng::GameObject* m = areaNotify_.get(); m && m->activeSelf()) {
        world().tweens().Kill(&m->transform());
        ObjectPool::Set<eng::GameObject>(kAreaKey, m);
        m->SetActive(false);
    }
    // FixedUpdate starts the trail only when it is not playing, so it is stopped here for the next
    // flight to start it afresh.
    if (eng::ParticleEmitter* t = trail.get()) t->Stop();
}

}  // namespace Kovalt::Controller
