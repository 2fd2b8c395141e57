/*
 * A rocket's first trigger contact runs the whole blast in one call: effects at the rocket's
 * position, return to the pool, trail off, a search for a victim, then deactivation. The hit
 * buffer belongs to the rocket and is reused on later flights.
 */
#include "game/Controller/RocketController.h"

#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "game/Controller/DamageDetector.h"
#include "game/Core/AssetManager.h"
#include "game/Manager/EffectManager.h"
#include "game/Utility/ObjectPool.h"

namespace Kovalt::Controller {

using Kovalt::Manager::EffectManager;
using Kovalt::Utility::ObjectPool;

RocketController::RocketController() : Projectile(kAreaKey, &AssetManager::rocketAreaNotify, 5) {
    hits_.reserve(kHitRoom);  // a blast in a crowd: looked up without allocating
}

void RocketController::ShowTrail() {
    if (eng::GameObject* t = trail.get(); t && !t->activeSelf()) t->SetActive(true);
}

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
    if (hits_.capacity() < kHitRoom) hits_.reserve(kHitRoom);
    hits_.clear();
    eng::Physics::OverlapSphere(p, radius, hits_, layers, eng::QueryTriggers::Collide);
    // Null entries and colliders with no DamageDetector on themselves or above, such as scenery,
    // are passed over. Returning after the first victim also keeps a body with several colliders
    // in range from being hurt once per collider.
    for (eng::Collider* c : hits_) {
        if (!c) continue;
        if (DamageDetector* victim = c->gameObject()->GetComponentInParent<DamageDetector>()) {
            Hurt(*victim);
            return;
        }
    }
}

// The marker shrinks away after the blast.
void RocketController::OnDisable() { ReturnMarker(0.25f); }

}  // namespace Kovalt::Controller
