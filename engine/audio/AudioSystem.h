#pragma once
// AudioSystem: the mixer. Every frame (EndFrame) it hands the state of the
// enabled AudioSources over to a fixed set of voices; the device mixes those
// voices into 48 kHz stereo float. Two devices:
//  - Sdl: the SDL2 audio device; mixing runs in SDL's callback thread under a
//    lock, with no allocation there.
//  - Null: no device; each frame mixes as many samples as the frame's real
//    time took, so clips end when they would with a sound card. Used headless,
//    and whenever the SDL device cannot be opened (the game never fails for
//    lack of a sound card).
#include <array>
#include <cstdint>
#include <mutex>
#include <span>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/SoundLibrary.h"
#include "engine/core/World.h"

namespace eng {

class AudioSource;
class AudioListener;

enum class AudioDeviceMode { Sdl, Null };

// The mix keeps headroom: the voices' sum is scaled by the sound library's
// authored master gain and the global volume, then passes a limiter that
// rides the gain down whenever the sum would go past kLimit (instant attack,
// a smooth release), so the output never clips however many voices play.
// Below kLimit the mix is untouched.
//
// Output levels of the last mixed block (after the global volume).
struct AudioLevels {
    float peakLeft = 0, peakRight = 0;
    float rmsLeft = 0, rmsRight = 0;
};

class AudioSystem final : public System {
public:
    static constexpr int kSampleRate = 48000;
    static constexpr int kMaxVoices = 64;
    static constexpr int kBlockFrames = 1024;  // device buffer and null-device chunk
    static constexpr float kLimit = 0.8f;      // about -2 dBFS
    static constexpr float kLimiterRelease = 0.12f;  // seconds to recover 63 % of the gain

    // Sdl falls back to Null (with a warning) when no device opens.
    explicit AudioSystem(AudioDeviceMode mode);
    ~AudioSystem() override;
    AudioSystem(const AudioSystem&) = delete;
    AudioSystem& operator=(const AudioSystem&) = delete;

    // The device actually in use.
    AudioDeviceMode mode() const { return mode_; }

    // Global volume 0..1 applied to the whole mix.
    void SetVolume(float v);
    float volume() const { return volume_; }
    // Holds every voice where it is (application in the background).
    void SetPaused(bool paused);
    bool paused() const { return paused_; }

    // The game's clips; the app loads content/sounds/ into it at start-up.
    SoundLibrary& clips() { return clips_; }
    const SoundLibrary& clips() const { return clips_; }

    // Appends every block mixed from now on (stereo, interleaved) to `sink`
    // while it is set: to measure what a player hears. Null stops it.
    void CaptureOutput(std::vector<float>* sink);

    // Voices in use right now (main voices and one-shots).
    int ActiveVoices() const;
    AudioLevels lastLevels() const;

    // Hands over the sources' state, mixes `frames` stereo frames into `out`
    // (2 * frames floats, interleaved L R) and reads the voices' state back.
    // For tests and tools; with the Sdl device it competes with the device.
    void MixForTest(int frames, std::span<float> out);

    void EndFrame(World&) override;
    void OnSceneUnloaded(World&) override {}

    // ---- used by AudioSource / AudioListener ----------------------------------
    void Register(AudioSource* s);
    void Unregister(AudioSource* s);
    void Register(AudioListener* l);
    void Unregister(AudioListener* l);
    void QueueOneShot(AudioSource* s, ClipRef clip, float volumeScale);
    void StopVoicesOf(AudioSource* s);
    const AudioListener* listener() const;

private:
    struct Voice {
        const AudioClip* clip = nullptr;
        double position = 0;  // in clip frames
        double step = 1;      // clip frames per output frame
        float gainL = 0, gainR = 0;      // applied at the start of the next block
        float targetL = 0, targetR = 0;  // reached at its end
        bool active = false;
        bool loop = false;
        bool finished = false;  // set by the mixer when a one-time voice ends
        bool fresh = true;      // first block: start at the target gain
        bool release = false;   // stopped: fade out over one block, then end
    };
    struct Slot {  // main-thread side of a voice
        ClipRef clip;  // keeps the clip alive while the mixer reads it
        Ref<AudioSource> owner;
        float volumeScale = 1;
        bool oneShot = false;
        bool inUse = false;
        bool releasing = false;  // fading out; no longer follows its owner
    };
    struct PendingShot {
        Ref<AudioSource> owner;
        ClipRef clip;
        float volumeScale = 1;
    };

    bool OpenSdl();
    void Sync();                                   // main thread: sources <-> voices
    void MixLocked(float* out, int frames);        // mixer, lock held
    int AllocVoice();
    void FreeVoice(int i);
    static void SdlCallback(void* user, uint8_t* stream, int len);

    SoundLibrary clips_;
    AudioDeviceMode mode_;
    uint32_t device_ = 0;
    bool sdlInitHere_ = false;
    bool awaitingGesture_ = false;  // a web page: the device opens after the first touch, click or key
    float volume_ = 1;
    bool paused_ = false;

    mutable std::mutex mutex_;  // guards voices_, mixVolume_, mixPaused_, levels_, limiterEnv_, capture_
    std::array<Voice, kMaxVoices> voices_{};
    float mixVolume_ = 1;
    bool mixPaused_ = false;
    float limiterEnv_ = 0;  // the limiter's peak follower
    std::vector<float>* capture_ = nullptr;
    AudioLevels levels_;

    std::array<Slot, kMaxVoices> slots_{};
    std::vector<AudioSource*> sources_;
    std::vector<AudioListener*> listeners_;
    std::vector<PendingShot> pendingShots_;
    std::vector<float> scratch_;  // null device output
    double nullFrameDebt_ = 0;
};

}  // namespace eng
