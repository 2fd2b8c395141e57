/*
 * Pooled effects and one-shot sounds that time their own life in Update: Effect starts counting
 * once a type is set, SoundInfo once PlaySound has run, and both go inactive when their time is
 * up.
 */
#include "game/Core/Effect.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "game/Utility/ObjectPool.h"

namespace Kovalt {

using Kovalt::Utility::ObjectPool;

void Effect::OnEnable() {
    counting_ = false;
    left_ = 0;
    sceneLoad_ = world().sceneLoadCount();
}

void Effect::Update() {
    if (world().sceneLoadCount() != sceneLoad_) {
        ReturnToPool();
        return;
    }
    if (type.empty()) return;
    // The time is loaded on the first frame that sees a type, so timeToDisable can still be set
    // until then. With 1.5 and frames of 0.5 s the effect leaves on the third.
    if (!counting_) {
        counting_ = true;
        left_ = timeToDisable;
    }
    left_ -= eng::Time::DeltaTime();
    if (left_ <= 0) ReturnToPool();
}

void Effect::ReturnToPool() {
    // A repeated call finds the object inactive and stops here, so the effect is not pooled twice.
    if (!gameObject()->activeInHierarchy()) return;
    if (!type.empty()) ObjectPool::Set<Effect>(type, this);
    type.clear();
    counting_ = false;
    gameObject()->SetActive(false);
}

void SoundInfo::Awake() {
    if (!audioSource) audioSource = GetComponent<eng::AudioSource>();
}

void SoundInfo::PlaySound(eng::ClipRef clip, float volume, float spatialBlend, float pitch) {
    if (!audioSource) audioSource = GetComponent<eng::AudioSource>();
    if (!audioSource) audioSource = gameObject()->AddComponent<eng::AudioSource>();
    audioSource->clip = clip;
    audioSource->volume = volume;
    audioSource->spatialBlend = spatialBlend;
    audioSource->pitch = pitch;
    audioSource->Play();
    // A null clip gives 1 s, a clip of 2 s gives 3.
    timeDelay = (clip ? clip->length() : 0.0f) + 1.0f;
    playing_ = true;
}

void SoundInfo::Update() {
    if (!playing_) return;
    timeDelay -= eng::Time::DeltaTime();
    if (timeDelay > 0) return;
    playing_ = false;
    ObjectPool::Set<SoundInfo>(this);
    gameObject()->SetActive(false);
}

}  // namespace Kovalt
