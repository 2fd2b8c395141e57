#include "engine/audio/AudioSystem.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/platform/Web.h"

namespace eng {

AudioSystem::AudioSystem(AudioDeviceMode mode) : mode_(mode) {
    sources_.reserve(256);
    listeners_.reserve(4);
    pendingShots_.reserve(kMaxVoices);
    scratch_.resize(size_t(kBlockFrames) * 2);
#ifdef __EMSCRIPTEN__
    // A browser lets a page make sound only after a touch, a click or a key:
    // until then the mix runs silent, as without a device, and the device
    // opens at the end of the first frame after one (no complaint asked for).
    if (mode_ == AudioDeviceMode::Sdl && !web::UserGestured()) {
        mode_ = AudioDeviceMode::Null;
        awaitingGesture_ = true;
        return;
    }
#endif
    if (mode_ == AudioDeviceMode::Sdl && !OpenSdl()) {
        Log::Warning("audio: no sound device (%s); playing on, silent", SDL_GetError());
        mode_ = AudioDeviceMode::Null;
    }
}

AudioSystem::~AudioSystem() {
    if (device_) SDL_CloseAudioDevice(device_);
    if (sdlInitHere_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    // Sources that outlive the system must not call back into it.
    for (AudioSource* s : sources_) {
        s->registered_ = false;
        s->voice_ = -1;
    }
}

namespace {

// While alive, stderr goes nowhere: the sound libraries under SDL (ALSA's
// first of all) print a complaint for every device they try and fail to
// open. SDL's own error text still says what went wrong.
struct QuietStderr {
    int saved = -1;
    QuietStderr() {
        std::fflush(stderr);
        saved = dup(2);
        const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (saved < 0 || null < 0) {
            if (null >= 0) close(null);
            return;
        }
        dup2(null, 2);
        close(null);
    }
    ~QuietStderr() { End(); }
    void End() {
        if (saved < 0) return;
        std::fflush(stderr);
        dup2(saved, 2);
        close(saved);
        saved = -1;
    }
};

}  // namespace

bool AudioSystem::OpenSdl() {
    QuietStderr quiet;
    if (!(SDL_WasInit(SDL_INIT_AUDIO) & SDL_INIT_AUDIO)) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
        sdlInitHere_ = true;
    }
    SDL_AudioSpec want{};
    want.freq = kSampleRate;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = kBlockFrames;
    want.callback = &AudioSystem::SdlCallback;
    want.userdata = this;
    SDL_AudioSpec have{};
    // No allowed changes: SDL converts to whatever the hardware wants.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (!device_) {
        if (sdlInitHere_) {
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            sdlInitHere_ = false;
        }
        return false;
    }
    SDL_PauseAudioDevice(device_, 0);
    quiet.End();
    Log::Info("audio: %s, %d Hz stereo", SDL_GetCurrentAudioDriver(), have.freq);
    return true;
}

void AudioSystem::SdlCallback(void* user, uint8_t* stream, int len) {
    auto* self = static_cast<AudioSystem*>(user);
    const int frames = len / int(2 * sizeof(float));
    std::lock_guard<std::mutex> lock(self->mutex_);
    self->MixLocked(reinterpret_cast<float*>(stream), frames);
}

void AudioSystem::SetVolume(float v) { volume_ = std::clamp(v, 0.0f, 1.0f); }

void AudioSystem::CaptureOutput(std::vector<float>* sink) {
    std::lock_guard<std::mutex> lock(mutex_);
    capture_ = sink;
}
void AudioSystem::SetPaused(bool paused) { paused_ = paused; }

int AudioSystem::ActiveVoices() const {
    int n = 0;
    for (const Slot& s : slots_) n += s.inUse ? 1 : 0;
    return n;
}

AudioLevels AudioSystem::lastLevels() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return levels_;
}

const AudioListener* AudioSystem::listener() const {
    for (AudioListener* l : listeners_)
        if (l->isActiveAndEnabled()) return l;
    return nullptr;
}

// ---- registration -----------------------------------------------------------

void AudioSystem::Register(AudioSource* s) {
    if (std::find(sources_.begin(), sources_.end(), s) == sources_.end()) sources_.push_back(s);
}
void AudioSystem::Unregister(AudioSource* s) {
    StopVoicesOf(s);
    sources_.erase(std::remove(sources_.begin(), sources_.end(), s), sources_.end());
}
void AudioSystem::Register(AudioListener* l) {
    if (std::find(listeners_.begin(), listeners_.end(), l) == listeners_.end()) listeners_.push_back(l);
}
void AudioSystem::Unregister(AudioListener* l) {
    listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), l), listeners_.end());
}

void AudioSystem::QueueOneShot(AudioSource* s, ClipRef clip, float volumeScale) {
    if (!clip || clip->frequency <= 0 || (clip->isReady() && clip->frames() == 0)) return;
    if (pendingShots_.size() >= size_t(kMaxVoices)) return;  // more than the mixer could start anyway
    pendingShots_.push_back({Ref<AudioSource>(s), std::move(clip), volumeScale});
}

void AudioSystem::StopVoicesOf(AudioSource* s) {
    {
        // The voices fade out over the next block (no click) and are freed
        // at the hand-over after that.
        std::lock_guard<std::mutex> lock(mutex_);
        for (int i = 0; i < kMaxVoices; ++i)
            if (slots_[i].inUse && !slots_[i].releasing && slots_[i].owner.get() == s) {
                voices_[i].release = true;
                slots_[i].releasing = true;
                slots_[i].owner.Reset();
            }
    }
    pendingShots_.erase(std::remove_if(pendingShots_.begin(), pendingShots_.end(),
                                       [s](const PendingShot& p) { return p.owner.get() == s; }),
                        pendingShots_.end());
    s->voice_ = -1;
}

int AudioSystem::AllocVoice() {
    for (int i = 0; i < kMaxVoices; ++i)
        if (!slots_[i].inUse) return i;
    return -1;
}

void AudioSystem::FreeVoice(int i) {
    slots_[i] = Slot{};
}

// ---- the hand-over -----------------------------------------------------------

namespace {
// A source's playback rate, kept where the mixer's interpolation still sounds right.
double PitchOf(const AudioSource& s) {
    const float p = s.pitch;
    return double(p > 0.25f ? (p < 4.0f ? p : 4.0f) : 0.25f);
}
}  // namespace

void AudioSystem::Sync() {
    const AudioListener* lis = listener();
    std::unique_lock<std::mutex> lock(mutex_);
    mixVolume_ = volume_ * clips_.masterGain();
    mixPaused_ = paused_;

    // Read back: finished voices, owners gone or switched off.
    for (int i = 0; i < kMaxVoices; ++i) {
        Slot& slot = slots_[i];
        if (!slot.inUse) continue;
        Voice& v = voices_[i];
        AudioSource* owner = slot.owner.get();
        const bool ownerLive = owner && owner->registered_;
        if (!ownerLive && !slot.releasing) {
            v.release = true;
            slot.releasing = true;
        }
        if (ownerLive && !slot.releasing && !slot.oneShot && owner->voice_ == i) {
            owner->time_ = v.clip ? float(v.position / double(v.clip->frequency)) : 0.0f;
            if (!v.active) {
                if (!owner->startPending_) owner->playing_ = false;  // unless played again since
                owner->voice_ = -1;
                if (v.finished) owner->time_ = 0;
            }
        }
        if (!v.active) {
            v = Voice{};
            FreeVoice(i);
        }
    }

    // Starts and gains of the sources.
    for (AudioSource* s : sources_) {
        // A clip still being synthesized starts once it is ready.
        if (s->startPending_ && !(s->clip && !s->clip->isReady())) {
            s->startPending_ = false;
            if (!s->clip || s->clip->frames() == 0 || s->clip->frequency <= 0) {
                s->playing_ = false;
            } else {
                int i = s->voice_ >= 0 ? s->voice_ : AllocVoice();
                if (i < 0) {
                    s->playing_ = false;  // every voice busy: this play is dropped
                } else {
                    Slot& slot = slots_[i];
                    slot.inUse = true;
                    slot.oneShot = false;
                    slot.owner = s;
                    slot.clip = s->clip;
                    slot.volumeScale = 1;
                    Voice& v = voices_[i];
                    v = Voice{};
                    v.clip = slot.clip.get();
                    v.step = double(v.clip->frequency) / double(kSampleRate) * PitchOf(*s);
                    v.active = true;
                    s->voice_ = i;
                    s->time_ = 0;
                }
            }
        }
        if (s->voice_ >= 0) voices_[s->voice_].loop = s->loop;
    }
    size_t waiting = 0;
    for (PendingShot& p : pendingShots_) {
        AudioSource* s = p.owner.get();
        if (!s || !s->registered_) continue;
        if (!p.clip->isReady()) {
            if (&pendingShots_[waiting] != &p) pendingShots_[waiting] = std::move(p);
            ++waiting;  // starts once synthesized
            continue;
        }
        int i = AllocVoice();
        if (i < 0) break;
        Slot& slot = slots_[i];
        slot.inUse = true;
        slot.oneShot = true;
        slot.owner = s;
        slot.clip = std::move(p.clip);
        slot.volumeScale = p.volumeScale;
        Voice& v = voices_[i];
        v = Voice{};
        v.clip = slot.clip.get();
        v.step = double(v.clip->frequency) / double(kSampleRate) * PitchOf(*s);
        v.active = true;
    }
    pendingShots_.resize(waiting);

    for (int i = 0; i < kMaxVoices; ++i) {
        Slot& slot = slots_[i];
        if (!slot.inUse || slot.releasing) continue;
        float l = 0, r = 0;
        float bus = 1;
        if (AudioSource* s = slot.owner.get()) {
            s->ComputeGains(lis, l, r);
            if (s->bus == AudioBus::Music) bus = clips_.musicGain();
        }
        voices_[i].targetL = l * slot.volumeScale * bus;
        voices_[i].targetR = r * slot.volumeScale * bus;
    }
    lock.unlock();
}

// ---- the mixer ----------------------------------------------------------------

namespace {
// Four floats in one register where the target has them (and plain floats
// where it has not): two stereo frames at a time.
typedef float Float4 __attribute__((vector_size(16)));

// Adds a mono run to interleaved stereo output with each side's gain ramped
// along the block: the gain of the block's frame i is g + d * (i + 1).
// `first` is the run's first frame in the block.
void MixMonoRun(const float* src, float* dst, int run, float gl, float gr, float dl, float dr, int first) {
    int k = 0;
    if (run >= 2) {
        const Float4 g = {gl, gr, gl, gr};
        const Float4 d = {dl, dr, dl, dr};
        const float i0 = float(first + 1);
        Float4 at = {i0, i0, i0 + 1, i0 + 1};
        const Float4 two = {2, 2, 2, 2};
        for (; k + 2 <= run; k += 2) {
            const Float4 s = {src[k], src[k], src[k + 1], src[k + 1]};
            Float4 o;
            std::memcpy(&o, dst + 2 * k, sizeof o);
            o += s * (g + d * at);
            std::memcpy(dst + 2 * k, &o, sizeof o);
            at += two;
        }
    }
    for (; k < run; ++k) {
        const float i = float(first + k + 1);
        dst[2 * k] += src[k] * (gl + dl * i);
        dst[2 * k + 1] += src[k] * (gr + dr * i);
    }
}
}  // namespace

void AudioSystem::MixLocked(float* out, int frames) {
    std::memset(out, 0, sizeof(float) * size_t(frames) * 2);
    if (!mixPaused_) {
        const float invFrames = frames > 0 ? 1.0f / float(frames) : 0.0f;
        for (Voice& v : voices_) {
            if (!v.active || !v.clip) continue;
            if (v.fresh) {
                v.gainL = v.targetL;
                v.gainR = v.targetR;
                v.fresh = false;
            }
            if (v.release) v.targetL = v.targetR = 0;
            const AudioClip& c = *v.clip;
            const int n = c.frames();
            const int ch = c.channels;
            const float* data = c.samples.data();
            const float dl = (v.targetL - v.gainL) * invFrames;
            const float dr = (v.targetR - v.gainR) * invFrames;
            float gl = v.gainL, gr = v.gainR;
            double pos = v.position;
            if (ch == 1 && v.step == 1.0 && pos == std::floor(pos)) {
                // Mono at the output rate from a whole frame (nearly every
                // clip): straight copies, in runs up to the clip's end.
                int at = int(pos), f = 0;
                while (f < frames) {
                    if (at >= n) {
                        if (!v.loop) {
                            v.active = false;
                            v.finished = true;
                            break;
                        }
                        at = 0;
                    }
                    const int run = std::min(frames - f, n - at);
                    MixMonoRun(data + at, out + 2 * f, run, gl, gr, dl, dr, f);
                    f += run;
                    at += run;
                }
                v.position = at;
                v.gainL = v.targetL;
                v.gainR = v.targetR;
                if (v.release) v.active = false;
                continue;
            }
            for (int f = 0; f < frames; ++f) {
                if (pos >= n) {
                    if (!v.loop) {
                        v.active = false;
                        v.finished = true;
                        break;
                    }
                    pos = std::fmod(pos, double(n));
                }
                const int i0 = int(pos);
                const float t = float(pos - i0);
                int i1 = i0 + 1;
                if (i1 >= n) i1 = v.loop ? 0 : i0;
                float sl, sr;
                if (ch == 2) {
                    sl = data[2 * i0] + (data[2 * i1] - data[2 * i0]) * t;
                    sr = data[2 * i0 + 1] + (data[2 * i1 + 1] - data[2 * i0 + 1]) * t;
                } else {
                    sl = sr = data[i0] + (data[i1] - data[i0]) * t;
                }
                gl += dl;
                gr += dr;
                out[2 * f] += sl * gl;
                out[2 * f + 1] += sr * gr;
                pos += v.step;
            }
            v.position = pos;
            v.gainL = v.targetL;
            v.gainR = v.targetR;
            if (v.release) v.active = false;
        }
    }
    float peakL = 0, peakR = 0;
    double sumL = 0, sumR = 0;
    const float release = std::exp(-1.0f / (kLimiterRelease * float(kSampleRate)));
    float env = limiterEnv_;
    for (int f = 0; f < frames; ++f) {
        float l = out[2 * f] * mixVolume_;
        float r = out[2 * f + 1] * mixVolume_;
        // Peak follower: jumps up at once, decays smoothly; the gain keeps
        // the louder side at kLimit while the follower is above it.
        const float level = std::max(std::fabs(l), std::fabs(r));
        env = std::max(level, env * release);
        if (env > kLimit) {
            const float g = kLimit / env;
            l *= g;
            r *= g;
        }
        l = std::clamp(l, -1.0f, 1.0f);  // a non-finite sample stays in range too
        r = std::clamp(r, -1.0f, 1.0f);
        out[2 * f] = l;
        out[2 * f + 1] = r;
        peakL = std::max(peakL, std::fabs(l));
        peakR = std::max(peakR, std::fabs(r));
        sumL += double(l) * l;
        sumR += double(r) * r;
    }
    limiterEnv_ = std::isfinite(env) ? env : 0.0f;
    if (capture_) capture_->insert(capture_->end(), out, out + size_t(frames) * 2);
    if (frames > 0) {
        levels_.peakLeft = peakL;
        levels_.peakRight = peakR;
        levels_.rmsLeft = float(std::sqrt(sumL / frames));
        levels_.rmsRight = float(std::sqrt(sumR / frames));
    }
}

void AudioSystem::MixForTest(int frames, std::span<float> out) {
    frames = std::min<int>(frames, int(out.size() / 2));
    Sync();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        MixLocked(out.data(), frames);
    }
    Sync();
}

void AudioSystem::EndFrame(World&) {
#ifdef __EMSCRIPTEN__
    clips_.SynthesizeFor(0.004);  // no worker threads in a page: a few ms of each frame
    if (awaitingGesture_ && web::UserGestured()) {
        awaitingGesture_ = false;
        if (OpenSdl()) mode_ = AudioDeviceMode::Sdl;
        else Log::Warning("audio: no sound device (%s); playing on, silent", SDL_GetError());
    }
#endif
    if (mode_ == AudioDeviceMode::Null) {
        // Consume the samples a sound card would have played during this frame.
        nullFrameDebt_ += double(Time::UnscaledDeltaTime()) * kSampleRate;
        nullFrameDebt_ = std::min(nullFrameDebt_, double(kSampleRate));  // a long stall skips ahead
        std::lock_guard<std::mutex> lock(mutex_);
        while (nullFrameDebt_ >= 1.0) {
            int n = int(std::min<double>(nullFrameDebt_, kBlockFrames));
            MixLocked(scratch_.data(), n);
            nullFrameDebt_ -= n;
        }
    }
    Sync();
}

}  // namespace eng
