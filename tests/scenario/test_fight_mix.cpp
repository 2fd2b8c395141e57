// What a player hears: every sound through the mixer into a buffer, as the
// sound device gets it. A level's fight (a handful of brawlers on the hero,
// who fights back, the fight music playing) sits near -18 dBFS RMS with the
// blows standing 6 to 10 dB above the music; a pile-up of a dozen enemies is
// held below full scale by the limiter.
#include <algorithm>
#include <cmath>

#include "tests/scenario/FightFixture.h"

namespace {

using fight::FightFixture;

constexpr size_t kRate = size_t(eng::AudioSystem::kSampleRate);

struct Level {
    double rmsDb = -200;
    float peak = 0;
};

Level Measure(const float* pcm, size_t n) {
    double sum = 0;
    float peak = 0;
    for (size_t i = 0; i < n; ++i) {
        sum += double(pcm[i]) * pcm[i];
        peak = std::max(peak, std::fabs(pcm[i]));
    }
    Level l;
    l.peak = peak;
    if (n && sum > 0) l.rmsDb = 10 * std::log10(sum / double(n));
    return l;
}
Level Measure(const std::vector<float>& pcm) { return Measure(pcm.data(), pcm.size()); }

// The loudest 100 ms (10 ms steps) of the quarter second from `at` (samples).
double LoudestMoment(const std::vector<float>& pcm, size_t at) {
    const size_t window = kRate / 10 * 2, step = kRate / 100 * 2;
    double best = -200;
    for (size_t s = at; s + window <= pcm.size() && s <= at + kRate / 4 * 2; s += step)
        best = std::max(best, Measure(pcm.data() + s, window).rmsDb);
    return best;
}

struct Heard {
    std::vector<float> pcm;
    std::vector<size_t> blows;  // where in pcm a blow landed
};

struct FightMix : FightFixture {
    // Four brawlers close in on the hero, who strikes back every 0.6 s for
    // 12 s; nobody dies. `sound` and `music` are the settings' switches.
    Heard Play(bool sound, bool music) {
        eng::Prefs::Main().SetInt("SOUND", sound ? 1 : 0);
        eng::Prefs::Main().SetInt("MUSIC", music ? 1 : 0);
        arena.camera = true;  // the ears ride the camera, as in play
        arena.enemies.clear();
        for (int i = 0; i < 4; ++i) {
            const float a = float(i) / 4.0f * 6.2831853f + 0.4f;
            arena.enemies.push_back({"brawler", eng::Vec3(3.5f * std::cos(a), 0, 3.5f * std::sin(a))});
        }
        Start();
        std::vector<Kovalt::Controller::DamageDetector*> bodies{Hero()->damageDetector()};
        for (auto* e : Enemies()) bodies.push_back(e->damageDetector());
        for (auto* d : bodies) d->health = d->maxHealth = 1 << 30;
        Tap();     // the first touch starts the fight and its music
        Run(2.5);  // the menu song has faded out, the enemies close in

        auto* audio = world.GetSystem<eng::AudioSystem>();
        Heard h;
        h.pcm.reserve(kRate * 2 * 13);
        audio->CaptureOutput(&h.pcm);
        std::vector<int> health;
        for (auto* d : bodies) health.push_back(d->health);
        auto watch = [&] {  // one frame; notes a blow that landed in it
            const size_t at = h.pcm.size();
            Step();
            bool blow = false;
            for (size_t i = 0; i < bodies.size(); ++i) {
                blow = blow || bodies[i]->health < health[i];
                health[i] = bodies[i]->health;
            }
            if (blow) h.blows.push_back(at);
        };
        for (int beat = 0; beat < 20; ++beat) {
            Pointer(eng::PointerEvent::Type::Down, kStick);
            watch();
            Pointer(eng::PointerEvent::Type::Up, kStick);
            for (int i = 0; i < 34; ++i) watch();
        }
        audio->CaptureOutput(nullptr);
        return h;
    }
};

TEST_F(FightMix, ALevelsFightSitsNearMinus18DbfsWithBlowsWellAboveTheMusic) {
    // Three runs of the scene, as a player would measure them: all of it,
    // the music alone, the sound effects alone.
    const Heard all = Play(true, true);
    const Heard musicOnly = Play(false, true);
    const Heard effectsOnly = Play(true, false);

    ASSERT_GT(all.pcm.size(), kRate * 2 * 11);
    const Level whole = Measure(all.pcm);
    EXPECT_NEAR(whole.rmsDb, -18.0, 3.0);
    EXPECT_LE(whole.peak, eng::AudioSystem::kLimit + 1e-4f) << "clipped";

    const double music = Measure(musicOnly.pcm).rmsDb;
    EXPECT_GT(music, -26.0) << "the music is heard";
    ASSERT_GE(effectsOnly.blows.size(), 8u) << "a fight";
    std::vector<double> blows;
    for (size_t at : effectsOnly.blows) blows.push_back(LoudestMoment(effectsOnly.pcm, at));
    std::nth_element(blows.begin(), blows.begin() + long(blows.size() / 2), blows.end());
    const double blow = blows[blows.size() / 2];
    EXPECT_GE(blow - music, 6.0) << "blow " << blow << " dBFS, music " << music << " dBFS";
    EXPECT_LE(blow - music, 10.0) << "blow " << blow << " dBFS, music " << music << " dBFS";
}

TEST_F(FightFixture, APileUpOfADozenEnemiesNeverClips) {
    arena.camera = true;
    const char* kinds[] = {"brawler", "swordsman", "knife_thrower", "rocketeer"};
    for (int i = 0; i < 12; ++i) {
        const float a = float(i) / 12.0f * 6.2831853f;
        arena.enemies.push_back({kinds[i % 4], eng::Vec3(3.5f * std::cos(a), 0, 3.5f * std::sin(a))});
    }
    Start();
    auto* hero = Hero();
    hero->damageDetector()->health = hero->damageDetector()->maxHealth = 1 << 30;
    for (auto* e : Enemies()) e->damageDetector()->health = e->damageDetector()->maxHealth = 1 << 30;
    Tap();
    Run(2);  // the enemies close in

    auto* audio = world.GetSystem<eng::AudioSystem>();
    std::vector<float> pcm;
    pcm.reserve(kRate * 2 * 13);
    audio->CaptureOutput(&pcm);
    int loudVoices = 0;
    for (int beat = 0; beat < 20; ++beat) {  // 12 s of taps every 0.6 s
        Tap();
        Run(0.6f - 2 * fight::kFrame);
        loudVoices = std::max(loudVoices, audio->ActiveVoices());
    }
    audio->CaptureOutput(nullptr);

    ASSERT_GT(pcm.size(), kRate * 2 * 11);
    EXPECT_GE(loudVoices, 6) << "a busy fight";
    const Level whole = Measure(pcm);
    EXPECT_LT(whole.peak, 0.99f) << "clipped";
    EXPECT_LE(whole.peak, eng::AudioSystem::kLimit + 1e-4f);
    EXPECT_GT(whole.rmsDb, -18.0) << "louder than a level's fight";
}

}  // namespace
