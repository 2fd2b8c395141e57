/*
 * Turns JSON into Recipe and Song values, stopping at the first fault with a message in the error
 * string. ParseRecipe hands a sound to ParseRecipeBody, which runs ParseLayer on the entries of
 * 'layers'; ParseSong uses the same body for its instruments, then reads the tracks that refer to
 * them by name. Underneath, CheckKeys refuses unlisted keys and the Read helpers take an absent
 * key to mean "keep the default". Callers put the layer, instrument or track in front of a message
 * from below. When a parser returns false, its output may be partly filled.
 */
#include "engine/audio/Synth.h"

#include <cmath>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/core/Json.h"

// The recipe and song parser: strict JSON reading of the forms docs/audio.md
// describes, with messages that name the bad layer, track or bar.
namespace eng::synth {

using nlohmann::json;

namespace {

// ---- strict JSON reading ------------------------------------------------------

bool CheckKeys(const json& j, std::initializer_list<const char*> allowed, std::string& err) {
    if (!j.is_object()) {
        err = "expected an object";
        return false;
    }
    // The readers below accept an absent key, so without this loop a misspelt optional key such as
    // 'volum' would leave the default in place unnoticed.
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

// An absent key returns true and leaves out as it is, so out must hold the default on entry. It is
// written only once type and range have passed; both bounds are inclusive. ReadInt and ReadBool
// keep the same contract.
bool ReadFloat(const json& j, const char* key, float& out, float lo, float hi, std::string& err) {
    auto it = j.find(key);
    if (it == j.end()) return true;
    if (!it->is_number()) {
        err = std::string("'") + key + "' must be a number";
        return false;
    }
    float v = it->get<float>();
    // Written as a negated "inside" test so that NaN, for which both comparisons are false, is
    // refused too.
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

// L must arrive freshly constructed: absent keys keep what it holds, and formants are appended.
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
    // These defaults replace the struct's 440. They must be set after the wave is known and before
    // 'freq' is read, or they would overwrite the value given.
    if (L.wave == Wave::Noise) L.freq = 0;      // white unless a hold rate is given
    if (L.wave == Wave::Crackle) L.freq = 30;   // clicks per second
    // A little under half the sample rate, the highest frequency samples can carry: 48000 * 0.45 =
    // 21600 Hz against 24000.
    const float nyq = kRate * 0.45f;
    if (!ReadFloat(j, "freq", L.freq, 0, nyq, err) || !ReadFloat(j, "freqEnd", L.freqEnd, 0, nyq, err) ||
        !ReadFloat(j, "ratio", L.ratio, 0, 16, err) || !ReadFloat(j, "start", L.start, 0, 60, err) ||
        !ReadFloat(j, "duration", L.duration, 0, 60, err) || !ReadFloat(j, "volume", L.volume, 0, 4, err) ||
        !ReadFloat(j, "duty", L.duty, 0.01f, 0.99f, err) || !ReadFloat(j, "lowpass", L.lowpass, 0, nyq, err) ||
        !ReadFloat(j, "lowpassEnd", L.lowpassEnd, 0, nyq, err) ||
        !ReadFloat(j, "highpass", L.highpass, 0, nyq, err) || !ReadFloat(j, "jitter", L.jitter, 0, 12, err) ||
        !ReadFloat(j, "drive", L.drive, 0, 1, err) || !ReadInt(j, "bits", L.bits, 0, 16, err))
        return false;
    // A missing 'freq' passes on its default, so this catches an explicit 0 with no 'ratio' to
    // supply the pitch. Noise is exempt because 0 means white there.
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
            // The frequency bounds are strict, unlike those in ReadFloat: 0 does not mean "off"
            // here as it does for the filters.
            if (fm.freq <= 0 || fm.freq >= nyq || fm.bandwidth <= 0) {
                err = "a formant needs 0 < freq < " + std::to_string(int(nyq)) + " and bandwidth > 0";
                return false;
            }
            L.formants.push_back(fm);
        }
    }
    return true;
}

// The instrument flag picks the layer rules: a clip refuses 'ratio', having no note to multiply,
// and needs its layers to start before its end; an instrument skips both tests. r must be fresh,
// as layers and variants are appended.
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
        // Relies on r.duration having been read above. The test includes equality: in a clip of
        // 0.5 seconds a layer starting at 0.5 would have no time left to sound.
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

// Resetting out first keeps a reused Recipe from carrying over layers or variants; it also means
// that a failed parse has already dropped the old contents.
bool ParseRecipe(const json& j, Recipe& out, std::string& error) {
    out = Recipe{};
    return ParseRecipeBody(j, out, error, false);
}

// Reads a letter, an optional # or b, an optional minus and one digit, then goes through the MIDI
// note number. "C4" has semi 0 and octave 4, so midi = 5 * 12 + 0 = 60 and hz = 440 * 2^(-9/12),
// about 261.6; "A4" gives 69 and 440. hz is untouched on false.
bool NoteFrequency(const std::string& name, float& hz) {
    if (name.size() < 2) return false;
    // Octave numbers change at C, not at A, so A and B sit above the C that shares their number.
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
    // semi may leave 0 .. 11 and still come out right: "Cb4" has -1 and gives 59, the same as
    // "B3"; "B#3" has 12 and gives 60, the same as "C4".
    int midi = (octave + 1) * 12 + semi;
    hz = 440.0f * std::exp2((midi - 69) / 12.0f);
    return true;
}

// The reading order matters: beatsPerBar fixes how many steps a track's bar must have, and a
// track's instrument is looked up among those already parsed.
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
        // One layer with a ratio is enough to make the instrument pitched, and it then refuses
        // drum hits, which carry no frequency. The reverse is allowed: an unpitched instrument
        // accepts note names.
        bool pitched = std::any_of(ins.layers.begin(), ins.layers.end(), [](const Layer& L) { return L.ratio > 0; });
        auto bars = tj.find("bars");
        if (bars == tj.end() || !bars->is_array() || bars->empty()) {
            err = where + "needs a non-empty 'bars' list of step strings";
            return false;
        }
        // With 4 beats to the bar and 2 steps per beat, a bar string must hold 8 tokens.
        const int stepsPerBar = s.beatsPerBar * t.stepsPerBeat;
        int step = 0;
        // The note a '-' lengthens, or null after a rest. It outlives the bar loop so that a note
        // can be held over a bar line: in "C4 - . E4" followed by "- . . .", C4 gets step 0 and
        // length 2, E4 step 3 and length 2. It points into t.notes, which may move on push_back,
        // so it must be set again after each one.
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
                    // A hold with no note before it is accepted and acts as a rest.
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
                        // "C4+E4+G4" becomes one event with three frequencies, sharing its step,
                        // length and velocity.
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
            // Rests and holds count as steps too. Refusing a short or long bar keeps step at a
            // multiple of stepsPerBar when the next bar begins.
            if (count != stepsPerBar) {
                err = where + "bar " + std::to_string(bi + 1) + " has " + std::to_string(count) + " steps, expected " +
                      std::to_string(stepsPerBar);
                return false;
            }
        }
        // The listed bars times stepsPerBar: 2 bars of 8 steps give 16. This is not compared with
        // the song's own 'bars'.
        t.steps = step;
        s.tracks.push_back(std::move(t));
    }
    return true;
}

}  // namespace eng::synth
