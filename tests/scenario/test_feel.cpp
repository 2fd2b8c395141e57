// How blows feel, beyond the picture of the fight: the pad rumbles on the
// hero's hits and harder on the blows it takes, heavy blows shake the view,
// and the hit sound's pitch varies, all without touching the game's seeded
// random numbers, so a seed still repeats a fight.
#include <gtest/gtest.h>

#include <set>

#include "FightFixture.h"
#include "engine/audio/AudioSource.h"
#include "engine/platform/Haptics.h"
#include "game/Controller/DamageDetector.h"
#include "game/Controller/PlayerCamera.h"
#include "game/Core/AttackInfo.h"
#include "game/Core/Effect.h"
#include "game/Core/Trail_manager.h"
#include "game/Controller/CharacterAnimator.h"
#include "game/Manager/EffectManager.h"

namespace {

using fight::FightFixture;
using Kovalt::Controller::Character;
using Kovalt::Controller::DamageDetector;
using Kovalt::Manager::EffectManager;

struct Feel : FightFixture {
    Character* enemy = nullptr;
    void Begin(const std::string& kind, float distance, bool passive) {
        eng::Haptics::Reset();
        arena.heroPosition = eng::Vec3(0);
        arena.enemies = {{kind, eng::Vec3(0, 0, distance)}};
        Start();
        enemy = Enemies().at(0);
        if (passive) Pacify(enemy);
        Hero()->transform().SetRotation(eng::math::LookRotation({0, 0, 1}));
        Step(30);
    }
};

}  // namespace

TEST_F(Feel, TheHerosHitRumblesLightlyAndABlowTakenHarder) {
    Begin("brawler", 0.95f, true);
    const int before = enemy->damageDetector()->health;
    Tap();
    Run(1);
    ASSERT_LT(enemy->damageDetector()->health, before) << "the tap's blow landed";
    ASSERT_GE(eng::Haptics::Last().count, 1);
    const eng::Haptics::Request hit = eng::Haptics::Last();
    EXPECT_LT(hit.low, 0.5f);
    EXPECT_GT(hit.milliseconds, 0);

    // The enemy's turn: it swings at the hero until a blow lands.
    auto* e = dynamic_cast<Kovalt::Controller::EnemyController*>(enemy->GetController());
    ASSERT_NE(e, nullptr);
    e->_time = 0;
    const int heroHealth = Hero()->damageDetector()->health;
    for (int i = 0; i < 600 && Hero()->damageDetector()->health == heroHealth; ++i) Step();
    ASSERT_LT(Hero()->damageDetector()->health, heroHealth);
    EXPECT_GT(eng::Haptics::Last().low, hit.low);
    EXPECT_GT(eng::Haptics::Last().milliseconds, hit.milliseconds);
}

// The weight of a blow: ordinary blows none, a finisher some, a boss's and a
// shock more, a killing heavy blow a little more again; never above 1.
TEST_F(Feel, HeavyBlowsWeighMore) {
    Begin("brawler", 3, true);
    Kovalt::AttackInfo info;
    struct Case {
        int maxHit;
        bool shock, boss, killing;
        float low, high;
    } cases[] = {
        {1, false, false, false, 0, 0},     {2, false, false, true, 0, 0},   {3, false, false, false, 0.3f, 0.4f},
        {3, false, false, true, 0.45f, 0.55f}, {1, false, true, false, 0.3f, 0.4f}, {3, true, true, true, 1, 1},
    };
    for (const Case& c : cases) {
        info.maxHit = c.maxHit;
        info.Shock = c.shock;
        enemy->damageDetector()->isBoss = c.boss;
        const float w = DamageDetector::BlowWeight(info, *enemy, c.killing);
        EXPECT_GE(w, c.low) << c.maxHit << c.shock << c.boss << c.killing;
        EXPECT_LE(w, c.high) << c.maxHit << c.shock << c.boss << c.killing;
    }
}

// The pitch of hit sounds varies a little around 1, from random numbers of
// the effect manager's own: the game's draws only the clip, as before.
TEST_F(Feel, HitSoundsVaryInPitchWithoutDrawingTheGamesRandomNumbers) {
    Begin("brawler", 3, true);
    EffectManager* em = EffectManager::Instance();
    ASSERT_NE(em, nullptr);
    ASSERT_FALSE(em->hits.empty());
    std::set<int> pitches;
    for (int i = 0; i < 12; ++i) {
        eng::Random expected = eng::Random::Global();
        expected.Range(0, int(em->hits.size()));  // the clip's pick
        em->hit_time = 0;
        em->SpawnSoundHitEffect(eng::Vec3(0), Kovalt::SoundType::hand);
        EXPECT_EQ(eng::Random::Global().Range(0, 1 << 30), expected.Range(0, 1 << 30)) << i;
    }
    // The players sounding now (active), and their pitch.
    std::vector<Kovalt::SoundInfo*> players;
    em->gameObject()->GetComponentsInChildren(players, false);
    for (Kovalt::SoundInfo* s : players)
        if (s->audioSource && s->audioSource->pitch != 1) {
            const float p = s->audioSource->pitch;
            EXPECT_GE(p, 1 - EffectManager::kHitPitchSpread - 1e-4f);
            EXPECT_LE(p, 1 + EffectManager::kHitPitchSpread + 1e-4f);
            pitches.insert(int(p * 1000));
        }
    EXPECT_GE(pitches.size(), 3u) << "the pitch varies";
}

namespace {

// One whole bout, in a world of its own: the hero in a fight with a boss and
// a swordsman, tapping combos; every frame's game clock, positions and health
// go into the trace. With `feelAll` the view shakes at full weight and the
// pads rumble every frame, far more than any fight asks for.
struct Bout : Feel {
    void TestBody() override {}
    std::vector<double> Fight(bool feelAll) {
        arena.camera = true;
        arena.heroPosition = eng::Vec3(0);
        arena.enemies = {{"boss", eng::Vec3(0, 0, 1.6f)}, {"swordsman", eng::Vec3(1.2f, 0, 1)}};
        Start();
        std::vector<double> trace;
        auto* cam = Kovalt::Controller::PlayerCamera::Instance();
        EXPECT_NE(cam, nullptr);
        EffectManager* em = EffectManager::Instance();
        for (int i = 0; i < 360 && Hero(); ++i) {
            if (feelAll) {
                if (cam) cam->Shake(1);
                em->RumbleHeroHurt(1);
            }
            if (i % 20 == 0) Tap(); else Step();
            trace.push_back(eng::Time::Now());
            trace.push_back(eng::Time::TimeScale());
            for (Character* c : Enemies()) {
                const eng::Vec3 p = c->transform().position();
                trace.insert(trace.end(), {p.x, p.y, p.z, double(c->damageDetector()->health)});
            }
            const eng::Vec3 h = Hero()->transform().position();
            trace.insert(trace.end(), {h.x, h.y, h.z, double(Hero()->damageDetector()->health)});
        }
        return trace;
    }
};

std::vector<double> BoutTrace(bool feelAll, float* heaviest = nullptr) {
    Bout b;
    b.SetUp();
    std::vector<double> t = b.Fight(feelAll);
    if (heaviest)
        if (auto* cam = Kovalt::Controller::PlayerCamera::Instance()) *heaviest = cam->shakeWeight();
    b.TearDown();
    return t;
}

}  // namespace

// Shakes and rumbles are looks and touch only: a fight with the view shaking
// at full weight all through runs frame for frame as the same fight without,
// on the same game clock, so a seed or a recording plays the same game.
TEST(FeelLeavesTheGameAlone, AShakenFightRunsFrameForFrameAsTheStillOne) {
    const std::vector<double> still = BoutTrace(false);
    const std::vector<double> again = BoutTrace(false);
    ASSERT_GT(still.size(), 1000u) << "a bout of some length";
    ASSERT_EQ(still, again) << "the bout repeats itself";
    float weight = 0;
    const std::vector<double> shaken = BoutTrace(true, &weight);
    EXPECT_GT(weight, 0.5f) << "the view was shaking";
    ASSERT_EQ(shaken.size(), still.size());
    for (size_t i = 0; i < still.size(); ++i) ASSERT_EQ(shaken[i], still[i]) << "value " << i;
}

// The afterimages are the hero's dash alone: an enemy's dash leaves the hero
// without ghosts, and a dash the hero does not finish (a blow taken, a dodge)
// ends them, so no see-through copy follows the hero about afterwards.
TEST_F(Feel, OnlyTheHerosOwnDashLeavesAfterimagesAndACutDashEndsThem) {
    Begin("swordsman", 3, true);
    auto* trails = Trail_manager::Instance();
    ASSERT_NE(trails, nullptr);
    enemy->characterAnimator()->BeginShadowTrail_Event();
    EXPECT_FALSE(trails->IsPlaying) << "an enemy's dash";
    for (int cut = 0; cut < 2; ++cut) {
        Hero()->characterAnimator()->BeginShadowTrail_Event();
        EXPECT_TRUE(trails->IsPlaying);
        enemy->characterAnimator()->EndShadowTrail_Event();
        EXPECT_TRUE(trails->IsPlaying) << "an enemy's strike does not end the hero's dash";
        if (cut == 0) Hero()->characterAnimator()->PlayReaction(Kovalt::ReactionPosition::Mid, Kovalt::ReactionDirection::Back);
        else Hero()->characterAnimator()->OnDodge();
        EXPECT_FALSE(trails->IsPlaying) << cut;
    }
}
