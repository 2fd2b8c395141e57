/*
 * Keeps the playback state of sources and listeners in the world and turns source settings into
 * stereo gains. Play() only sets flags here; the mixer's next Sync() claims a voice, writes
 * voice_, time_ and playing_ back, and calls ComputeGains() for each voice still following its
 * source. Sources must be registered for Sync() to see them, so registered_ guards every path in
 * and out.
 */
#include "engine/audio/AudioSource.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioSystem.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"

namespace eng {

AudioSystem* AudioSource::System() const { return world().GetSystem<AudioSystem>(); }

void AudioSource::OnEnable() {
    if (AudioSystem* sys = System()) {
        sys->Register(this);
        registered_ = true;
    }
    if (playOnAwake) Play();
}

void AudioSource::OnDisable() {
    playing_ = false;
    startPending_ = false;
    time_ = 0;
    // OnDestroy() runs this again after a disable; the flag makes the second pass skip the mixer.
    if (registered_) {
        if (AudioSystem* sys = System()) sys->Unregister(this);
        registered_ = false;
    }
    voice_ = -1;
}

void AudioSource::OnDestroy() { OnDisable(); }

void AudioSource::Play() {
    if (!gameObject()->activeInHierarchy() || !enabled()) return;  // a source on an inactive object stays silent
    if (!registered_) {
        if (AudioSystem* sys = System()) {
            sys->Register(this);
            registered_ = true;
        }
    }
    // voice_ is left as it is, so a restart reuses the voice already held instead of taking a
    // second one.
    playing_ = clip != nullptr;
    startPending_ = playing_;
    time_ = 0;
}

void AudioSource::Stop() {
    playing_ = false;
    startPending_ = false;
    time_ = 0;
    // The source stays registered, so a later play needs no new registration.
    if (registered_)
        if (AudioSystem* sys = System()) sys->StopVoicesOf(this);
    voice_ = -1;
}

void AudioSource::PlayOneShot(ClipRef c, float volumeScale) {
    if (!c || !gameObject()->activeInHierarchy() || !enabled()) return;
    if (!registered_) {
        if (AudioSystem* sys = System()) {
            sys->Register(this);
            registered_ = true;
        }
    }
    if (AudioSystem* sys = System()) sys->QueueOneShot(this, std::move(c), volumeScale);
}

void AudioSource::ComputeGains(const AudioListener* listener, float& left, float& right) const {
    float g = mute ? 0.0f : std::clamp(volume, 0.0f, 1.0f);
    const float blend = std::clamp(spatialBlend, 0.0f, 1.0f);
    float l3 = 1, r3 = 1;
    if (blend > 0) {
        // With no listener, the ears sit at the origin with +X to the right.
        Vec3 lp(0), lr(1, 0, 0);
        if (listener) {
            lp = listener->transform().position();
            lr = listener->transform().right();
        }
        const Vec3 d = transform().position() - lp;
        const float dist = glm::length(d);
        // Keeps the divisor above zero and maxD no smaller than minD. Logarithmic example: minD 1,
        // maxD 50, distance 10 gives 0.1; beyond 50 it holds at 0.02.
        const float minD = std::max(minDistance, 1e-3f);
        const float maxD = std::max(maxDistance, minD);
        float att = 1;
        if (dist > minD) {
            if (rolloff == AudioRolloff::Linear)
                att = maxD > minD ? std::clamp(1.0f - (dist - minD) / (maxD - minD), 0.0f, 1.0f) : 0.0f;
            else
                att = minD / std::min(dist, maxD);
        }
        // Balance law: centre keeps both ears at full level, fully to one
        // side silences the other ear.
        const float pan = dist > 1e-4f ? std::clamp(glm::dot(d / dist, math::Normalized(lr)), -1.0f, 1.0f) : 0.0f;
        // Pan 0.5 gives left 0.5 * att and right the full att.
        l3 = att * std::min(1.0f, 1.0f - pan);
        r3 = att * std::min(1.0f, 1.0f + pan);
    }
    left = g * ((1 - blend) + blend * l3);
    right = g * ((1 - blend) + blend * r3);
}

void AudioListener::OnEnable() {
    if (AudioSystem* sys = world().GetSystem<AudioSystem>()) sys->Register(this);
}
// A listener enabled again rejoins at the back of the list, behind those still registered.
void AudioListener::OnDisable() {
    if (AudioSystem* sys = world().GetSystem<AudioSystem>()) sys->Unregister(this);
}

}  // namespace eng
