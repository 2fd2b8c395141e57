// What a player hears in a busy fight: the real arena, a dozen enemies of
// every kind on the hero, nobody dying, every sound through the mixer into a
// buffer. The mix must sit near -18 dBFS RMS and never clip.
#include <cmath>

#include "tests/scenario/FightFixture.h"

namespace {

using fight::FightFixture;

struct Level {
    double rmsDb = -200;
    float peak = 0;
};

Level Measure(const std::vector<float>& pcm) {
    double sum = 0;
    float peak = 0;
    for (float s : pcm) {
        sum += double(s) * s;
        peak = std::max(peak, std::fabs(s));
    }
    Level l;
    l.peak = peak;
    if (!pcm.empty() && sum > 0) l.rmsDb = 10 * std::log10(sum / double(pcm.size()));
    return l;
}

TEST_F(FightFixture, ABusyFightSitsNearMinus18DbfsAndNeverClips) {
    arena.camera = true;  // the listener rides the camera, as in play
    const char* kinds[] = {"brawler", "swordsman", "knife_thrower", "rocketeer"};
    for (int i = 0; i < 12; ++i) {
        const float a = float(i) / 12.0f * 6.2831853f;
        arena.enemies.push_back({kinds[i % 4], eng::Vec3(3.5f * std::cos(a), 0, 3.5f * std::sin(a))});
    }
    Start();
    auto* hero = Hero();
    hero->damageDetector()->health = hero->damageDetector()->maxHealth = 1 << 30;
    for (auto* e : Enemies()) e->damageDetector()->health = e->damageDetector()->maxHealth = 1 << 30;
    Run(2);  // the enemies close in

    auto* audio = world.GetSystem<eng::AudioSystem>();
    std::vector<float> pcm;
    pcm.reserve(size_t(eng::AudioSystem::kSampleRate) * 2 * 13);
    audio->CaptureOutput(&pcm);
    int loudVoices = 0;
    for (int beat = 0; beat < 20; ++beat) {  // 12 s of taps every 0.6 s
        Tap();
        Run(0.6f - 2 * fight::kFrame);
        loudVoices = std::max(loudVoices, audio->ActiveVoices());
    }
    audio->CaptureOutput(nullptr);

    ASSERT_GT(pcm.size(), size_t(eng::AudioSystem::kSampleRate) * 2 * 11);
    EXPECT_GE(loudVoices, 6) << "a busy fight";
    const Level whole = Measure(pcm);
    EXPECT_LT(whole.peak, 0.99f) << "clipped";
    EXPECT_LE(whole.peak, eng::AudioSystem::kLimit + 1e-4f);
    EXPECT_NEAR(whole.rmsDb, -18.0, 3.0);
    // No second of it is much louder than the whole (the limiter is not
    // what keeps it down).
    const size_t second = size_t(eng::AudioSystem::kSampleRate) * 2;
    for (size_t at = 0; at + second <= pcm.size(); at += second) {
        std::vector<float> part(pcm.begin() + long(at), pcm.begin() + long(at + second));
        EXPECT_LT(Measure(part).rmsDb, -12.0) << "second " << at / second;
    }
}

}  // namespace
