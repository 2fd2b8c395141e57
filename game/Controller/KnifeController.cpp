#include "game/Controller/KnifeController.h"

#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Particles.h"
#include "game/Controller/DamageDetector.h"
#include "game/Controller/MapModule.h"
#include "game/Core/AssetManager.h"
#include "game/Manager/EffectManager.h"
#include "game/Utility/ObjectPool.h"

namespace Kovalt::Controller {

using Kovalt::Manager::EffectManager;
using Kovalt::Utility::ObjectPool;

KnifeController::KnifeController() : Projectile(kAreaKey, &AssetManager::knifeAreaNotify, 2.5f) {}

void KnifeController::ShowTrail() {
    if (eng::ParticleEmitter* t = trail.get(); t && !t->isPlaying()) t->Play();
}

void KnifeController::OnTriggerEnter(eng::Collider* other) {
    if (stop || !other) return;
    const eng::Vec3 p = transform().position();
    if (DamageDetector* victim = other->gameObject()->GetComponentInParent<DamageDetector>()) {
        Hurt(*victim);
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
            body->SetKinematic(true);
        }
        // The knife's reach is wider than its blade: set the blade's point
        // into the surface it touched.
        if (eng::GameObject* b = blade.get()) {
            eng::Vec3 f = transform().forward();
            if (p.y - hit.y > 0.3f) f = eng::math::Normalized(f + eng::Vec3(0, -0.8f, 0));  // into the ground, point first
            b->transform().SetPositionAndRotation(hit - f * 0.2f, eng::math::LookRotation(f));
        }
        // Stuck in a section, it goes when the section goes instead of
        // hanging in the air where the section stood.
        if (MapModule* section = other->gameObject()->GetComponentInParent<MapModule>())
            transform().SetParent(&section->transform(), true);
    }
    OffArea();
}

// A knife stuck in the scenery stays; its marker shrinks away.
void KnifeController::OffArea() { ReturnMarker(0.2f); }

// A knife that hit a character gives its marker back at once.
void KnifeController::OnDisable() {
    ReturnMarker(0);
    if (eng::ParticleEmitter* t = trail.get()) t->Stop();
}

}  // namespace Kovalt::Controller
