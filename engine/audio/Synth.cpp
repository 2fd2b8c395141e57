#include "engine/core/Json.h"
#include "engine/audio/Synth.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <tuple>

namespace eng::synth {

using nlohmann::json;

namespace {

constexpr float kTwoPi = 6.283185307179586f;

// ---- strict JSON reading ------------------------------------------------------

bool CheckKeys(const json& j, std::initializer_list<const char*> allowed, std::string& err) {
    if (!j.is_object()) {
        err = "expected an object";
        return false;
    }
    for (auto it = j.begin(); it != j.end(); ++it) {
        bool ok = false;
        for (const char* a : allowed) ok = ok || it.key() == a;
        if (!ok) {
            err = "unknown key '" + it.key() + "'";
            return false;
        }
    }
    return true;
}

bool ReadFloat(const json& j, const char* key, float& out, float lo, float hi, std::string& err) {
    auto it = j.find(key);
    if (it == j.end()) return true;
    if (!it->is_number()) {
        err = std::string("'") + key + "' must be a number";
        return false;
    }
    float v = it->get<float>();
    if (!(v >= lo && v <= hi)) {
        std::ostringstream s;
        s << "'" << key << "' = " << v << " is outside " << lo << " .. " << hi;
        err = s.str();
        return false;
    }
    out = v;
    return true;
}

bool ReadInt(const json& j, const char* key, int& out, int lo, int hi, std::string& err) {
    auto it = j.find(key);
    if (it == j.end()) return true;
    int v = 0;
    if (!eng::JsonInt(*it, v)) {
        err = std::string("'") + key + "' must be an integer";
        return false;
    }
    if (v < lo || v > hi) {
        err = std::string("'") + key + "' = " + std::to_string(v) + " is outside " + std::to_string(lo) + " .. " +
              std::to_string(hi);
        return false;
    }
    out = v;
    return true;
}

bool ReadBool(const json& j, const char* key, bool& out, std::string& err) {
    auto it = j.find(key);
    if (it == j.end()) return true;
    if (!it->is_boolean()) {
        err = std::string("'") + key + "' must be true or false";
        return false;
    }
    out = it->get<bool>();
    return true;
}

bool ParseWave(const json& j, Wave& w, std::string& err) {
    static const std::map<std::string, Wave> kWaves = {{"sine", Wave::Sine},         {"square", Wave::Square},
                                                       {"saw", Wave::Saw},           {"triangle", Wave::Triangle},
                                                       {"noise", Wave::Noise},       {"crackle", Wave::Crackle}};
    if (!j.is_string()) {
        err = "'wave' must be a string";
        return false;
    }
    auto it = kWaves.find(j.get<std::string>());
    if (it == kWaves.end()) {
        err = "unknown wave '" + j.get<std::string>() + "' (sine, square, saw, triangle, noise, crackle)";
        return false;
    }
    w = it->second;
    return true;
}

bool ParseLayer(const json& j, Layer& L, std::string& err) {
    if (!CheckKeys(j, {"wave", "freq", "freqEnd", "sweep", "ratio", "start", "duration", "volume", "duty", "env",
                       "lowpass", "lowpassEnd", "highpass", "vibrato", "jitter", "formants", "drive", "bits"},
                   err))
        return false;
    if (!j.contains("wave")) {
        err = "missing 'wave'";
        return false;
    }
    if (!ParseWave(j["wave"], L.wave, err)) return false;
    if (L.wave == Wave::Noise) L.freq = 0;      // white unless a hold rate is given
    if (L.wave == Wave::Crackle) L.freq = 30;   // clicks per second
    const float nyq = kRate * 0.45f;
    if (!ReadFloat(j, "freq", L.freq, 0, nyq, err) || !ReadFloat(j, "freqEnd", L.freqEnd, 0, nyq, err) ||
        !ReadFloat(j, "ratio", L.ratio, 0, 16, err) || !ReadFloat(j, "start", L.start, 0, 60, err) ||
        !ReadFloat(j, "duration", L.duration, 0, 60, err) || !ReadFloat(j, "volume", L.volume, 0, 4, err) ||
        !ReadFloat(j, "duty", L.duty, 0.01f, 0.99f, err) || !ReadFloat(j, "lowpass", L.lowpass, 0, nyq, err) ||
        !ReadFloat(j, "lowpassEnd", L.lowpassEnd, 0, nyq, err) ||
        !ReadFloat(j, "highpass", L.highpass, 0, nyq, err) || !ReadFloat(j, "jitter", L.jitter, 0, 12, err) ||
        !ReadFloat(j, "drive", L.drive, 0, 1, err) || !ReadInt(j, "bits", L.bits, 0, 16, err))
        return false;
    if (L.freq <= 0 && L.ratio <= 0 && L.wave != Wave::Noise) {
        err = "'freq' must be above 0 for this wave";
        return false;
    }
    if (auto it = j.find("sweep"); it != j.end()) {
        if (*it == "linear") L.linearSweep = true;
        else if (*it == "exp") L.linearSweep = false;
        else {
            err = "'sweep' must be \"exp\" or \"linear\"";
            return false;
        }
    }
    if (auto it = j.find("env"); it != j.end()) {
        if (!CheckKeys(*it, {"a", "d", "s", "r"}, err)) {
            err = "env: " + err;
            return false;
        }
        if (!ReadFloat(*it, "a", L.env.attack, 0, 30, err) || !ReadFloat(*it, "d", L.env.decay, 0, 30, err) ||
            !ReadFloat(*it, "s", L.env.sustain, 0, 1, err) || !ReadFloat(*it, "r", L.env.release, 0, 30, err)) {
            err = "env: " + err;
            return false;
        }
    }
    if (auto it = j.find("vibrato"); it != j.end()) {
        if (!CheckKeys(*it, {"rate", "depth"}, err) || !ReadFloat(*it, "rate", L.vibratoRate, 0, 50, err) ||
            !ReadFloat(*it, "depth", L.vibratoDepth, 0, 12, err)) {
            err = "vibrato: " + err;
            return false;
        }
    }
    if (auto it = j.find("formants"); it != j.end()) {
        if (!it->is_array() || it->empty()) {
            err = "'formants' must be a list of [freq, bandwidth, gain]";
            return false;
        }
        for (const json& f : *it) {
            if (!f.is_array() || f.size() != 3 || !f[0].is_number() || !f[1].is_number() || !f[2].is_number()) {
                err = "'formants' must be a list of [freq, bandwidth, gain]";
                return false;
            }
            Formant fm{f[0].get<float>(), f[1].get<float>(), f[2].get<float>()};
            if (fm.freq <= 0 || fm.freq >= nyq || fm.bandwidth <= 0) {
                err = "a formant needs 0 < freq < " + std::to_string(int(nyq)) + " and bandwidth > 0";
                return false;
            }
            L.formants.push_back(fm);
        }
    }
    return true;
}

// ---- oscillators and filters ----------------------------------------------------

struct Rng {
    uint32_t s;
    explicit Rng(uint32_t seed) : s(seed * 2654435761u + 0x9e3779b9u) {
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
    float atGate = level(gate);
    if (e.release <= 0) return 0;
    float u = (t - gate) / e.release;
    return u >= 1 ? 0.0f : atGate * (1 - u) * (1 - u);
}

float Shape(float x, float drive, int bits) {
    if (drive > 0) {
        float k = 1 + drive * 24;
        x = std::tanh(k * x) / std::tanh(k);
    }
    if (bits > 0) {
        float q = float(1 << (bits - 1));
        x = std::round(x * q) / q;
    }
    return x;
}

// One layer from its own t = 0, `len` seconds long, gate closing at `gate`.
void RenderLayer(const Layer& L, float f0, float f1, float gate, float len, uint32_t seed, std::vector<float>& out) {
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
        const float t = float(i) / kRate;
        const float u = len > 0 ? t / len : 0;
        float f = f0;
        if (f1 > 0 && f0 > 0) f = L.linearSweep ? f0 + (f1 - f0) * u : f0 * std::pow(f1 / f0, u);
        if ((i & 31) == 0) {
            if (L.lowpass > 0 && L.lowpassEnd > 0) lpA = OnePoleCoef(L.lowpass * std::pow(L.lowpassEnd / L.lowpass, u));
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
                float p2 = phase + 1 - L.duty;
                s -= PolyBlep(p2 - std::floor(p2), dt);
                break;
            }
            case Wave::Triangle: s = 1 - 4 * std::fabs(phase - 0.5f); break;
            case Wave::Noise:
                if (f <= 0) s = rng.Bi();
                else {
                    if (phase + dt >= 1 || i == 0) held = rng.Bi();
                    s = held;
                }
                break;
            case Wave::Crackle: {
                if (rng.Uni() < f / kRate) {
                    float a = rng.Uni();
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

bool ParseRecipeBody(const json& j, Recipe& r, std::string& err, bool instrument) {
    if (!CheckKeys(j, {"duration", "peak", "layers", "lowpass", "highpass", "drive", "bits", "loop", "variants", "seed"},
                   err))
        return false;
    if (!ReadFloat(j, "duration", r.duration, 0.005f, 120, err) || !ReadFloat(j, "peak", r.peak, 0.01f, 1, err) ||
        !ReadFloat(j, "lowpass", r.lowpass, 0, kRate * 0.45f, err) ||
        !ReadFloat(j, "highpass", r.highpass, 0, kRate * 0.45f, err) || !ReadFloat(j, "drive", r.drive, 0, 1, err) ||
        !ReadInt(j, "bits", r.bits, 0, 16, err) || !ReadBool(j, "loop", r.loop, err))
        return false;
    int seed = 1;
    if (!ReadInt(j, "seed", seed, 0, 1 << 30, err)) return false;
    r.seed = uint32_t(seed);
    auto layers = j.find("layers");
    if (layers == j.end() || !layers->is_array() || layers->empty()) {
        err = "needs a non-empty 'layers' list";
        return false;
    }
    for (size_t i = 0; i < layers->size(); ++i) {
        Layer L;
        if (!ParseLayer((*layers)[i], L, err)) {
            err = "layer " + std::to_string(i + 1) + ": " + err;
            return false;
        }
        if (!instrument && L.ratio > 0) {
            err = "layer " + std::to_string(i + 1) + ": 'ratio' is for instruments only";
            return false;
        }
        if (!instrument && L.start >= r.duration) {
            err = "layer " + std::to_string(i + 1) + ": starts after the clip ends";
            return false;
        }
        r.layers.push_back(std::move(L));
    }
    if (auto v = j.find("variants"); v != j.end()) {
        if (!v->is_array() || v->empty()) {
            err = "'variants' must be a non-empty list of pitch factors";
            return false;
        }
        for (const json& p : *v) {
            if (!p.is_number() || p.get<float>() < 0.25f || p.get<float>() > 4.0f) {
                err = "'variants' must hold pitch factors between 0.25 and 4";
                return false;
            }
            r.variants.push_back(p.get<float>());
        }
    }
    return true;
}

}  // namespace

bool ParseRecipe(const json& j, Recipe& out, std::string& error) {
    out = Recipe{};
    return ParseRecipeBody(j, out, error, false);
}

bool NoteFrequency(const std::string& name, float& hz) {
    if (name.size() < 2) return false;
    static const int kBase[7] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G from C
    char l = name[0];
    if (l < 'A' || l > 'G') return false;
    int semi = kBase[l - 'A'];
    size_t i = 1;
    if (name[i] == '#') {
        ++semi;
        ++i;
    } else if (name[i] == 'b') {
        --semi;
        ++i;
    }
    if (i >= name.size()) return false;
    int octave = 0;
    bool neg = false;
    if (name[i] == '-') {
        neg = true;
        ++i;
    }
    // One octave digit: octaves run from -1 to 9.
    if (i + 1 != name.size() || name[i] < '0' || name[i] > '9') return false;
    octave = name[i] - '0';
    if (neg) octave = -octave;
    if (octave < -1) return false;
    int midi = (octave + 1) * 12 + semi;
    hz = 440.0f * std::exp2((midi - 69) / 12.0f);
    return true;
}

bool ParseSong(const json& j, Song& s, std::string& err) {
    s = Song{};
    if (!CheckKeys(j, {"tempo", "beatsPerBar", "bars", "peak", "instruments", "tracks"}, err)) return false;
    if (!ReadFloat(j, "tempo", s.tempo, 20, 400, err) || !ReadInt(j, "beatsPerBar", s.beatsPerBar, 1, 16, err) ||
        !ReadInt(j, "bars", s.bars, 1, 256, err) || !ReadFloat(j, "peak", s.peak, 0.01f, 1, err))
        return false;
    auto inst = j.find("instruments");
    if (inst == j.end() || !inst->is_object() || inst->empty()) {
        err = "needs an 'instruments' object";
        return false;
    }
    for (auto it = inst->begin(); it != inst->end(); ++it) {
        Recipe r;
        if (!ParseRecipeBody(it.value(), r, err, true)) {
            err = "instrument '" + it.key() + "': " + err;
            return false;
        }
        s.instruments[it.key()] = std::move(r);
    }
    auto tracks = j.find("tracks");
    if (tracks == j.end() || !tracks->is_array() || tracks->empty()) {
        err = "needs a non-empty 'tracks' list";
        return false;
    }
    for (size_t ti = 0; ti < tracks->size(); ++ti) {
        const json& tj = (*tracks)[ti];
        const std::string where = "track " + std::to_string(ti + 1) + ": ";
        Track t;
        if (!CheckKeys(tj, {"instrument", "stepsPerBeat", "volume", "bars"}, err) ||
            !ReadInt(tj, "stepsPerBeat", t.stepsPerBeat, 1, 16, err) || !ReadFloat(tj, "volume", t.volume, 0, 4, err)) {
            err = where + err;
            return false;
        }
        if (!tj.contains("instrument") || !tj["instrument"].is_string() ||
            !s.instruments.count(tj["instrument"].get<std::string>())) {
            err = where + "'instrument' must name one of the song's instruments";
            return false;
        }
        t.instrument = tj["instrument"].get<std::string>();
        const Recipe& ins = s.instruments[t.instrument];
        bool pitched = std::any_of(ins.layers.begin(), ins.layers.end(), [](const Layer& L) { return L.ratio > 0; });
        auto bars = tj.find("bars");
        if (bars == tj.end() || !bars->is_array() || bars->empty()) {
            err = where + "needs a non-empty 'bars' list of step strings";
            return false;
        }
        const int stepsPerBar = s.beatsPerBar * t.stepsPerBeat;
        int step = 0;
        NoteEvent* last = nullptr;
        for (size_t bi = 0; bi < bars->size(); ++bi) {
            if (!(*bars)[bi].is_string()) {
                err = where + "bar " + std::to_string(bi + 1) + " must be a string";
                return false;
            }
            std::istringstream in((*bars)[bi].get<std::string>());
            std::string tok;
            int count = 0;
            while (in >> tok) {
                ++count;
                if (tok == ".") {
                    last = nullptr;
                } else if (tok == "-") {
                    if (last) ++last->length;
                } else {
                    NoteEvent ev;
                    ev.step = step;
                    if (tok == "x" || tok == "o") {
                        if (pitched) {
                            err = where + "bar " + std::to_string(bi + 1) + ": '" + tok +
                                  "' is a drum hit but the instrument is pitched";
                            return false;
                        }
                        ev.velocity = tok == "x" ? 1.0f : 0.55f;
                    } else {
                        std::string part;
                        std::istringstream chord(tok);
                        while (std::getline(chord, part, '+')) {
                            float hz = 0;
                            if (!NoteFrequency(part, hz)) {
                                err = where + "bar " + std::to_string(bi + 1) + ": '" + tok + "' is not a note";
                                return false;
                            }
                            ev.freqs.push_back(hz);
                        }
                    }
                    t.notes.push_back(std::move(ev));
                    last = &t.notes.back();
                }
                ++step;
            }
            if (count != stepsPerBar) {
                err = where + "bar " + std::to_string(bi + 1) + " has " + std::to_string(count) + " steps, expected " +
                      std::to_string(stepsPerBar);
                return false;
            }
        }
        t.steps = step;
        s.tracks.push_back(std::move(t));
    }
    return true;
}

int RenderedFrames(const Recipe& r) { return int(r.duration * kRate); }
int RenderedFrames(const Song& s) { return int(SongLength(s) * kRate); }

void Render(const Recipe& r, float pitch, uint32_t seed, std::vector<float>& out) {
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
        float gate = r.loop && L.duration <= 0 ? len : std::max(0.0f, len - L.env.release);
        RenderLayer(L, L.freq * pitch, L.freqEnd * pitch, gate, len, layerSeed++, tmp);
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
    auto stopped = [stop] { return stop && stop->load(std::memory_order_relaxed); };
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
        auto renderNote = [&](float hz, int lengthSteps) -> const std::vector<float>& {
            auto key = std::make_pair(int(std::lround(hz * 100)), lengthSteps);
            auto it = cache.find(key);
            if (it != cache.end()) return it->second;
            std::vector<float> note;
            const float noteGate = lengthSteps * stepDur * 0.92f;
            uint32_t seed = uint32_t(ti * 1000 + 17);
            for (const Layer& L : ins.layers) {
                float f0 = L.ratio > 0 ? hz * L.ratio : L.freq;
                float f1 = L.ratio > 0 ? 0.0f : L.freqEnd;
                float lenSec = L.duration > 0 ? L.duration : noteGate + L.env.release;
                float gate = L.duration > 0 ? std::max(0.0f, L.duration - L.env.release) : noteGate;
                RenderLayer(L, f0, f1, gate, lenSec, seed++, tmp);
                const size_t off = size_t(L.start * kRate);
                if (note.size() < off + tmp.size()) note.resize(off + tmp.size(), 0.0f);
                for (size_t i = 0; i < tmp.size(); ++i) note[off + i] += tmp[i];
            }
            PostProcess(note, ins.lowpass, ins.highpass, ins.drive, ins.bits);
            return cache.emplace(key, std::move(note)).first->second;
        };
        for (int rep = 0; rep * t.steps < totalSteps; ++rep) {
            for (const NoteEvent& ev : t.notes) {
                if (stopped()) return;
                const int step = rep * t.steps + ev.step;
                if (step >= totalSteps) break;
                const size_t start = size_t(double(step) * stepDur * kRate);
                std::vector<float> pitches = ev.freqs.empty() ? std::vector<float>{0.0f} : ev.freqs;
                for (float hz : pitches) {
                    const std::vector<float>& note = renderNote(hz, ev.length);
                    const float g = t.volume * ev.velocity;
                    // Notes ringing past the end wrap to the start: the track loops.
                    for (size_t i = 0; i < note.size(); ++i) out[(start + i) % size_t(n)] += note[i] * g;
                }
            }
        }
    }
    Finish(out, s.peak);
}

}  // namespace eng::synth
