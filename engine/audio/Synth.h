#pragma once
// Synth: turns small sound recipes into PCM at start-up, so the game ships
// no recorded audio. A recipe is a list of layers (an oscillator with a
// frequency sweep, an ADSR envelope, filters, formant resonators, drive and
// bit-crush), mixed, filtered again, freed of DC and normalised to a peak.
// A song is a tempo, instruments (recipes whose pitched layers follow the
// note) and tracks of note patterns, rendered into one seamless loop.
// The JSON form is described in docs/audio.md; the parser is SynthParser.cpp,
// the synthesis Synth.cpp.
#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace eng::synth {

constexpr int kRate = 48000;

enum class Wave { Sine, Square, Saw, Triangle, Noise, Crackle };

struct Envelope {
    float attack = 0.002f, decay = 0.0f, sustain = 1.0f, release = 0.02f;
};

struct Formant {
    float freq = 700, bandwidth = 100, gain = 1;
};

struct Layer {
    Wave wave = Wave::Sine;
    float freq = 440;       // Hz; for noise a sample-and-hold rate (0: white); for crackle clicks per second
    float freqEnd = 0;      // sweep target over the layer (0: no sweep)
    bool linearSweep = false;
    float ratio = 0;        // >0: in an instrument, the note frequency times this instead of freq
    float start = 0;        // seconds into the clip (or note)
    float duration = 0;     // seconds; 0: to the end of the clip
    float volume = 1;
    float duty = 0.5f;      // square wave
    Envelope env;
    float lowpass = 0, lowpassEnd = 0;  // one-pole, Hz (0: off); End sweeps it
    float highpass = 0;
    float vibratoRate = 0, vibratoDepth = 0;  // Hz, semitones
    float jitter = 0;       // random pitch wobble, semitones (voices)
    std::vector<Formant> formants;  // band-pass resonators summed (vowels)
    float drive = 0;        // 0..1 soft clipping
    int bits = 0;           // bit-crush depth (0: off)
};

struct Recipe {
    float duration = 0.5f;
    float peak = 0.8f;      // normalised peak level
    std::vector<Layer> layers;
    float lowpass = 0, highpass = 0, drive = 0;
    int bits = 0;
    bool loop = false;      // crossfade the end into the start
    std::vector<float> variants;  // pitch factors: one clip per factor, grouped as a set
    uint32_t seed = 1;
};

struct NoteEvent {
    int step = 0;           // first step of the note in the track's loop
    int length = 1;         // steps held
    std::vector<float> freqs;  // one per chord note (ignored by unpitched instruments)
    float velocity = 1;
};

struct Track {
    std::string instrument;
    int stepsPerBeat = 2;
    float volume = 1;
    int steps = 0;          // steps in one pass of the pattern
    std::vector<NoteEvent> notes;
};

struct Song {
    float tempo = 120;      // beats per minute
    int beatsPerBar = 4;
    int bars = 4;
    float peak = 0.7f;
    std::map<std::string, Recipe> instruments;
    std::vector<Track> tracks;
};

// Parsers: false with `error` set to what is wrong ("layer 2: unknown wave 'sqare'").
bool ParseRecipe(const nlohmann::json& j, Recipe& out, std::string& error);
bool ParseSong(const nlohmann::json& j, Song& out, std::string& error);
// "C4", "F#2", "Bb3" -> Hz (A4 = 440); false when not a note name.
bool NoteFrequency(const std::string& name, float& hz);

// Renders mono samples at kRate; `pitch` scales every frequency. A set `stop`
// cuts either short within a few thousand samples, however many layers and
// notes remain (the samples are then unusable).
void Render(const Recipe& r, float pitch, uint32_t seed, std::vector<float>& out,
            const std::atomic<bool>* stop = nullptr);
void RenderSong(const Song& s, std::vector<float>& out, const std::atomic<bool>* stop = nullptr);

// The song's loop length in seconds.
float SongLength(const Song& s);
// How many samples Render and RenderSong make.
int RenderedFrames(const Recipe& r);
int RenderedFrames(const Song& s);

}  // namespace eng::synth
