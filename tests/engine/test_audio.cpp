// The mixer: levels of flat and positional sources, pan, looping and one-time
// playback, stop, volume, the null device's timing and the device fallback.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include <nlohmann/json.hpp>

#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/World.h"
#include "tests/TempDir.h"

using namespace eng;

namespace {

// A clip holding one constant value: the mixer's output is then exactly
// value * left gain and value * right gain, easy to check.
ClipRef ConstantClip(float seconds, float value = 0.5f) {
    auto c = std::make_shared<AudioClip>();
    c->name = "const";
    c->samples.assign(size_t(seconds * AudioSystem::kSampleRate), value);
    return c;
}

struct Levels {
    float left = 0, right = 0;  // mean of the block's last half (past any gain ramp)
};

struct AudioTest : ::testing::Test {
    World world;
    AudioSystem* audio = nullptr;
    GameObject* ears = nullptr;
    std::vector<float> buf = std::vector<float>(2 * 4800);

    void SetUp() override {
        Time::Reset();
        audio = world.AddSystem(std::make_unique<AudioSystem>(AudioDeviceMode::Null));
        ears = world.CreateObject("ears");
        ears->AddComponent<AudioListener>();
    }

    AudioSource* MakeSource(Vec3 pos, ClipRef clip, float blend = 1) {
        GameObject* go = world.CreateObject("src");
        go->transform().SetPosition(pos);
        auto* s = go->AddComponent<AudioSource>();
        s->clip = std::move(clip);
        s->spatialBlend = blend;
        return s;
    }

    // Mixes 0.1 s twice (the first block ramps gains in) and measures the second.
    Levels Mix() {
        audio->MixForTest(4800, buf);
        audio->MixForTest(4800, buf);
        Levels l;
        for (int f = 2400; f < 4800; ++f) {
            l.left += buf[2 * f];
            l.right += buf[2 * f + 1];
        }
        l.left /= 2400;
        l.right /= 2400;
        return l;
    }
};

}  // namespace

TEST_F(AudioTest, FlatSourceIgnoresDistanceAndSide) {
    AudioSource* s = MakeSource({30, 0, 0}, ConstantClip(2), 0.0f);
    s->Play();
    Levels l = Mix();
    EXPECT_NEAR(l.left, 0.5f, 1e-3f);
    EXPECT_NEAR(l.right, 0.5f, 1e-3f);
}

TEST_F(AudioTest, PositionalSourceIsQuieterFarAway) {
    struct Case {
        float distance;
        AudioRolloff rolloff;
        float expected;  // per ear, source straight ahead
    };
    const Case cases[] = {
        {0.5f, AudioRolloff::Logarithmic, 0.5f},   // inside minDistance: full
        {10.0f, AudioRolloff::Logarithmic, 0.05f}, // minDistance / distance
        {100.0f, AudioRolloff::Logarithmic, 0.5f / 50.0f},  // held at maxDistance
        {25.5f, AudioRolloff::Linear, 0.25f},      // half-way from min to max
        {60.0f, AudioRolloff::Linear, 0.0f},       // beyond max: silent
    };
    for (const Case& c : cases) {
        AudioSource* s = MakeSource({0, 0, c.distance}, ConstantClip(2));
        s->rolloff = c.rolloff;
        s->Play();
        Levels l = Mix();
        EXPECT_NEAR(l.left, c.expected, 2e-3f) << "distance " << c.distance;
        EXPECT_NEAR(l.right, c.expected, 2e-3f) << "distance " << c.distance;
        world.Destroy(s->gameObject());
        world.Step(0);
    }
}

TEST_F(AudioTest, PanFollowsTheListenersRightVector) {
    AudioSource* s = MakeSource({0.5f, 0, 0}, ConstantClip(2));  // to the right, within minDistance
    s->Play();
    Levels l = Mix();
    EXPECT_NEAR(l.left, 0.0f, 1e-3f);
    EXPECT_NEAR(l.right, 0.5f, 1e-3f);

    s->transform().SetPosition({-0.5f, 0, 0});
    l = Mix();
    EXPECT_NEAR(l.left, 0.5f, 1e-3f);
    EXPECT_NEAR(l.right, 0.0f, 1e-3f);

    // The listener turns round: the same source is now on its right.
    ears->transform().SetRotation(math::Euler(0, 180, 0));
    l = Mix();
    EXPECT_NEAR(l.left, 0.0f, 1e-3f);
    EXPECT_NEAR(l.right, 0.5f, 1e-3f);

    // Half positional: half of the flat level stays in the far ear.
    s->spatialBlend = 0.5f;
    l = Mix();
    EXPECT_NEAR(l.left, 0.25f, 1e-3f);
    EXPECT_NEAR(l.right, 0.5f, 1e-3f);
}

TEST_F(AudioTest, VolumeMuteAndGlobalVolumeScaleTheOutput) {
    AudioSource* s = MakeSource({0, 0, 0}, ConstantClip(2), 0);
    s->volume = 0.5f;
    s->Play();
    EXPECT_NEAR(Mix().left, 0.25f, 1e-3f);
    audio->SetVolume(0.5f);
    EXPECT_NEAR(Mix().right, 0.125f, 1e-3f);
    s->mute = true;
    EXPECT_NEAR(Mix().left, 0.0f, 1e-6f);
    EXPECT_TRUE(s->isPlaying()) << "a muted source keeps playing";
}

TEST_F(AudioTest, OneShotEndsAndLoopKeepsPlaying) {
    AudioSource* once = MakeSource({0, 0, 0}, ConstantClip(0.15f), 0);
    AudioSource* looped = MakeSource({0, 0, 0}, ConstantClip(0.15f), 0);
    looped->loop = true;
    once->Play();
    looped->Play();
    EXPECT_TRUE(once->isPlaying());
    audio->MixForTest(4800, buf);  // 0.1 s
    EXPECT_TRUE(once->isPlaying());
    EXPECT_NEAR(once->time(), 0.1f, 1e-3f);
    for (int i = 0; i < 5; ++i) audio->MixForTest(4800, buf);  // 0.6 s in all
    EXPECT_FALSE(once->isPlaying());
    EXPECT_TRUE(looped->isPlaying());
    EXPECT_EQ(audio->ActiveVoices(), 1);
    // Only the looping source is heard now.
    EXPECT_NEAR(Mix().left, 0.5f, 1e-3f);

    looped->Stop();
    EXPECT_FALSE(looped->isPlaying());
    // The stopped voice fades out over one block instead of clicking off.
    audio->MixForTest(4800, buf);
    EXPECT_NEAR(buf[0], 0.5f, 1e-3f);
    EXPECT_NEAR(buf[2 * 2400], 0.25f, 1e-3f);
    EXPECT_NEAR(buf[2 * 4799], 0.0f, 1e-3f);
    EXPECT_NEAR(Mix().left, 0.0f, 1e-6f);
    EXPECT_EQ(audio->ActiveVoices(), 0);
}

TEST_F(AudioTest, NullDeviceConsumesRealTime) {
    AudioSource* s = MakeSource({0, 0, 0}, ConstantClip(0.5f), 0);
    s->Play();
    world.Step(1.0f / 60);  // hand-over
    for (int i = 0; i < 24; ++i) world.Step(1.0f / 60);  // 0.4 s
    EXPECT_TRUE(s->isPlaying());
    EXPECT_GT(audio->lastLevels().peakLeft, 0.4f);
    for (int i = 0; i < 12; ++i) world.Step(1.0f / 60);  // 0.6 s
    EXPECT_FALSE(s->isPlaying());
}

// A source's pitch is its playback rate: at 1.25 a clip of 0.25 s is over
// after 0.2 s, at 0.8 it still plays then; a play keeps the pitch it began with.
TEST_F(AudioTest, PitchSetsThePlaybackRate) {
    AudioSource* fast = MakeSource({0, 0, 0}, ConstantClip(0.25f), 0);
    AudioSource* slow = MakeSource({0, 0, 0}, ConstantClip(0.25f), 0);
    fast->pitch = 1.25f;
    slow->pitch = 0.8f;
    fast->Play();
    slow->Play();
    audio->MixForTest(4800, buf);  // 0.1 s
    EXPECT_NEAR(fast->time(), 0.125f, 1e-3f);
    EXPECT_NEAR(slow->time(), 0.08f, 1e-3f);
    slow->pitch = 3;  // read at the next play, not now
    audio->MixForTest(4800, buf);  // 0.2 s
    audio->MixForTest(480, buf);
    EXPECT_FALSE(fast->isPlaying());
    EXPECT_TRUE(slow->isPlaying());
    EXPECT_NEAR(slow->time(), 0.168f, 1e-3f);
}

TEST_F(AudioTest, PlayAgainRestartsAndPlayOneShotLeavesTheSourceAlone) {
    AudioSource* s = MakeSource({0, 0, 0}, ConstantClip(0.3f), 0);
    s->Play();
    audio->MixForTest(4800, buf);
    s->Play();
    audio->MixForTest(2400, buf);
    EXPECT_NEAR(s->time(), 0.05f, 1e-3f) << "Play restarts from the beginning";
    // A pooled player gets a new clip and plays again: the new clip is heard.
    s->clip = ConstantClip(0.3f, -0.2f);
    s->Play();
    audio->MixForTest(2400, buf);
    EXPECT_NEAR(buf[2 * 2000], -0.2f, 1e-3f);
    s->Stop();
    audio->MixForTest(2400, buf);  // its fade-out

    s->PlayOneShot(ConstantClip(0.1f, 0.25f));
    s->PlayOneShot(ConstantClip(0.1f, 0.25f), 0.5f);
    EXPECT_FALSE(s->isPlaying());
    audio->MixForTest(2400, buf);
    EXPECT_EQ(audio->ActiveVoices(), 2);
    EXPECT_NEAR(buf[2 * 2000], 0.25f + 0.125f, 1e-3f);
    audio->MixForTest(4800, buf);
    EXPECT_EQ(audio->ActiveVoices(), 0);
}

TEST_F(AudioTest, DeactivatingOrDestroyingTheObjectStopsItsVoices) {
    AudioSource* a = MakeSource({0, 0, 0}, ConstantClip(2), 0);
    AudioSource* b = MakeSource({0, 0, 0}, ConstantClip(2), 0);
    a->Play();
    b->Play();
    b->PlayOneShot(ConstantClip(2));
    audio->MixForTest(480, buf);
    EXPECT_EQ(audio->ActiveVoices(), 3);
    a->gameObject()->SetActive(false);
    EXPECT_FALSE(a->isPlaying());
    world.Destroy(b->gameObject());
    world.Step(0);
    EXPECT_NEAR(Mix().left, 0.0f, 1e-6f);
    EXPECT_EQ(audio->ActiveVoices(), 0);

    a->Play();  // still inactive: nothing plays
    EXPECT_FALSE(a->isPlaying());
    a->gameObject()->SetActive(true);
    a->Play();
    EXPECT_NEAR(Mix().left, 0.5f, 1e-3f);
}

TEST_F(AudioTest, MoreSoundsThanVoicesAreDroppedNotCrashed) {
    AudioSource* s = MakeSource({0, 0, 0}, ConstantClip(1, 0.01f), 0);
    for (int i = 0; i < AudioSystem::kMaxVoices + 20; ++i) s->PlayOneShot(s->clip);
    audio->MixForTest(480, buf);
    EXPECT_EQ(audio->ActiveVoices(), AudioSystem::kMaxVoices);
    EXPECT_LE(audio->lastLevels().peakLeft, 1.0f) << "the mix is clamped";
}

TEST_F(AudioTest, PlayOnAwakeStartsWhenEnabled) {
    GameObject* go = world.CreateObject("music");
    go->SetActive(false);
    auto* s = go->AddComponent<AudioSource>();
    s->clip = ConstantClip(1);
    s->playOnAwake = true;
    s->loop = true;
    EXPECT_FALSE(s->isPlaying());
    go->SetActive(true);
    EXPECT_TRUE(s->isPlaying());
    go->SetActive(false);
    EXPECT_FALSE(s->isPlaying());
    go->SetActive(true);
    EXPECT_TRUE(s->isPlaying()) << "a pooled object that comes back starts again";
}

TEST_F(AudioTest, ClipsStillBeingSynthesizedStartOnceReady) {
    auto pending = std::make_shared<AudioClip>();
    pending->name = "pending";
    pending->ready = false;
    AudioSource* main = MakeSource({0, 0, 0}, pending, 0);
    AudioSource* shots = MakeSource({0, 0, 0}, nullptr, 0);
    main->Play();
    shots->PlayOneShot(pending, 0.5f);
    EXPECT_NEAR(Mix().left, 0.0f, 1e-6f);
    EXPECT_TRUE(main->isPlaying()) << "the play waits for the clip";
    EXPECT_EQ(audio->ActiveVoices(), 0);

    pending->samples.assign(AudioSystem::kSampleRate, 0.4f);
    pending->ready = true;
    // Both start now: 0.4 from the main voice, 0.2 from the one-shot.
    EXPECT_NEAR(Mix().left, 0.6f, 1e-3f);
    EXPECT_EQ(audio->ActiveVoices(), 2);
    EXPECT_NEAR(main->time(), 0.2f, 1e-3f) << "it started from its beginning";
}

TEST_F(AudioTest, TheLimiterHoldsAPileUpBelowFullScaleAndLetsQuietMixesBe) {
    // Eight flat voices of 0.5: a sum of 4 held at the limit, never clipped.
    std::vector<AudioSource*> loud;
    for (int i = 0; i < 8; ++i) loud.push_back(MakeSource({0, 0, 0}, ConstantClip(0.3f), 0));
    for (AudioSource* s : loud) s->Play();
    float peak = 0;
    for (int i = 0; i < 3; ++i) {
        audio->MixForTest(4800, buf);
        for (float v : buf) peak = std::max(peak, std::fabs(v));
    }
    EXPECT_LE(peak, AudioSystem::kLimit + 1e-5f);
    EXPECT_GT(peak, AudioSystem::kLimit - 0.01f) << "held at the limit, not squashed far below it";
    // Once the pile-up is over the gain comes back: a lone voice plays as is.
    for (int i = 0; i < 20; ++i) audio->MixForTest(4800, buf);  // 2 s of silence
    AudioSource* lone = MakeSource({0, 0, 0}, ConstantClip(2, 0.6f), 0);
    lone->Play();
    EXPECT_NEAR(Mix().left, 0.6f, 1e-3f);
}

TEST_F(AudioTest, TheLibrarysMasterGainScalesTheWholeMix) {
    std::string err;
    ASSERT_TRUE(audio->clips().LoadDocument(nlohmann::json::parse(R"({"mix": {"master": 0.5}})"), "mix.json", &err))
        << err;
    AudioSource* s = MakeSource({0, 0, 0}, ConstantClip(2, 0.6f), 0);
    s->Play();
    EXPECT_NEAR(Mix().left, 0.3f, 1e-3f);
}

TEST_F(AudioTest, TheMusicBusGainRaisesOnlyTheMusicSources) {
    std::string err;
    ASSERT_TRUE(audio->clips().LoadDocument(
        nlohmann::json::parse(R"({"mix": {"master": 0.5, "music": 4}})"), "mix.json", &err))
        << err;
    AudioSource* song = MakeSource({0, 0, 0}, ConstantClip(2, 0.1f), 0);
    song->bus = AudioBus::Music;
    song->volume = 0.5f;
    song->Play();
    EXPECT_NEAR(Mix().left, 0.1f, 1e-3f);  // 0.1 x 0.5 volume x 4 music x 0.5 master
    AudioSource* hit = MakeSource({0, 0, 0}, ConstantClip(2, 0.2f), 0);
    hit->Play();
    EXPECT_NEAR(Mix().left, 0.2f, 1e-3f);  // the song as before, plus the hit at the master alone: 0.2 x 0.5
}

// The sound libraries under SDL print their own complaints about every
// device they try; a machine without a sound card gets one line from us.
TEST(AudioDevice, NoSoundCardIsOneWarningLine) {
    const std::string path = testing::TempDir() + "tv_audio_stderr_" + std::to_string(getpid()) + ".txt";
    std::fflush(stderr);
    const int saved = dup(2);
    FILE* f = std::fopen(path.c_str(), "w");
    ASSERT_TRUE(f);
    dup2(fileno(f), 2);
    setenv("SDL_AUDIODRIVER", "alsa", 1);
    setenv("AUDIODEV", "no-such-sound-card", 1);
    AudioDeviceMode mode;
    {
        AudioSystem sys(AudioDeviceMode::Sdl);
        mode = sys.mode();
    }
    unsetenv("SDL_AUDIODRIVER");
    unsetenv("AUDIODEV");
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
    std::fclose(f);
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    std::remove(path.c_str());
    if (mode == AudioDeviceMode::Sdl) GTEST_SKIP() << "this machine opened a device of that name";
    ASSERT_EQ(lines.size(), 1u) << (lines.empty() ? "" : lines[0] + "\n...\n" + lines.back());
    EXPECT_NE(lines[0].find("audio: no sound device"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("silent"), std::string::npos) << lines[0];
}

TEST(AudioDevice, FallsBackToTheNullDeviceWhenNoDeviceOpens) {
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    AudioSystem sys(AudioDeviceMode::Sdl);
    unsetenv("SDL_AUDIODRIVER");
    EXPECT_EQ(sys.mode(), AudioDeviceMode::Null);
}

TEST(AudioDevice, TheSdlCallbackMixesThePlayingSources) {
    // SDL's disk driver stands in for a sound card: it pulls from our
    // callback on its own thread, at the device's pace.
    testutil::TempDir tmp("audio");
    const auto out = tmp.path() / "out.raw";
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", out.c_str(), 1);
    {
        Time::Reset();
        World world;
        auto* audio = world.AddSystem(std::make_unique<AudioSystem>(AudioDeviceMode::Sdl));
        unsetenv("SDL_AUDIODRIVER");
        if (audio->mode() != AudioDeviceMode::Sdl) GTEST_SKIP() << "SDL has no disk audio driver here";
        auto* s = world.CreateObject("src")->AddComponent<AudioSource>();
        s->clip = ConstantClip(0.2f);
        s->loop = true;
        s->Play();
        float peak = 0;
        for (int i = 0; i < 300 && peak < 0.4f; ++i) {  // up to 3 s on a busy machine
            world.Step(1.0f / 60);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            peak = audio->lastLevels().peakLeft;
        }
        EXPECT_NEAR(peak, 0.5f, 1e-3f);
        EXPECT_TRUE(s->isPlaying());
    }
    unsetenv("SDL_DISKAUDIOFILE");
    std::filesystem::remove(out);
}
