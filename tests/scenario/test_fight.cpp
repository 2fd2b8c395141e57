// Whole fights, headless, through real input, physics, animation and limb contact.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "engine/core/Layers.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "game/Controller/CharacterAnimator.h"
#include "game/Core/Effect.h"
#include "game/Core/ParamValues.h"
#include "game/Manager/DataManager.h"
#include "game/StateMachine/ActionLibrary.h"
#include "game/StateMachine/States.h"
#include "game/Core/GameLayers.h"
#include "tests/scenario/FightFixture.h"

using namespace fight;
using Kovalt::Controller::Character;
using Kovalt::Controller::DamageDetector;
using eng::Vec3;

namespace {

Kovalt::StateMachine::AttackState* AttackAsset(const std::string& id) {
    auto a = Kovalt::StateMachine::ActionLibrary::Main().Find(id);
    return dynamic_cast<Kovalt::StateMachine::AttackState*>(a.get());
}

// The hero at the origin facing +z, one enemy in front facing it.
struct Duel : FightFixture {
    Character* enemy = nullptr;
    void Begin(const std::string& kind, float distance, bool passive = true) {
        arena.heroPosition = Vec3(0);
        arena.enemies = {{kind, Vec3(0, 0, distance)}};
        Start();
        enemy = Enemies().at(0);
        if (passive) Pacify(enemy);
        Hero()->transform().SetRotation(eng::math::LookRotation({0, 0, 1}));
        Step(30);  // both stand on the floor
    }
};

}  // namespace

TEST_F(Duel, ATapSwingsOnceAndTheBlowLandsThroughTheLimb) {
    Begin("brawler", 0.95f);
    DamageDetector* dd = enemy->damageDetector();
    const int before = dd->health;
    const int heroAttack = Hero()->damageDetector()->attack;
    ASSERT_GT(heroAttack, 0);
    ASSERT_GT(before, heroAttack) << "the blow must not kill, so its reaction plays";

    Tap();
    std::string blow;
    int records = 0;
    std::string reaction;
    for (int i = 0; i < 60; ++i) {
        Step();
        std::string s = StateOf(Hero());
        if (blow.empty() && IsBlow(s)) blow = s;
        records = std::max(records, int(Kovalt::AttackManager::Instance()->CurrentAttacks().size()));
        std::string es = StateOf(enemy);
        if (reaction.empty() && es.rfind("KB_Hit", 0) == 0) reaction = es;
        if (reaction.empty() && es.rfind("High_Back", 0) == 0) reaction = es;
        if (getenv("TV_DEBUG")) {
            std::string who;
            for (auto* r : Kovalt::AttackManager::Instance()->CurrentAttacks()) {
                who += r->attacker() == Hero() ? "H" : "E";
                who += std::string(r->isRegistered ? "r" : "-") + (r->isFinished ? "f " : " ");
            }
            printf("%d hero=%s enemy=%s combo=%d hp=%d attacks=%s\n", i, s.c_str(), es.c_str(), Gameplay()->combo,
                   dd->health, who.c_str());
        }
    }
    ASSERT_FALSE(blow.empty()) << "the tap started an attack";
    EXPECT_EQ(blow.rfind("fists_attack_", 0), 0u) << blow;
    EXPECT_EQ(records, 1) << "one swing, one live record";
    EXPECT_EQ(dd->health, before - heroAttack) << "hit exactly once by the swing";
    EXPECT_EQ(Gameplay()->combo, 1);

    // Face to face the blow's direction stays as authored; the table picks the reaction.
    auto* asset = AttackAsset(blow);
    ASSERT_NE(asset, nullptr);
    // The reaction of each height and direction, as the animator controllers name them.
    using P = Kovalt::ReactionPosition;
    using D = Kovalt::ReactionDirection;
    const std::map<std::pair<P, D>, std::set<std::string>> expected = {
        {{P::High, D::Front}, {"KB_Hit_p_HighFront_Weak"}},  {{P::High, D::Back}, {"High_Back_1", "High_Back_2"}},
        {{P::High, D::Left}, {"KB_Hit_p_HighLeft_Weak"}},    {{P::High, D::Right}, {"KB_Hit_p_HighRight_Weak"}},
        {{P::High, D::Up}, {"KB_Hit_p_HighUpper_Weak"}},     {{P::High, D::Down}, {"High_Back_2"}},
        {{P::Mid, D::Front}, {"KB_Hit_p_MidFront_Weak"}},    {{P::Mid, D::Back}, {"KB_Hit_p_MidFront_Weak"}},
        {{P::Mid, D::Left}, {"KB_Hit_p_MidLeft_Weak"}},      {{P::Mid, D::Right}, {"KB_Hit_p_MidRight_Weak"}},
        {{P::Mid, D::Up}, {"KB_Hit_p_MidFront_Weak"}},       {{P::Mid, D::Down}, {"KB_Hit_p_MidFront_Weak"}},
        {{P::Low, D::Front}, {"KB_Hit_p_LowLeft_Weak"}},     {{P::Low, D::Back}, {"KB_Hit_p_LowRight_Weak"}},
        {{P::Low, D::Left}, {"KB_Hit_p_LowLeft_Weak"}},      {{P::Low, D::Right}, {"KB_Hit_p_LowRight_Weak"}},
        {{P::Low, D::Up}, {"KB_Hit_p_LowLeft_Weak"}},        {{P::Low, D::Down}, {"KB_Hit_p_LowLeft_Weak"}},
    };
    EXPECT_EQ(expected.at({asset->pos, asset->dir}).count(reaction), 1u) << reaction;
}

TEST_F(Duel, ATapInTheComboWindowChainsAFollowUp) {
    Begin("brawler", 0.95f);
    enemy->damageDetector()->health = 100000;
    Tap();
    std::string first, follow;
    for (int i = 0; i < 90 && follow.empty(); ++i) {
        Step();
        std::string s = StateOf(Hero());
        if (first.empty() && IsBlow(s)) first = s;
        if (!first.empty() && s != first && s.find("_combo_") != std::string::npos) follow = s;
        // Tap again once the first blow is half-way through (inside its window).
        auto info = Hero()->gameObject()->GetComponent<eng::Animator>()->GetCurrentStateInfo();
        if (!first.empty() && follow.empty() && info.normalizedTime > 0.5f && info.normalizedTime < 0.6f &&
            StateOf(Hero()) == first)
            Tap();
    }
    ASSERT_FALSE(first.empty());
    EXPECT_FALSE(follow.empty()) << "the second tap chained a combo blow after " << first;
}

TEST_F(Duel, AnEnemyAtDashDistanceGetsTheDashAttack) {
    Begin("brawler", 2.4f);
    enemy->damageDetector()->health = 100000;
    enemy->transform().SetPosition({0, enemy->transform().position().y, 2.4f});  // it walked in while settling
    const float startGap = glm::distance(Hero()->transform().position(), enemy->transform().position());
    Tap();
    bool dashed = false, struck = false;
    for (int i = 0; i < 90; ++i) {
        Step();
        std::string s = StateOf(Hero());
        dashed |= s == "DashAttack";
        struck |= s == "DashStrike";
    }
    EXPECT_TRUE(dashed);
    EXPECT_TRUE(struck) << "the run ends in the strike";
    EXPECT_LT(glm::distance(Hero()->transform().position(), enemy->transform().position()), startGap);
}

namespace {
// An enemy swings at the hero, who flicks as the swing starts.
// Returns the health the hero lost through the dodge.
struct DodgeDuel : Duel {
    std::vector<std::pair<Kovalt::StateMachine::AttackState*, bool>> saved;
    void TearDown() override {
        for (auto& [a, v] : saved) a->canDodge = v;  // the assets are shared: put them back
    }
    int Round(bool dodgeable, bool& dodging) {
        // A swordsman: the blade sweeps through where the hero stands, dodging or not.
        Begin("swordsman", 1.3f, /*passive=*/false);
        Character* hero = Hero();
        hero->damageDetector()->health = hero->damageDetector()->maxHealth = 100000;
        for (const char* id :
             {"sword_attack_1", "sword_attack_2", "sword_attack_3", "sword_combo_1", "sword_combo_2", "sword_combo_3"}) {
            auto* a = AttackAsset(id);
            saved.push_back({a, a->canDodge});
            a->canDodge = dodgeable;
        }
        bool flicked = false;
        int hpAtFlick = 0;
        for (int i = 0; i < 300 && !flicked; ++i) {
            Step();
            if (IsBlow(StateOf(enemy))) {
                hpAtFlick = hero->damageDetector()->health;
                Flick();
                flicked = true;
            }
        }
        EXPECT_TRUE(flicked) << "the enemy swung";
        dodging = false;
        for (int i = 0; i < 25; ++i) {
            dodging |= StateOf(hero) == "Dodge";
            Step();
            if (getenv("TV_DEBUG")) {
                std::string who;
                for (auto* r : Kovalt::AttackManager::Instance()->CurrentAttacks()) {
                    who += r->attacker() == Hero() ? "H" : "E";
                    who += std::string(r->isRegistered ? "r" : "-") + (r->isFinished ? "f" : "") +
                           (r->canDodge ? "d " : " ");
                }
                printf("%d hero=%s enemy=%s hp=%d dist=%.2f attacks=%s\n", i, StateOf(hero).c_str(),
                       StateOf(enemy).c_str(), hero->damageDetector()->health,
                       glm::distance(hero->transform().position(), enemy->transform().position()), who.c_str());
            }
        }
        return hpAtFlick - hero->damageDetector()->health;
    }
};
}  // namespace

TEST_F(DodgeDuel, AFlickDodgesADodgeableSwing) {
    bool dodging = false;
    EXPECT_EQ(Round(true, dodging), 0) << "the swing passed through the dodge";
    EXPECT_TRUE(dodging) << "the flick started a dodge";
}

TEST_F(DodgeDuel, TheSameSwingWithoutCanDodgeLands) {
    bool dodging = false;
    EXPECT_GT(Round(false, dodging), 0) << "an undodgeable swing lands";
    EXPECT_TRUE(dodging);
}

TEST_F(Duel, AKilledEnemyPaysBecomesARagdollAndLeavesTheStage) {
    Begin("brawler", 0.95f);
    enemy->damageDetector()->health = 1;
    const size_t enemies = Enemies().size();
    Tap();
    for (int i = 0; i < 60 && !enemy->IsDied; ++i) Step();
    ASSERT_TRUE(enemy->IsDied);
    EXPECT_EQ(Gameplay()->totalCoin(), 11) << "combo 1, coin level 0: R(1 x 11 x 1)";
    EXPECT_EQ(Enemies().size(), enemies - 1);
    for (auto* rec : Kovalt::AttackManager::Instance()->CurrentAttacks()) EXPECT_NE(rec->attacker(), enemy);
    for (eng::Collider* c : enemy->damageDetector()->RagdollParts()) {
        EXPECT_EQ(c->gameObject()->layer(), Kovalt::GameLayers::kDeath);
        EXPECT_FALSE(c->isTrigger);
    }
    // The body falls as one and comes to rest on the floor.
    Run(3);
    auto* hips = enemy->gameObject()->transform().FindDeep("Hips");
    auto* head = enemy->gameObject()->transform().FindDeep("Head");
    ASSERT_TRUE(hips && head);
    EXPECT_GT(hips->position().y, -0.2f) << "not through the floor";
    EXPECT_LT(hips->position().y, 0.6f) << "lying down";
    EXPECT_LT(glm::distance(hips->position(), head->position()), 1.2f) << "the joints hold the body together";
}

TEST_F(FightFixture, FourMeleeEnemiesGetSlotsAndOnlyThePermittedAttack) {
    arena.heroPosition = Vec3(0);
    arena.enemies = {{"brawler", {0, 0, 3}}, {"brawler", {3, 0, 0}}, {"brawler", {-3, 0, 0}}, {"brawler", {0, 0, -3}}};
    Start();
    Hero()->damageDetector()->health = Hero()->damageDetector()->maxHealth = 1000000;
    auto enemies = Enemies();
    ASSERT_EQ(enemies.size(), 4u);
    std::vector<bool> swung(4, false);
    for (int i = 0; i < 240; ++i) {
        Step();
        for (size_t k = 0; k < 4; ++k) swung[k] = swung[k] || IsBlow(StateOf(enemies[k]));
    }
    auto brain = [&](size_t k) { return dynamic_cast<Kovalt::Controller::EnemyController*>(enemies[k]->GetController()); };
    EXPECT_TRUE(brain(0)->canAttack);
    EXPECT_TRUE(brain(1)->canAttack);
    EXPECT_FALSE(brain(2)->canAttack);
    EXPECT_FALSE(brain(3)->canAttack);
    EXPECT_TRUE(swung[0] || swung[1]) << "the permitted close in and swing";
    EXPECT_FALSE(swung[2]);
    EXPECT_FALSE(swung[3]);
    // The waiting ones stand near their ring slots, not on the hero.
    for (size_t k : {size_t(2), size_t(3)})
        EXPECT_GT(glm::distance(enemies[k]->transform().position(), Hero()->transform().position()), 0.9f);
}

TEST_F(FightFixture, AHeroFallingOutOfTheWorldDiesAndARevivedHeroComesBackWithAQuarter) {
    arena.heroPosition = Vec3(0);
    Start();
    Character* hero = Hero();
    DamageDetector* dd = hero->damageDetector();
    const int health = dd->health;
    hero->transform().SetPosition({0, -11, 0});
    int steps = 0;
    while (!hero->IsDied && steps < 10) {
        Step();
        ++steps;
    }
    ASSERT_TRUE(hero->IsDied);
    EXPECT_LE(steps, 3) << "dies at the next physics step";
    EXPECT_TRUE(Gameplay()->isEnded);
    for (eng::Collider* c : dd->RagdollParts()) {
        if (eng::Rigidbody* rb = c->attachedRigidbody()) {
            EXPECT_LT(glm::length(rb->velocity()), 5.0f) << "no push";
        }
    }
    hero->OnRevive();
    Step();
    EXPECT_FALSE(hero->IsDied);
    EXPECT_EQ(dd->health, health) << "a fall keeps the health it had";

    // Killed outright: back with a quarter of the maximum, rounded half to
    // even: a quarter of 202 is 50.5, which comes back as 50.
    dd->maxHealth = 202;
    dd->health = 0;
    hero->OnDeath(Vec3(0));
    hero->OnRevive();
    EXPECT_EQ(dd->health, 50);
    EXPECT_EQ(Kovalt::Manager::CharacterManager::Instance()->player(), hero);
    for (eng::Collider* c : dd->RagdollParts()) {
        EXPECT_TRUE(c->isTrigger);
        EXPECT_EQ(c->gameObject()->layer(), Kovalt::GameLayers::kPlayer);
    }
}

TEST_F(Duel, SteadySwingsReuseTheirRecordsEffectsAndSoundPlayers) {
    Begin("swordsman", 0.95f);
    enemy->damageDetector()->health = 1000000;
    // Warm up: a few blows, each played to its end. (A blow cut short by a
    // combo or a reaction leaves its record live until the fighter dodges,
    // dashes or dies, so only whole swings return theirs to the pool.)
    for (int i = 0; i < 6; ++i) {
        Tap();
        Run(1.0f);
    }
    const size_t records = CountComponents<Kovalt::AttackInfo>();
    const size_t effects = CountComponents<Kovalt::Effect>();
    const size_t sounds = CountComponents<Kovalt::SoundInfo>();
    const size_t objects = world.ObjectCount();
    ASSERT_GT(records, 0u);
    for (int i = 0; i < 12; ++i) {
        Tap();
        Run(1.0f);
    }
    EXPECT_EQ(CountComponents<Kovalt::AttackInfo>(), records);
    EXPECT_EQ(CountComponents<Kovalt::Effect>(), effects);
    EXPECT_EQ(CountComponents<Kovalt::SoundInfo>(), sounds);
    EXPECT_EQ(world.ObjectCount(), objects);
}

// The pooled sound players are built with the effect manager, so a fight
// busier than any before it finds them ready instead of adding more.
TEST_F(Duel, TheSoundPlayersAreBuiltBeforeTheFirstBlow) {
    Begin("swordsman", 0.95f);
    // The manager's 48 and the enemy's share of a crowd's (2 per enemy).
    const size_t built = CountComponents<Kovalt::SoundInfo>();
    EXPECT_EQ(built, 50u);
    enemy->damageDetector()->health = 1000000;
    for (int i = 0; i < 6; ++i) {
        Tap();
        Run(1.0f);
    }
    EXPECT_EQ(CountComponents<Kovalt::SoundInfo>(), built);
}

// A spear's blow lands on an enemy close in as well as at arm's length: its
// hit volume runs along the front of the shaft, not only the tip (a blow
// close in used to pass through the enemy).
struct SpearDuel : Duel, ::testing::WithParamInterface<float> {};

TEST_P(SpearDuel, TheBlowLandsCloseInAndAtLength) {
    const float distance = GetParam();
    arena.heroId = 2;  // Sable, a spear
    Begin("brawler", distance);
    DamageDetector* dd = enemy->damageDetector();
    const int before = dd->health;
    Tap();
    Step(60);
    EXPECT_LT(dd->health, before) << "the spear's swing hit the enemy " << distance << " away";
}

INSTANTIATE_TEST_SUITE_P(Distances, SpearDuel, ::testing::Values(0.85f, 1.3f));
