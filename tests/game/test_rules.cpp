// Small rules of the fight and the economy that no other test would notice
// breaking: each is pinned by a case on both sides of its line.
#include <gtest/gtest.h>

#include "FighterFixture.h"
#include "engine/core/Hash.h"

using namespace testgame;

namespace {
// Puts a fighter or the player's data into one exact state, makes a single call and compares the
// numbers that come out. Most tests run a small table of cases on both sides of a limit, or with a
// flag set and unset. The fighter fixture supplies the world, the catalogue and the step function,
// and looped tests that build a fighter per case and step the world destroy it before the next
// one.
struct RulesTest : FighterFixture {};
}  // namespace

TEST_F(RulesTest, AHardHittingEnemyTakesTheHardHittingStats) {
    // Level 0 of the fixture catalogue: enemy_lv 0.
    struct Case {
        bool buff;
        int attack, health;
    };
    for (Case c : {Case{false, 10, 80}, Case{true, 20, 40}}) {
        SCOPED_TRACE(c.buff);
        Fighter e = MakeFighter("enemy", {3, 0.05f, 0}, false);
        // The flag is set before CheckHeroData, which works out the stats from it: attack doubles
        // from 10 to 20 and health halves from 80 to 40.
        e.enemy()->buffAttack = c.buff;
        e.dd->CheckHeroData();
        EXPECT_EQ(e.dd->attack, c.attack);
        EXPECT_EQ(e.dd->health, c.health);
        EXPECT_EQ(e.dd->maxHealth, c.health);
    }
}

TEST_F(RulesTest, SetIdMinusOneKeepsTheIdAndReloadsItsStats) {
    Fighter h = MakeFighter("hero", {0, 0.05f, 0}, true);
    h.body->SetIdAndUpdateData(1);  // hero 1: attack +10 %, health +5 %
    EXPECT_EQ(h.body->Id, 1);
    EXPECT_EQ(h.dd->attack, 27);
    EXPECT_EQ(h.dd->maxHealth, 210);
    // Raising the level alone is not what the test checks; the attack is read after the reload,
    // where 27 would mean that the old stats were kept.
    dm->userData.attackLv = 1;
    h.body->SetIdAndUpdateData(-1);
    EXPECT_EQ(h.body->Id, 1) << "-1 keeps the id";
    EXPECT_EQ(h.dd->attack, 41) << "and reloads the stats at the new level";
}

TEST_F(RulesTest, HealthPickUpHealsHalfTheMaximumUpToItAndAShieldIsReplacedNotAdded) {
    Fighter h = MakeFighter("hero", {0, 0.05f, 0}, true);
    h.dd->maxHealth = 200;
    struct Case {
        int before, after;
    };
    // Half of 200 is 100, so 30 becomes 130 and 100 just reaches the maximum, while 150 would come
    // to 250 and is held at 200.
    for (Case c : {Case{30, 130}, Case{100, 200}, Case{150, 200}, Case{199, 200}}) {
        h.dd->health = c.before;
        h.dd->OnPickUpHealth();
        EXPECT_EQ(h.dd->health, c.after) << c.before;
    }
    // Starting from 70 separates the two rules: adding would give 170, replacing gives 100.
    h.dd->shield = 70;
    h.dd->OnPickUpShield();
    EXPECT_EQ(h.dd->shield, 100) << "half the maximum";
    h.dd->OnPickUpShield();
    EXPECT_EQ(h.dd->shield, 100) << "a second shield replaces the first";
}

TEST_F(RulesTest, AnEnemyBelowMinusTenDies) {
    struct Case {
        float y;
        bool dies;
    };
    for (Case c : {Case{-9.9f, false}, Case{-10.2f, true}}) {
        SCOPED_TRACE(c.y);
        Fighter e = MakeFighter("enemy", {6, c.y, 6}, false);
        e.enemy()->OnCharacterUpdate();  // the brain's frame
        Step(0.02f, 3);                  // a queued death happens at the next physics step
        EXPECT_EQ(e.body->IsDied, c.dies);
        world.Destroy(e.go);
        Step();
    }
}

TEST_F(RulesTest, WithoutApplyReactionABlowPlaysNoReaction) {
    // The true case proves that the blow does play a reaction here; without it the false case
    // would pass even if nothing ever played.
    for (bool apply : {true, false}) {
        SCOPED_TRACE(apply);
        Fighter e = MakeFighter("enemy", {3, 0.05f, 0}, false);
        Step();
        auto* ca = e.go->GetComponent<CharacterAnimator>();
        ca->applyReaction = apply;
        ca->PlayReaction(Kovalt::ReactionPosition::Mid, Kovalt::ReactionDirection::Left);
        Step(0.02f, 20);
        const bool reacting = e.anim->GetCurrentStateInfo().IsName("KB_Hit_p_MidLeft_Weak");
        EXPECT_EQ(reacting, apply);
        world.Destroy(e.go);
        Step();
    }
}

TEST_F(RulesTest, TouchingAJumpUpPadStartsTheFlight) {
    for (const char* tag : {"Untagged", "JumpUp"}) {
        SCOPED_TRACE(tag);
        Fighter h = MakeFighter("hero", {0, 0.05f, 0}, true);
        for (int i = 0; i < 10; ++i) h.body->OnFixedUpdate(1, false);  // settle on the floor
        ASSERT_TRUE(h.body->IsGrounded());
        eng::GameObject* pad = world.CreateObject("pad");
        pad->tag = tag;
        // The contact is made by hand and passed straight to the callback, so the tag is the only
        // thing that differs between the two cases.
        eng::ControllerHit hit;
        hit.gameObject = pad;
        h.hero()->OnControllerColliderHit(hit);
        h.body->OnFixedUpdate(1, false);
        // A jump leaves at the jump speed; standing keeps the grounded pull of -5.
        EXPECT_FLOAT_EQ(h.body->verticalSpeed(), std::string(tag) == "JumpUp" ? 10.0f : -5.0f);
        world.Destroy(h.go);
        world.Destroy(pad);
        Step();
    }
}

TEST_F(RulesTest, AddCoinRefusesATotalBelowZeroByOneCoin) {
    dm->userData.coin = 500;
    // 500 - 501 is -1 and is refused, while the -500 below lands exactly on 0 and is allowed.
    dm->AddCoin(-501);
    EXPECT_EQ(dm->userData.coin, 500);
    // The 500 was written straight into memory, so a stored key could only come from AddCoin
    // saving.
    EXPECT_FALSE(eng::Prefs::Main().HasKey("USERDATA")) << "refused: nothing saved";
    dm->AddCoin(-500);
    EXPECT_EQ(dm->userData.coin, 0);
}
