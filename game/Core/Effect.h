#pragma once
// Effect: the root of every pooled particle effect. Stays active for
// timeToDisable seconds of game time after the spawner names it (type), then
// goes back to the pool under that name. A scene load sends it back at once.
//
// SoundInfo: the pooled one-shot sound player; keeps itself out of the pool
// for the clip's length plus a second.
#include <string>

#include "engine/audio/AudioClip.h"
#include "engine/core/Component.h"

namespace eng {
class AudioSource;
}

namespace Kovalt {

class Effect : public eng::Component {
public:
    std::string type;          // pool key: the template's name; empty while pooled
    float timeToDisable = 1.5f;

    void OnEnable() override;
    void Update() override;
    // Stores the effect in the pool under `type`, empties `type` and deactivates it.
    void ReturnToPool();

private:
    bool counting_ = false;
    float left_ = 0;
    int sceneLoad_ = 0;
};

class SoundInfo : public eng::Component {
public:
    eng::AudioSource* audioSource = nullptr;  // on the same object (found when unset)
    float timeDelay = 0;

    void PlaySound(eng::ClipRef clip, float volume, float spatialBlend, float pitch = 1);
    void Awake() override;
    void Update() override;

private:
    bool playing_ = false;
};

}  // namespace Kovalt
