#pragma once
// AudioSource and AudioListener: the components that play clips in the world.
//
// A source plays its `clip` on one voice of the AudioSystem's mixer, plus any
// number of fire-and-forget PlayOneShot voices. `spatialBlend` 0 plays flat
// (both ears at full volume); 1 is fully positional: attenuated with the
// distance to the listener and panned by which side of the listener it is on.
// The state a caller sets here is handed to the mixer once per frame (the
// AudioSystem's EndFrame); isPlaying() and time() are the mixer's last report.
// A source whose object is deactivated or destroyed stops.
#include "engine/audio/AudioClip.h"
#include "engine/core/Component.h"

namespace eng {

class AudioSystem;

// Which group of the mix a source plays in: the mix's authored gains raise or
// lower a whole group ("mix": {"music": g} in the sound recipes).
enum class AudioBus { Sounds, Music };

enum class AudioRolloff {
    Logarithmic,  // full volume up to minDistance, then minDistance / distance (held from maxDistance on)
    Linear,       // full volume up to minDistance, falling linearly to silence at maxDistance
};

class AudioSource : public Component {
public:
    ClipRef clip;
    float volume = 1.0f;        // 0..1
    float spatialBlend = 0.0f;  // 0 flat .. 1 positional
    float minDistance = 1.0f;
    float maxDistance = 50.0f;
    AudioRolloff rolloff = AudioRolloff::Logarithmic;
    float pitch = 1.0f;         // playback rate at the start of a play (1 as made; kept within 0.25..4)
    bool loop = false;
    bool mute = false;
    bool playOnAwake = false;   // starts playing whenever its object becomes active
    AudioBus bus = AudioBus::Sounds;

    // Starts the clip from its beginning (restarts when already playing).
    void Play();
    void Stop();  // also stops this source's one-shots
    // Plays `c` once on its own voice at volume * volumeScale; it follows this
    // source's position and spatial settings and does not change isPlaying().
    void PlayOneShot(ClipRef c, float volumeScale = 1.0f);
    bool isPlaying() const { return playing_; }
    // Seconds into the clip of the main voice.
    float time() const { return time_; }

    // Left and right gains this source would get now (volume, mute,
    // attenuation and pan); the mixer applies these to the main voice and the
    // global volume to the whole mix.
    void ComputeGains(const class AudioListener* listener, float& left, float& right) const;

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    friend class AudioSystem;
    AudioSystem* System() const;
    bool playing_ = false;
    bool startPending_ = false;  // Play() since the last hand-over
    float time_ = 0;
    int voice_ = -1;             // main voice in the mixer, -1 none
    bool registered_ = false;
};

// The ears of the world: position and right vector come from its transform.
// The first enabled listener is the one used.
class AudioListener : public Component {
public:
    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace eng
