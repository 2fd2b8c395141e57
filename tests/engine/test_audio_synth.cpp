// The synthesizer and the clip library: every shipped recipe makes a sane
// clip, bad recipes are refused with a message naming file and entry, and
// notes, variants and song timing come out where they should.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <future>
#include <memory>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "tests/TempDir.h"
#include "engine/audio/SoundLibrary.h"
#include "engine/audio/Synth.h"
#include "engine/platform/Paths.h"
#include "engine/platform/Random.h"

using namespace eng;
using nlohmann::json;

namespace {

// Level figures for a stretch of samples. All three start at zero, which is also what an empty
// stretch reports.
struct Stats {
    float peak = 0, rms = 0, dc = 0;
};

// Reads the half-open range [from, to). `to` is clamped to the sample count, so the default
// SIZE_MAX means "to the end". The sums are kept in double because a long clip adds up millions of
// small terms, and a float total would start to drop them.
Stats Measure(const std::vector<float>& s, size_t from = 0, size_t to = SIZE_MAX) {
    Stats st;
    to = std::min(to, s.size());
    double sum = 0, sq = 0;
    for (size_t i = from; i < to; ++i) {
        st.peak = std::max(st.peak, std::fabs(s[i]));
        sum += s[i];
        sq += double(s[i]) * s[i];
    }
    // At least 1, so an empty range divides 0 by 1 and reports silence instead of NaN, which would
    // fail every comparison made on it.
    const double n = double(std::max<size_t>(1, to - from));
    st.rms = float(std::sqrt(sq / n));
    st.dc = float(sum / n);
    return st;
}

int ZeroCrossings(const std::vector<float>& s) {
    int n = 0;
    for (size_t i = 1; i < s.size(); ++i) n += (s[i - 1] < 0) != (s[i] < 0);
    return n;
}

// Loads the shipped sounds once per process, on the first call, and shares them between the tests.
// A failed load is reported in whichever test calls first, but the library is still returned, so
// callers must cope with one that lacks clips.
const SoundLibrary& Shipped() {
    static SoundLibrary lib = [] {
        SoundLibrary l;
        std::string err;
        EXPECT_TRUE(l.LoadDirectory(ContentDir() + "/sounds", &err)) << err;
        return l;
    }();
    return lib;
}

}  // namespace

TEST(SoundRecipes, EveryShippedRecipeMakesASaneClip) {
    const SoundLibrary& lib = Shipped();
    // Without this, an empty library would walk through the loops below and pass with nothing
    // checked.
    ASSERT_GT(lib.ClipCount(), 0u);
    for (const std::string& name : lib.Names()) {
        for (const ClipRef& c : lib.Set(name)) {
            SCOPED_TRACE(c->name);
            EXPECT_EQ(c->frequency, 48000);
            EXPECT_GE(c->length(), 0.03f);
            EXPECT_LE(c->length(), 60.0f);
            Stats st = Measure(c->samples);
            EXPECT_GT(st.peak, 0.1f) << "silent";
            EXPECT_LT(st.peak, 0.999f) << "clipped";
            EXPECT_GT(st.rms, 0.01f) << "nearly silent";
            EXPECT_LT(std::fabs(st.dc), 0.01f) << "DC offset";
            for (float x : c->samples) ASSERT_TRUE(std::isfinite(x));
            // A one-shot clip is followed by silence, so its last sample must already be near zero
            // or the drop is heard. A loopable clip runs on into its own start and may end at any
            // level; its seam is checked in the next test.
            if (!c->loopable) {
                EXPECT_LT(std::fabs(c->samples.back()), 0.01f) << "ends with a click";
            }
        }
    }
}

TEST(SoundRecipes, TheGameFindsEveryFamilyItPlays) {
    const SoundLibrary& lib = Shipped();
    // These strings are lookup keys, odd spellings such as "hurst_boss_male" included. Changing
    // one here without the content, or the other way round, makes the set come back empty.
    for (const char* name :
         {"hits", "swings", "sword_swings", "spear_swings", "attacks", "hurts", "hurts_female", "hurst_boss_male",
          "explosions", "footSteps", "fireSounds", "knifeThrows", "knifeDetects", "fight", "clickBtn", "jumpUpSound",
          "landingSound", "dashSound", "pickUpItemSound", "upgradeSound", "vibrationSound", "crateBreakSound",
          "menuMusic", "ingameMusic", "ingameBossMusic"}) {
        EXPECT_FALSE(lib.Set(name).empty()) << name;
    }
    EXPECT_GE(lib.Set("hits").size(), 3u) << "several hit variants";
    for (const char* music : {"menuMusic", "ingameMusic", "ingameBossMusic"}) {
        ClipRef m = lib.Get(music);
        // Stops the test before a null clip is dereferenced below.
        ASSERT_TRUE(m);
        EXPECT_TRUE(m->loopable);
        EXPECT_GT(m->length(), 8.0f) << music;
        // The loop seam: the last and first samples join without a jump.
        EXPECT_LT(std::fabs(m->samples.back() - m->samples.front()), 0.1f) << music;
    }
}

// Loads the same folder with background synthesis on and compares it with the shared library,
// where the setting was never touched. Names, lengths and set sizes are compared while workers may
// still be busy; samples only once they are done.
TEST(SoundRecipes, BackgroundSynthesisMakesTheSameClips) {
    SoundLibrary lib;
    // Set before the load, since it is the load that decides how the clips get made.
    lib.SetBackgroundSynthesis(true);
    std::string err;
    ASSERT_TRUE(lib.LoadDirectory(ContentDir() + "/sounds", &err)) << err;
    // Every name resolves at once, to the clip that will play.
    ClipRef song = lib.Get("menuMusic");
    ASSERT_TRUE(song);
    // Its length is known before its samples are.
    EXPECT_EQ(song->length(), Shipped().Get("menuMusic")->length());
    EXPECT_EQ(lib.Get("clickBtn")->length(), Shipped().Get("clickBtn")->length());
    EXPECT_EQ(lib.Set("hits").size(), Shipped().Set("hits").size());
    // The samples must not be read before this returns, as a worker may still be producing them.
    // `song` was fetched earlier and must turn ready itself, with no second lookup.
    lib.WaitUntilReady();
    EXPECT_TRUE(lib.AllReady());
    EXPECT_TRUE(song->isReady());
    for (const char* name : {"menuMusic", "ingameBossMusic", "hits", "clickBtn"}) {
        auto a = lib.Set(name), b = Shipped().Set(name);
        ASSERT_EQ(a.size(), b.size()) << name;
        // Exact equality, not nearness: the samples may not depend on which thread makes a clip or
        // in what order the clips are finished.
        for (size_t i = 0; i < a.size(); ++i) EXPECT_EQ(a[i]->samples, b[i]->samples) << name << " " << i;
    }
}

TEST(SoundRecipes, ALibraryGoneMidSynthesisStopsItsWorkers) {
    ClipRef song;
    {
        // The inner scope destroys the library right after the load, most likely while songs are
        // still being made. Only `song` is carried out of it.
        SoundLibrary lib;
        lib.SetBackgroundSynthesis(true);
        ASSERT_TRUE(lib.LoadDirectory(ContentDir() + "/sounds"));
        song = lib.Get("ingameMusic");
    }
    // The clip outlives the library; it may never be ready, and that is safe.
    ASSERT_TRUE(song);
    // Either outcome of the race is accepted: a ready clip has frames, an unready one has none.
    // What must not be seen is a clip in between, such as one with frames that does not call
    // itself ready.
    EXPECT_EQ(song->isReady() ? song->frames() > 0 : song->frames() == 0, true);
}

// Quitting sets the stop flag: the synthesis must see it within a block,
// even inside one note of an instrument with an absurd number of layers
// (here hours of samples in all; the first block of the first note ends it).
TEST(Synth, AStopFlagEndsTheSynthesisInsideALongNote) {
    synth::Recipe heavy;
    heavy.duration = 2;
    synth::Layer layer;
    layer.ratio = 1;
    // At 2 seconds a layer this is 400,000 seconds of layer audio, about 111 hours, so a render
    // that only looks at the flag between notes or at the end cannot finish within the guard
    // below.
    heavy.layers.assign(200000, layer);
    auto song = std::make_shared<synth::Song>();
    song->bars = 1;
    song->instruments["heavy"] = heavy;
    synth::Track track;
    track.instrument = "heavy";
    track.stepsPerBeat = 1;
    track.steps = 4;
    track.notes.push_back({0, 4, {220.0f}, 1.0f});
    song->tracks.push_back(track);
    // Both entry points take the flag, and the recipe path does not go through the song, so each
    // is stopped on its own.
    for (bool isSong : {true, false}) {
        SCOPED_TRACE(isSong ? "a song" : "a recipe");
        // Shared with the worker, which may outlive this test if it never stops.
        struct Job {
            std::atomic<bool> stop{false};
            std::vector<float> out;
        };
        auto job = std::make_shared<Job>();
        // The captures copy the shared pointers, so the recipe, the flag and the output buffer
        // stay alive for as long as the worker uses them, even after the test has returned.
        std::packaged_task<void()> task([job, song, isSong] {
            if (isSong)
                synth::RenderSong(*song, job->out, &job->stop);
            else
                synth::Render(song->instruments.at("heavy"), 1, 1, job->out, &job->stop);
        });
        // The future has to be taken before the task is moved into the thread. Unlike one from
        // std::async, it does not block in its destructor, so a hung render cannot hold up the
        // test here.
        auto done = task.get_future();
        std::thread worker(std::move(task));
        // Gives the worker time to get into the render, so that the flag is raised in the middle
        // of a note and not before the work begins.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        job->stop = true;
        // A hang guard, not a speed goal: a stopped render ends in milliseconds.
        const bool ended = done.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
        EXPECT_TRUE(ended) << "the synthesis ran on after its stop flag was set";
        // Joining a worker that never stops would hang the whole run, and destroying a thread that
        // is still joinable ends the process, so a runaway is detached.
        if (ended)
            worker.join();
        else
            worker.detach();
    }
}

TEST(SoundRecipes, PickDrawsEveryMemberOfASet) {
    const SoundLibrary& lib = Shipped();
    auto set = lib.Set("hits");
    std::vector<int> seen(set.size());
    Random rng(7);
    // A fixed seed and many draws keep this from failing by chance: with three variants drawn
    // evenly, the odds of missing one in 400 draws are around 1 in 10^70.
    for (int i = 0; i < 400; ++i) {
        ClipRef c = lib.Pick("hits", rng);
        for (size_t k = 0; k < set.size(); ++k) seen[k] += set[k] == c;
    }
    for (int n : seen) EXPECT_GT(n, 0);
    // An unknown name gives a null clip from both lookups, so a caller can test the result.
    EXPECT_EQ(lib.Pick("no_such_family", rng), nullptr);
    EXPECT_EQ(lib.Get("no_such_family"), nullptr);
}

TEST(SoundRecipes, BadRecipesNameTheFileAndTheEntry) {
    // `expect` is a part of the message, not the whole of it, so a case may leave out the file
    // name or the tail.
    struct Case {
        const char* doc;
        const char* expect;
    };
    // Each document breaks one rule, and layers, tracks and bars are counted from 1 in the
    // messages. The order of the checks matters too. "C2 . ." has 3 steps where the defaults come
    // to 8, so the note cases after it set stepsPerBeat to 1 and give 4 steps, which gets them
    // past the step count. The last case has a bar of the wrong length as well, yet the instrument
    // must be reported first.
    const Case cases[] = {
        {R"({"clips": {"boom": {"layers": [{"wave": "sqare"}]}}})", "bad.json: clip 'boom': layer 1: unknown wave 'sqare'"},
        {R"({"clips": {"boom": {"layers": [{"wave": "sine", "freqq": 3}]}}})", "clip 'boom': layer 1: unknown key 'freqq'"},
        {R"({"clips": {"boom": {"duration": 0.2}}})", "clip 'boom': needs a non-empty 'layers' list"},
        {R"({"clips": {"boom": {"duration": -1, "layers": [{"wave": "sine"}]}}})", "clip 'boom': 'duration' = -1"},
        {R"({"clips": {"boom": {"layers": [{"wave": "sine", "env": {"a": 0.1, "x": 1}}]}}})", "clip 'boom': layer 1: env: unknown key 'x'"},
        {R"({"clips": {"boom": {"layers": [{"wave": "sine", "freq": 90000}]}}})", "clip 'boom': layer 1: 'freq'"},
        {R"({"sets": {"hits": ["boom"]}})", "bad.json: set 'hits': unknown clip or set 'boom'"},
        {R"({"sets": {"hits": []}})", "set 'hits': must be a non-empty list"},
        {R"({"sounds": {}})", "bad.json: unknown section 'sounds'"},
        {R"({"mix": {"master": 0}})", "bad.json: mix: 'master' must be a gain above 0 and at most 4"},
        {R"({"mix": {"music": 9}})", "bad.json: mix: 'music' must be a gain above 0 and at most 8"},
        {R"({"mix": {"master": "loud"}})", "bad.json: mix: 'master' must be a gain"},
        {R"({"mix": {"volume": 1}})", "bad.json: mix: unknown entry 'volume' (master, music)"},
        {R"({"music": {"song": {"instruments": {"b": {"layers": [{"wave": "saw", "ratio": 1}]}},
             "tracks": [{"instrument": "b", "bars": ["C2 . ."]}]}}})", "music 'song': track 1: bar 1 has 3 steps, expected 8"},
        {R"({"music": {"song": {"instruments": {"b": {"layers": [{"wave": "saw", "ratio": 1}]}},
             "tracks": [{"instrument": "b", "stepsPerBeat": 1, "bars": ["H2 . . ."]}]}}})", "music 'song': track 1: bar 1: 'H2' is not a note"},
        {R"({"music": {"song": {"instruments": {"b": {"layers": [{"wave": "saw", "ratio": 1}]}},
             "tracks": [{"instrument": "b", "stepsPerBeat": 1, "bars": ["x . . ."]}]}}})", "is a drum hit but the instrument is pitched"},
        {R"({"music": {"song": {"instruments": {"b": {"layers": [{"wave": "saw", "ratio": 1}]}},
             "tracks": [{"instrument": "drums", "bars": ["x"]}]}}})", "music 'song': track 1: 'instrument' must name"},
    };
    for (const Case& c : cases) {
        // A fresh library for each case, so the clip count below speaks for this document alone.
        SoundLibrary lib;
        std::string err;
        EXPECT_FALSE(lib.LoadDocument(json::parse(c.doc), "bad.json", &err)) << c.doc;
        EXPECT_NE(err.find(c.expect), std::string::npos) << "got: " << err;
        EXPECT_EQ(lib.ClipCount(), 0u) << "nothing of a bad load is kept";
    }
}

TEST(SoundRecipes, DuplicateNamesAndBrokenFilesAreRefused) {
    namespace fs = std::filesystem;
    testutil::TempDir tmp("sounds");
    const fs::path dir = tmp.path();
    // The temporary stream is closed at the end of the statement, so the file is complete on disk
    // before the folder is loaded.
    std::ofstream(dir / "a.json") << R"({"clips": {"tick": {"duration": 0.05, "layers": [{"wave": "sine", "freq": 900}]}}})";
    std::ofstream(dir / "b.json") << R"({"clips": {"tick": {"duration": 0.05, "layers": [{"wave": "sine"}]}}})";
    // One library takes all three loads. The last one defines 'tick' again, so it can only succeed
    // if the refused loads left no 'tick' behind.
    SoundLibrary lib;
    std::string err;
    EXPECT_FALSE(lib.LoadDirectory(dir.string(), &err));
    // The blame falls on b.json, so the files must be read in name order; a directory listing
    // alone promises no order.
    EXPECT_NE(err.find("b.json: clip 'tick': the name is already used in"), std::string::npos) << err;
    EXPECT_NE(err.find("a.json"), std::string::npos) << err;

    fs::remove(dir / "b.json");
    std::ofstream(dir / "c.json") << R"({"clips": {"tock": )";
    EXPECT_FALSE(lib.LoadDirectory(dir.string(), &err));
    // The text written is 19 bytes long, so byte 20 is the point just past its end, where the
    // parser finds that the input has run out.
    EXPECT_NE(err.find("c.json: not valid JSON (byte 20: "), std::string::npos) << err;

    fs::remove(dir / "c.json");
    EXPECT_TRUE(lib.LoadDirectory(dir.string(), &err)) << err;
    EXPECT_TRUE(lib.Get("tick"));
}

TEST(Synth, NoteNames) {
    struct Case {
        const char* name;
        float hz;
    };
    // The pitches follow equal temperament from A4 = 440 Hz: C4 lies 9 semitones lower, 440 *
    // 2^(-9/12) = 261.63. A#3 and Bb3 are two spellings of one pitch. C-1 shows that the minus
    // sign belongs to the octave.
    for (const Case& c : {Case{"A4", 440}, Case{"C4", 261.63f}, Case{"A#3", 233.08f}, Case{"Bb3", 233.08f},
                          Case{"E2", 82.41f}, Case{"C-1", 8.18f}}) {
        float hz = 0;
        ASSERT_TRUE(synth::NoteFrequency(c.name, hz)) << c.name;
        // The expected values are rounded to two decimals, hence the tolerance.
        EXPECT_NEAR(hz, c.hz, 0.02f) << c.name;
    }
    float hz;
    // Covers a missing letter or octave, letters outside the scale, trailing characters, an octave
    // too large for an int, and octaves just out of range: C-1 is accepted above, C-2 is not.
    for (const char* bad : {"", "A", "H4", "C#", "Cx4", "C10", "C99999999999", "C-2", "C-", "C4x", "C-10"}) EXPECT_FALSE(synth::NoteFrequency(bad, hz)) << bad;
}

TEST(Synth, DurationPitchAndVariants) {
    SoundLibrary lib;
    std::string err;
    ASSERT_TRUE(lib.LoadDocument(json::parse(R"({"clips": {"tone": {"duration": 0.25, "variants": [1.0, 2.0],
        "layers": [{"wave": "sine", "freq": 440, "env": {"a": 0.001, "r": 0.01}}]}}})"),
                                 "t.json", &err))
        << err;
    auto set = lib.Set("tone");
    ASSERT_EQ(set.size(), 2u);
    // 0.25 s at 48000 samples a second.
    EXPECT_EQ(set[0]->frames(), 12000);
    EXPECT_EQ(set[0]->name, "tone#1");
    // 440 Hz for 0.25 s crosses zero about 220 times; the 2x variant twice as often.
    EXPECT_NEAR(ZeroCrossings(set[0]->samples), 220, 4);
    // The 2x variant raises the pitch but keeps the length. If it played the same wave twice as
    // fast and stopped early, the count would stay near 220.
    EXPECT_NEAR(ZeroCrossings(set[1]->samples), 440, 6);
}

TEST(Synth, FiltersShapeTheSpectrum) {
    // Wraps a single layer in a half-second recipe, parses it and renders it. The parse is checked
    // with EXPECT because ASSERT returns without a value and cannot be used in a function that
    // returns one.
    auto render = [](const char* layer) {
        synth::Recipe r;
        std::string err;
        EXPECT_TRUE(synth::ParseRecipe(json::parse(std::string(R"({"duration": 0.5, "peak": 0.8, "layers": [)") + layer + "]}"), r, err)) << err;
        std::vector<float> out;
        synth::Render(r, 1, 1, out);
        return out;
    };
    // Low-passed noise crosses zero far less often than white noise.
    int white = ZeroCrossings(render(R"({"wave": "noise"})"));
    int dark = ZeroCrossings(render(R"({"wave": "noise", "lowpass": 300})"));
    // Half a second is 24,000 samples, and independent noise changes sign at about every second
    // one, so roughly 12,000 crossings. The factor of 4 leaves wide room for a gentle filter
    // slope.
    EXPECT_GT(white, 4 * dark);
}

TEST(Synth, SongNotesLandOnTheirSteps) {
    synth::Song song;
    std::string err;
    ASSERT_TRUE(synth::ParseSong(json::parse(R"({"tempo": 120, "beatsPerBar": 4, "bars": 2,
        "instruments": {"bass": {"layers": [{"wave": "sine", "ratio": 1, "env": {"a": 0.005, "r": 0.02}}]}},
        "tracks": [{"instrument": "bass", "stepsPerBeat": 1, "bars": [". A3 - .", ". . . ."]}]})"),
                                 song, err))
        << err;
    // At tempo 120 a beat lasts 0.5 s, and 2 bars of 4 beats make 8 beats, so 4 s.
    EXPECT_FLOAT_EQ(synth::SongLength(song), 4.0f);
    std::vector<float> out;
    synth::RenderSong(song, out);
    ASSERT_EQ(out.size(), 4u * 48000u);
    // The note is held over beats 2 and 3 (0.5 s .. 1.5 s), silence elsewhere.
    EXPECT_LT(Measure(out, 0, 23000).peak, 0.01f);
    // One step is 24,000 samples. A3 sits on the second step and "-" holds it through the third,
    // so it sounds from 24,000 to 72,000, plus a release of 0.02 s or 960 samples. The three
    // windows keep clear of those edges, so attack and release do not blur the result.
    EXPECT_GT(Measure(out, 26000, 70000).rms, 0.2f);
    EXPECT_LT(Measure(out, 76000, 192000).peak, 0.01f);
}
