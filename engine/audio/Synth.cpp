/*
 * Renders recipes and songs into mono float samples. RenderLayer() makes one layer from
 * oscillator, filters, shaping and envelope; Render() adds up the layers of a recipe, while
 * RenderSong() builds notes from instrument layers and places them on a step grid. Both end in
 * Finish(), which removes DC and sets the peak. No state is kept between calls and the noise comes
 * from seeds, so the same input gives the same sound. A set stop flag makes both return early with
 * an unfinished buffer, which the caller must discard.
 */
#include "engine/audio/Synth.h"

#include <algorithm>
#include <cmath>
#include <map>

// The synthesis: oscillators, envelopes and filters, and the song renderer.
// The parser that fills Recipe and Song is in SynthParser.cpp.
namespace eng::synth {

namespace {

constexpr float kTwoPi = 6.283185307179586f;

// ---- oscillators and filters ----------------------------------------------------

struct Rng {
    uint32_t s;
    explicit Rng(uint32_t seed) : s(seed * 2654435761u + 0x9e3779b9u) {
        // A state of 0 would stay 0 through all the shifts below and give silence instead of
        // noise.
        if (!s) s = 1;
    }
    uint32_t Next() {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        return s;
    }
    float Uni() { return float(Next() >> 8) * (1.0f / 16777216.0f); }  // 0..1
    float Bi() { return Uni() * 2 - 1; }
};

// Rounds off a waveform's jump within one sample of the wrap to reduce aliasing; `t` is the phase
// in 0..1 and `dt` its step. With dt = 0.1, t = 0.05 gives -0.25 and t = 0.95 gives 0.25. With dt
// = 0 neither branch is taken, so nothing is divided by zero.
float PolyBlep(float t, float dt) {
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1;
    }
    if (t > 1 - dt) {
        t = (t - 1) / dt;
        return t * t + t + t + 1;
    }
    return 0;
}

float OnePoleCoef(float hz) { return 1.0f - std::exp(-kTwoPi * hz / kRate); }

// A band-pass with gain 1 at its centre; its b1 is 0 and left out. x1 and x2 are past inputs, z1
// and z2 past outputs. Both `f` and `bw` must be above 0.
struct Biquad {
    float b0 = 0, b2 = 0, a1 = 0, a2 = 0, z1 = 0, z2 = 0, x1 = 0, x2 = 0;
    void BandPass(float f, float bw) {
        float w0 = kTwoPi * f / kRate;
        float q = f / bw;
        float alpha = std::sin(w0) / (2 * q);
        float a0 = 1 + alpha;
        b0 = alpha / a0;
        b2 = -alpha / a0;
        a1 = -2 * std::cos(w0) / a0;
        a2 = (1 - alpha) / a0;
    }
    float Run(float x) {
        float y = b0 * x + b2 * x2 - a1 * z1 - a2 * z2;
        x2 = x1;
        x1 = x;
        z2 = z1;
        z1 = y;
        return y;
    }
};

float Envelope01(const Envelope& e, float t, float gate) {
    auto level = [&](float tt) {
        if (tt < e.attack) return e.attack > 0 ? tt / e.attack : 1.0f;
        tt -= e.attack;
        if (tt < e.decay) return 1.0f - (1.0f - e.sustain) * (tt / e.decay);
        return e.sustain;
    };
    if (t < gate) return level(t);
    // The release starts from the level reached at the gate, so a note let go during its attack
    // does not jump. With attack 0.1, gate 0.05 and release 0.2, t = 0.15 gives 0.5 * 0.5 * 0.5 =
    // 0.125.
    float atGate = level(gate);
    if (e.release <= 0) return 0;
    float u = (t - gate) / e.release;
    return u >= 1 ? 0.0f : atGate * (1 - u) * (1 - u);
}

float Shape(float x, float drive, int bits) {
    if (drive > 0) {
        float k = 1 + drive * 24;
        // Dividing by tanh(k) keeps full scale at 1 however hard the drive.
        x = std::tanh(k * x) / std::tanh(k);
    }
    if (bits > 0) {
        // 4 bits give q = 8 steps per side: 0.3 becomes 2.4, rounds to 2 and comes out as 0.25.
        float q = float(1 << (bits - 1));
        x = std::round(x * q) / q;
    }
    return x;
}

// Samples rendered between two looks at the stop flag: a recipe may hold any
// number of long layers, and quitting must not wait for them.
constexpr int kStopBlock = 4096;

bool Stopped(const std::atomic<bool>* stop) { return stop && stop->load(std::memory_order_relaxed); }

// One layer from its own t = 0, `len` seconds long, gate closing at `gate`.
// False when `stop` was set meanwhile (the samples are then unusable).
bool RenderLayer(const Layer& L, float f0, float f1, float gate, float len, uint32_t seed, std::vector<float>& out,
                 const std::atomic<bool>* stop) {
    const int n = std::max(0, int(len * kRate));
    out.assign(size_t(n), 0.0f);
    Rng rng(seed);
    std::vector<Biquad> formants(L.formants.size());
    for (size_t k = 0; k < formants.size(); ++k) formants[k].BandPass(L.formants[k].freq, L.formants[k].bandwidth);
    float phase = 0, held = 0, lp = 0, hpState = 0, crackle = 0;
    float jitterNow = 0, jitterTarget = 0;
    const float crackleDecay = std::exp(-1.0f / (0.0015f * kRate));
    const float lpA0 = L.lowpass > 0 ? OnePoleCoef(L.lowpass) : 1.0f;
    const float hpA = L.highpass > 0 ? OnePoleCoef(L.highpass) : 0.0f;
    float lpA = lpA0;
    for (int i = 0; i < n; ++i) {
        if (i % kStopBlock == 0 && Stopped(stop)) return false;
        const float t = float(i) / kRate;
        const float u = len > 0 ? t / len : 0;
        float f = f0;
        // The default sweep is even in pitch: halfway from 100 to 400 Hz it is at 200, a linear
        // one at 250. An end frequency of 0 means no sweep.
        if (f1 > 0 && f0 > 0) f = L.linearSweep ? f0 + (f1 - f0) * u : f0 * std::pow(f1 / f0, u);
        if ((i & 31) == 0) {
            if (L.lowpass > 0 && L.lowpassEnd > 0) lpA = OnePoleCoef(L.lowpass * std::pow(L.lowpassEnd / L.lowpass, u));
            // 480 is a multiple of 32, so this test meets all its turns inside the 32-sample
            // block. A changed interval must keep that.
            if (L.jitter > 0 && (i % 480) == 0) jitterTarget = rng.Bi() * L.jitter;
        }
        float semis = 0;
        if (L.vibratoDepth > 0) semis += L.vibratoDepth * std::sin(kTwoPi * L.vibratoRate * t);
        if (L.jitter > 0) {
            jitterNow += (jitterTarget - jitterNow) * 0.002f;
            semis += jitterNow;
        }
        if (semis != 0) f *= std::exp2(semis / 12.0f);
        const float dt = std::min(f / kRate, 0.5f);
        float s = 0;
        switch (L.wave) {
            case Wave::Sine: s = std::sin(kTwoPi * phase); break;
            case Wave::Saw: s = 2 * phase - 1 - PolyBlep(phase, dt); break;
            case Wave::Square: {
                s = phase < L.duty ? 1.0f : -1.0f;
                s += PolyBlep(phase, dt);
                // The falling edge gets its own correction. Shifting the phase puts that edge at
                // 0: with duty 0.25, phase 0.25 gives p2 = 1, which wraps to 0.
                float p2 = phase + 1 - L.duty;
                s -= PolyBlep(p2 - std::floor(p2), dt);
                break;
            }
            case Wave::Triangle: s = 1 - 4 * std::fabs(phase - 0.5f); break;
            case Wave::Noise:
                if (f <= 0) s = rng.Bi();
                else {
                    // Draws a new value as the phase is about to wrap and holds it for the cycle,
                    // so the frequency sets how coarse the noise is.
                    if (phase + dt >= 1 || i == 0) held = rng.Bi();
                    s = held;
                }
                break;
            case Wave::Crackle: {
                if (rng.Uni() < f / kRate) {
                    float a = rng.Uni();
                    // The cube makes loud clicks rare: a = 0.5 gives about 0.26. The maximum keeps
                    // a weak click from cutting off a louder one still fading.
                    crackle = std::max(crackle, 0.15f + 0.85f * a * a * a);
                }
                crackle *= crackleDecay;
                s = crackle * rng.Bi();
                break;
            }
        }
        phase += dt;
        phase -= std::floor(phase);
        if (!formants.empty()) {
            float sum = 0;
            for (size_t k = 0; k < formants.size(); ++k) sum += formants[k].Run(s) * L.formants[k].gain;
            s = sum;
        }
        if (L.lowpass > 0) {
            lp += lpA * (s - lp);
            s = lp;
        }
        if (L.highpass > 0) {
            hpState += hpA * (s - hpState);
            s = s - hpState;
        }
        s = Shape(s, L.drive, L.bits);
        out[size_t(i)] = s * Envelope01(L.env, t, gate) * L.volume;
    }
    return true;
}

void PostProcess(std::vector<float>& buf, float lowpass, float highpass, float drive, int bits) {
    float lp = 0, hp = 0;
    const float lpA = lowpass > 0 ? OnePoleCoef(lowpass) : 1.0f;
    const float hpA = highpass > 0 ? OnePoleCoef(highpass) : 0.0f;
    for (float& x : buf) {
        float s = x;
        if (lowpass > 0) {
            lp += lpA * (s - lp);
            s = lp;
        }
        if (highpass > 0) {
            hp += hpA * (s - hp);
            s -= hp;
        }
        x = Shape(s, drive, bits);
    }
}

// Removes DC (a 15 Hz high-pass) and scales the loudest sample to `peak`.
void Finish(std::vector<float>& buf, float peak) {
    const float a = OnePoleCoef(15.0f);
    float hp = 0;
    double mean = 0;
    for (float x : buf) mean += x;
    // Taking the mean off first lets the high-pass start near its resting point rather than settle
    // from the full offset.
    mean = buf.empty() ? 0 : mean / double(buf.size());
    for (float& x : buf) {
        float s = x - float(mean);
        hp += a * (s - hp);
        x = s - hp;
    }
    float m = 0;
    for (float x : buf) m = std::max(m, std::fabs(x));
    if (m > 1e-9f)
        for (float& x : buf) x *= peak / m;
}

}  // namespace

// Must match the size Render() leaves, which for a loop is the length after its extra tail is cut
// off.
int RenderedFrames(const Recipe& r) { return int(r.duration * kRate); }
int RenderedFrames(const Song& s) { return int(SongLength(s) * kRate); }

void Render(const Recipe& r, float pitch, uint32_t seed, std::vector<float>& out, const std::atomic<bool>* stop) {
    // A loop is rendered longer by a quarter of its length, at most 0.25 s: 0.4 s gets a tail of
    // 0.1 s.
    const float xfade = r.loop ? std::min(0.25f, r.duration * 0.25f) : 0.0f;
    const float total = r.duration + xfade;
    const int n = int(total * kRate);
    out.assign(size_t(n), 0.0f);
    std::vector<float> tmp;
    uint32_t layerSeed = seed * 7919u + 13u;
    for (const Layer& L : r.layers) {
        float len = L.duration > 0 ? L.duration : r.duration - L.start;
        if (r.loop && L.duration <= 0) len += xfade;
        len = std::min(len, total - L.start);
        // A loop's open-ended layers hold their gate to the end of the tail, so no release dips at
        // the seam. Other layers close early enough for the release to end with them.
        float gate = r.loop && L.duration <= 0 ? len : std::max(0.0f, len - L.env.release);
        if (!RenderLayer(L, L.freq * pitch, L.freqEnd * pitch, gate, len, layerSeed++, tmp, stop)) return;
        const int off = int(L.start * kRate);
        for (size_t i = 0; i < tmp.size() && off + i < out.size(); ++i) out[off + i] += tmp[i];
    }
    PostProcess(out, r.lowpass, r.highpass, r.drive, r.bits);
    if (r.loop) {
        // The extra tail fades out over the start, which fades in: a seamless loop.
        const int base = int(r.duration * kRate);
        const int xf = n - base;
        for (int i = 0; i < xf; ++i) {
            float w = float(i) / float(xf);
            // At i = 0 the output is the sample at `base`, the natural successor of the last one
            // kept, so the wrap continues the sound.
            out[size_t(i)] = out[size_t(i)] * w + out[size_t(base + i)] * (1 - w);
        }
        out.resize(size_t(base));
    }
    Finish(out, r.peak);
    if (!r.loop) {
        const int fade = std::min<int>(int(out.size()), kRate / 250);  // 4 ms, no click at the end
        for (int i = 0; i < fade; ++i) out[out.size() - 1 - size_t(i)] *= float(i) / float(fade);
    }
}

float SongLength(const Song& s) { return float(s.bars * s.beatsPerBar) * 60.0f / s.tempo; }

void RenderSong(const Song& s, std::vector<float>& out, const std::atomic<bool>* stop) {
    const float len = SongLength(s);
    const int n = int(len * kRate);
    out.assign(size_t(n), 0.0f);
    std::vector<float> tmp;
    for (size_t ti = 0; ti < s.tracks.size(); ++ti) {
        const Track& t = s.tracks[ti];
        const Recipe& ins = s.instruments.at(t.instrument);
        const float stepDur = 60.0f / s.tempo / float(t.stepsPerBeat);
        const int totalSteps = s.bars * s.beatsPerBar * t.stepsPerBeat;
        // A note is rendered once per pitch and length, then placed wherever it recurs.
        std::map<std::pair<int, int>, std::vector<float>> cache;
        // Null when stopped meanwhile.
        auto renderNote = [&](float hz, int lengthSteps) -> const std::vector<float>* {
            // The key holds hundredths of a hertz. Velocity is not in it, because it is applied
            // when the note is mixed in.
            auto key = std::make_pair(int(std::lround(hz * 100)), lengthSteps);
            auto it = cache.find(key);
            if (it != cache.end()) return &it->second;
            std::vector<float> note;
            const float noteGate = lengthSteps * stepDur * 0.92f;
            uint32_t seed = uint32_t(ti * 1000 + 17);
            for (const Layer& L : ins.layers) {
                // Layers with a ratio follow the note; the others play their own frequency and
                // sweep. That is why an event without pitches can be rendered at 0 Hz below.
                float f0 = L.ratio > 0 ? hz * L.ratio : L.freq;
                float f1 = L.ratio > 0 ? 0.0f : L.freqEnd;
                float lenSec = L.duration > 0 ? L.duration : noteGate + L.env.release;
                float gate = L.duration > 0 ? std::max(0.0f, L.duration - L.env.release) : noteGate;
                if (!RenderLayer(L, f0, f1, gate, lenSec, seed++, tmp, stop)) return nullptr;
                const size_t off = size_t(L.start * kRate);
                if (note.size() < off + tmp.size()) note.resize(off + tmp.size(), 0.0f);
                for (size_t i = 0; i < tmp.size(); ++i) note[off + i] += tmp[i];
            }
            PostProcess(note, ins.lowpass, ins.highpass, ins.drive, ins.bits);
            return &cache.emplace(key, std::move(note)).first->second;
        };
        for (int rep = 0; rep * t.steps < totalSteps; ++rep) {
            for (const NoteEvent& ev : t.notes) {
                if (Stopped(stop)) return;
                const int step = rep * t.steps + ev.step;
                // Cuts the last repeat: with 16 steps in a total of 40, the third starts at 32 and
                // keeps its steps 0 to 7. The break relies on `t.notes` being in step order, and
                // the loop above on `t.steps` being above 0.
                if (step >= totalSteps) break;
                const size_t start = size_t(double(step) * stepDur * kRate);
                std::vector<float> pitches = ev.freqs.empty() ? std::vector<float>{0.0f} : ev.freqs;
                for (float hz : pitches) {
                    const std::vector<float>* rendered = renderNote(hz, ev.length);
                    if (!rendered) return;
                    const std::vector<float>& note = *rendered;
                    const float g = t.volume * ev.velocity;
                    // Notes ringing past the end wrap to the start: the track loops.
                    for (size_t i = 0; i < note.size(); ++i) out[(start + i) % size_t(n)] += note[i] * g;
                }
            }
        }
    }
    // Scaled once, after all tracks are mixed, so their volumes relative to each other are kept.
    Finish(out, s.peak);
}

}  // namespace eng::synth
