// Combat: attack records and their pool, hit detection, the defender's
// frame, damage through the shield, deaths, ragdoll, revive and the flash.
#include <gtest/gtest.h>

#include "game/Controller/MapManager.h"
#include "game/Controller/MapModule.h"
#include "FighterFixture.h"
#include "engine/physics/Rigidbody.h"
#include "game/Utility/ObjectPool.h"
#include "game/Core/GameLayers.h"

using namespace testgame;
using Kovalt::Utility::ObjectPool;

namespace {

// Puts the hero at the origin and three enemies 1.5 units away: e1 ahead on +z, e2 on +x, e3 on
// -x. With attack 10 and health 100 throughout, one plain hit reads as 90 and a refused one as
// 100. Only e1 is turned toward the hero here, so tests that depend on facing use e1.
struct CombatTest : FighterFixture {
    Fighter hero, e1, e2, e3;
    void SetUp() override {
        FighterFixture::SetUp();
        hero = MakeFighter("hero", {0, 0.05f, 0}, true);
        e1 = MakeFighter("e1", {0, 0.05f, 1.5f}, false);
        e2 = MakeFighter("e2", {1.5f, 0.05f, 0}, false);
        e3 = MakeFighter("e3", {-1.5f, 0.05f, 0}, false);
        for (Fighter* f : {&hero, &e1, &e2, &e3}) {
            // Disabled animators leave the tests to call the hit checks and state callbacks
            // themselves. A test that wants the animator involved switches it back on for that
            // fighter.
            f->anim->SetEnabled(false);
            f->dd->attack = 10;
            f->dd->health = f->dd->maxHealth = 100;
        }
        // Enemies face the hero.
        e1.go->transform().SetRotation(eng::math::LookRotation({0, 0, -1}));
    }
};

// Takes a record, dirties it, returns it and takes it again for another character. Pointer
// equality shows the reuse, and the unchanged object count shows that nothing was cloned the
// second time.
TEST_F(CombatTest, FirstSwingClonesAndTheNextReusesTheRecord) {
    AttackInfo* a = am->GetAttackInfoObject();
    ASSERT_TRUE(a);
    // Counted after the first record exists, so its own creation does not disturb the comparison
    // further down.
    const size_t objects = world.ObjectCount();
    auto punch = Punch(2);
    a->ResetInfo(punch.get(), hero.body);
    a->Register(punch.get());
    // Leaves behind what a used swing would: a hit count and a registered target. If either
    // survived the reuse, the next attacker's swing would start partly spent or pass over e1.
    a->currentHit = 2;
    a->registeredTargers.push_back(e1.dd);
    am->TurnOffAttackInfo(a);
    am->TurnOffAttackInfo(a);  // twice: stored once
    EXPECT_EQ(ObjectPool::Count<AttackInfo>(), 1u);
    EXPECT_FALSE(a->gameObject()->activeSelf());
    AttackInfo* b = am->GetAttackInfoObject();  // another character's swing
    EXPECT_EQ(b, a);
    EXPECT_TRUE(b->gameObject()->activeSelf());
    EXPECT_EQ(world.ObjectCount(), objects);
    b->ResetInfo(punch.get(), e1.body);
    EXPECT_TRUE(b->registeredTargers.empty());
    b->Register(punch.get());
    EXPECT_EQ(b->currentHit, 0);
    EXPECT_EQ(am->GetAttackInfoObject() == b, false);  // the pool is empty again: a new one
}

// The hero's records are interleaved with those of e1 and e2 (x, h1, y, h2), so the removal has to
// cope with a match in the middle and one at the end while keeping x before y.
TEST_F(CombatTest, TurnOffAllEndsOnlyThatCharactersRecordsInOrder) {
    auto punch = Punch(1);
    AttackInfo* x = Arm(e1, *punch);
    AttackInfo* h1 = Arm(hero, *punch);
    AttackInfo* y = Arm(e2, *punch);
    AttackInfo* h2 = Arm(hero, *punch);
    am->TurnOffAll(hero.body);
    ASSERT_EQ(am->CurrentAttacks().size(), 2u);
    EXPECT_EQ(am->CurrentAttacks()[0], x);
    EXPECT_EQ(am->CurrentAttacks()[1], y);
    EXPECT_FALSE(h1->gameObject()->activeSelf());
    EXPECT_FALSE(h2->gameObject()->activeSelf());
    EXPECT_FALSE(h1->isFinished);  // TurnOffAll does not finish
    am->TurnOffAll(e3.body);       // none under way: nothing changes
    EXPECT_EQ(am->CurrentAttacks().size(), 2u);
}

// With a limit of 2, e1 takes the first hit and its two repeats are refused because it is already
// registered. Those refusals must not use up the limit, or e2 could not take the second hit. e3 is
// in contact too, but finds the swing spent.
TEST_F(CombatTest, ASwingHitsEachDefenderOnceUpToItsLimit) {
    auto punch = Punch(2);
    Arm(hero, *punch);
    for (Fighter* f : {&e1, &e2, &e3}) Touch(*f, hero.hand);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(e1.dd->CheckOpponentAttack(false, false), i == 0);
    EXPECT_TRUE(e2.dd->CheckOpponentAttack(false, false));
    EXPECT_FALSE(e3.dd->CheckOpponentAttack(false, false));  // maxHit 2 used up
    EXPECT_EQ(e1.dd->health, 90);
    EXPECT_EQ(e2.dd->health, 90);
    EXPECT_EQ(e3.dd->health, 100);
}

// Adds one swing per reason for refusal, with e1 already touching the hero's hand and e2's hand,
// so a missing contact does not explain the results except for the kick. The refused records stay
// in the list, and the last check shows that the first one lands once it is registered and its
// attacker lives.
TEST_F(CombatTest, UnarmedOwnTeamDeadOrLimblessSwingsNeverLand) {
    auto punch = Punch(5);
    Touch(e1, hero.hand);
    Touch(e1, e2.hand);
    AttackInfo* rec = am->GetAttackInfoObject();  // taken, not armed
    rec->ResetInfo(punch.get(), hero.body);
    // Pushed into the list by hand, because the record has to be listed while still unregistered.
    am->CurrentAttacksMutable().push_back(rec);
    EXPECT_FALSE(e1.dd->CheckOpponentAttack(false, false));
    Arm(e2, *punch);  // same team
    EXPECT_FALSE(e1.dd->CheckOpponentAttack(false, false));
    auto kick = Punch(5);
    kick->attackParts = {AttackPartEnum::None, AttackPartEnum::LeftFoot};  // limbs not in contact / absent
    Arm(hero, *kick);
    EXPECT_FALSE(e1.dd->CheckOpponentAttack(false, false));
    auto soft = Punch(5);
    soft->mustCollide = false;
    Arm(hero, *soft);
    EXPECT_FALSE(e1.dd->CheckOpponentAttack(false, false));
    rec->Register(punch.get());
    // Setting the flag alone, without going through OnDeath, lets the next lines undo it with no
    // revive and no change to the limbs or their contacts.
    hero.body->IsDied = true;  // a dead attacker
    EXPECT_FALSE(e1.dd->CheckOpponentAttack(false, false));
    hero.body->IsDied = false;
    EXPECT_TRUE(e1.dd->CheckOpponentAttack(false, false));
}

// Both swings are in contact at the same moment, but one check delivers one hit. List order
// decides which: the first call spends the hand swing's limit of 1, and the second call then gets
// to the foot swing.
TEST_F(CombatTest, TheEarlierSwingWinsAndTheOtherLandsLater) {
    auto a = Punch(1), b = Punch(1);
    b->attackParts = {AttackPartEnum::RightFoot};
    AttackInfo* first = Arm(hero, *a);
    AttackInfo* second = Arm(hero, *b);
    Touch(e1, hero.hand);
    Touch(e1, hero.foot);
    EXPECT_TRUE(e1.dd->CheckOpponentAttack(false, false));
    EXPECT_EQ(first->currentHit, 1);
    EXPECT_EQ(second->currentHit, 0);
    EXPECT_TRUE(e1.dd->CheckOpponentAttack(false, false));
    EXPECT_EQ(second->currentHit, 1);
}

// Contacts are kept without duplicates. Touching the same hand twice stores one collider, so a
// single exit is enough to clear the entry; a counter of enters would still hold one here.
TEST_F(CombatTest, ContactsNeedTheBodyPartsTagAndAForeignLimb) {
    eng::GameObject* stick = world.CreateObject("stick");
    stick->AddComponent<eng::SphereCollider>();
    e1.handVolume->OnTriggerEnter(stick->GetComponent<eng::Collider>());
    e1.handVolume->OnTriggerEnter(e1.foot->GetComponent<eng::Collider>());  // its own body
    EXPECT_TRUE(e1.dd->CollidingParts().empty());
    Touch(e1, hero.hand);
    Touch(e1, hero.hand);
    ASSERT_EQ(e1.dd->CollidingParts().size(), 1u);
    EXPECT_EQ(e1.dd->CollidingParts().begin()->second.size(), 1u);
    e1.handVolume->OnTriggerExit(hero.hand->GetComponent<eng::Collider>());
    EXPECT_TRUE(e1.dd->CollidingParts().empty());
}

// Needs no fixture, since the conversion works on plain vectors. Face to face the direction stays
// as authored, from behind both axes flip, and from the side they swap: a Front blow by an
// attacker facing along the defender's right arrives on its Left. Up and Down pass through
// whatever the facing.
TEST(DefenderFrameTest, ReactionDirectionTurnsIntoTheDefendersFrame) {
    using D = ReactionDirection;
    const eng::Vec3 F(0, 0, 1);  // the attacker faces +z
    struct Case {
        eng::Vec3 defenderForward;
        D in, out;
    } cases[] = {
        {{0, 0, -1}, D::Front, D::Front}, {{0, 0, -1}, D::Left, D::Left},   // face to face
        {{0, 0, 1}, D::Front, D::Back},   {{0, 0, 1}, D::Back, D::Front},   // from behind
        {{0, 0, 1}, D::Left, D::Right},   {{0, 0, 1}, D::Right, D::Left},
        {{-1, 0, 0}, D::Front, D::Left},  {{-1, 0, 0}, D::Back, D::Right},  // along the defender's right
        {{-1, 0, 0}, D::Left, D::Front},  {{-1, 0, 0}, D::Right, D::Back},
        {{1, 0, 0}, D::Front, D::Right},  {{1, 0, 0}, D::Back, D::Left},    // along its left
        {{1, 0, 0}, D::Left, D::Back},    {{1, 0, 0}, D::Right, D::Front},
        {{0, 0, 1}, D::Up, D::Up},        {{1, 0, 0}, D::Down, D::Down},
    };
    for (const auto& c : cases) {
        // Up cross forward gives the right-hand side in this coordinate system: forward (0, 0, 1)
        // yields (1, 0, 0), and forward (-1, 0, 0) yields (0, 0, 1), which is the attacker's own
        // facing in the "along the defender's right" rows.
        const eng::Vec3 right = glm::cross(eng::Vec3(0, 1, 0), c.defenderForward);
        EXPECT_EQ(DamageDetector::ToDefenderFrame(c.in, F, c.defenderForward, right), c.out)
            << int(c.in) << " from " << c.defenderForward.x << "," << c.defenderForward.z;
    }
}

TEST_F(CombatTest, ABlowFromBehindPlaysTheBackReactionAndPushesForward) {
    auto ctrl = MakeController(nlohmann::json::array());
    e1.go->transform().SetRotation(eng::math::LookRotation({0, 0, 1}));  // facing away from the hero
    e1.anim->SetEnabled(true);
    auto front = Punch(1, ReactionDirection::Front);
    Touch(e1, hero.hand);
    Arm(hero, *front);
    // A hit of 10 leaves 40, so this first blow produces a reaction and not a death.
    e1.dd->health = 50;
    ASSERT_TRUE(e1.dd->CheckOpponentAttack(false, false));
    Step();
    const int32_t next = e1.anim->GetNextStateInfo().shortNameHash;
    // Either name is accepted because a high blow from the back picks between two variants at
    // random, as the reaction table test shows.
    EXPECT_TRUE(next == eng::StringToHash("High_Back_1") || next == eng::StringToHash("High_Back_2"));
    // The killing blow pushes it along its own forward and up.
    auto* rb = e1.hand->AddComponent<eng::Rigidbody>();
    am->TurnOffAll(hero.body);
    // The first record had a limit of 1 and is used up, so the killing blow needs a freshly armed
    // one.
    Arm(hero, *front);
    e1.dd->health = 1;
    ASSERT_TRUE(e1.dd->CheckOpponentAttack(false, false));
    ASSERT_TRUE(e1.body->IsDied);
    eng::Physics::SyncTransforms();
    Step(0.02f);
    const eng::Vec3 v = rb->velocity();
    EXPECT_NEAR(glm::length(v), 100.0f, 1.0f);
    EXPECT_GT(v.z, 0);
    EXPECT_GT(v.y, 0);
}

// The mapping is not one to one: Low Back and Low Right share index 7, and Low Front and Low Up
// share 6. High Back is left out of the table because its result varies between 0 and 1.
TEST_F(CombatTest, ReactionTable) {
    using P = ReactionPosition;
    using D = ReactionDirection;
    struct Case {
        P p;
        D d;
        int index;
    } cases[] = {{P::High, D::Front, 3}, {P::High, D::Left, 2}, {P::High, D::Right, 4}, {P::High, D::Up, 5},
                 {P::High, D::Down, 0},  {P::Mid, D::Left, 9},   {P::Mid, D::Right, 10}, {P::Mid, D::Back, 8},
                 {P::Low, D::Back, 7},   {P::Low, D::Right, 7},  {P::Low, D::Front, 6},  {P::Low, D::Up, 6}};
    for (const auto& c : cases) EXPECT_EQ(CharacterAnimator::ReactionIndex(c.p, c.d), c.index);
    bool saw0 = false, saw1 = false;
    // With even odds, 50 draws would miss one of the two variants with a probability of about 2 to
    // the power of -49, so the check is random but practically stable.
    for (int i = 0; i < 50; ++i) {
        int k = CharacterAnimator::ReactionIndex(P::High, D::Back);
        ASSERT_TRUE(k == 0 || k == 1);
        (k == 0 ? saw0 : saw1) = true;
    }
    EXPECT_TRUE(saw0 && saw1);
}

// A combo of 4 is set beforehand so that the zero afterwards can only come from the hit. The hero
// still loses the usual 10 health.
TEST_F(CombatTest, HeroHitBreaksTheComboAndPlaysNoReaction) {
    gm->combo = 4;
    gm->timeCombo = 1;
    hero.anim->SetEnabled(true);
    auto punch = Punch(1);
    Arm(e1, *punch);
    hero.handVolume->OnTriggerEnter(e1.hand->GetComponent<eng::Collider>());
    ASSERT_TRUE(hero.dd->CheckOpponentAttack(false, false));
    EXPECT_EQ(gm->combo, 0);
    EXPECT_FLOAT_EQ(gm->timeUpdateCombo, 0.5f);
    EXPECT_EQ(hero.dd->health, 90);
}

// Calls the state callbacks directly, with one shared action in both states, so the different
// outcomes come from whose animator is passed in. The dodgeable swing is still armed when the
// heavy one joins it, and the hero's drop from 100 to 90 is the heavy hit alone.
TEST_F(CombatTest, IgnorePlayerPassesOverDodgeableSwingsOnly) {
    auto dodgeable = Punch(3), heavy = Punch(3);
    heavy->canDodge = false;
    auto check = std::make_shared<CheckDamageState>();
    check->ignorePlayer = true;
    CharacterState hs, es;
    hs.ExecuteActions = {check};
    es.ExecuteActions = {check};
    hero.handVolume->OnTriggerEnter(e1.hand->GetComponent<eng::Collider>());
    Touch(e2, hero.hand);
    Arm(e1, *dodgeable);
    hs.OnStateEnter(*hero.anim, InfoAt("Dodge", 0));
    hs.OnStateUpdate(*hero.anim, InfoAt("Dodge", 0.1f));
    EXPECT_EQ(hero.dd->health, 100);
    Arm(e1, *heavy);
    hs.OnStateUpdate(*hero.anim, InfoAt("Dodge", 0.2f));
    EXPECT_EQ(hero.dd->health, 90);
    // An enemy with the same action is hit by a dodgeable swing.
    Arm(hero, *dodgeable);
    es.OnStateEnter(*e2.anim, InfoAt("Dodge", 0));
    es.OnStateUpdate(*e2.anim, InfoAt("Dodge", 0.1f));
    EXPECT_EQ(e2.dd->health, 90);
}

// The shield absorbs a whole hit even when it is smaller than the damage: 32 against 10 empties
// it, and the remaining 22 do not reach health. The effect object goes dark with it.
TEST_F(CombatTest, BuffedHeroDamageAndTheShield) {
    hero.dd->attack = 26;
    gm->itemProperties().SetAttack();
    e1.dd->shield = 10;
    eng::GameObject* aura = world.CreateObject("shield", &e1.go->transform());
    e1.dd->shieldEffect = aura;
    auto punch = Punch(5);
    Touch(e1, hero.hand);
    Arm(hero, *punch);
    ASSERT_TRUE(e1.dd->CheckOpponentAttack(false, false));
    EXPECT_EQ(e1.dd->shield, 0);    // 32 into a shield of 10: the rest is lost
    EXPECT_EQ(e1.dd->health, 100);
    EXPECT_FALSE(aura->activeSelf());
    // The old record still has hits left from its limit of 5, but e1 is registered in it, so a
    // second hit on e1 takes a new swing.
    am->TurnOffAll(hero.body);
    Arm(hero, *punch);
    ASSERT_TRUE(e1.dd->CheckOpponentAttack(false, false));
    EXPECT_EQ(e1.dd->health, 68);   // R(26 * 1.25) = R(32.5) = 32
}

// An odd maximum exposes the arithmetic: the full shield is the integer half, 100, while the
// health pick-up adds the exact half, 100.5, and then rounds a tie to the even number.
TEST_F(CombatTest, HealthBarAmounts) {
    auto* bar = e1.go->AddComponent<RecordingBar>();
    e1.dd->SetHealthBar(bar);
    e1.dd->maxHealth = 201;
    e1.dd->health = 201;
    e1.dd->shield = 50;
    e1.dd->RefreshHealthBar();
    EXPECT_FLOAT_EQ(bar->shieldAmount, 0.5f);  // 50 / (201 / 2 = 100)
    EXPECT_FLOAT_EQ(bar->amount, 1.0f);
    e1.dd->shield = 0;
    e1.dd->OnPickUpShield();
    EXPECT_EQ(e1.dd->shield, 100);
    // No explicit refresh comes before this, so the pick-up has to update the bar itself.
    EXPECT_FLOAT_EQ(bar->shieldAmount, 1.0f);
    e1.dd->health = 50;
    e1.dd->OnPickUpHealth();
    EXPECT_EQ(e1.dd->health, 150);  // R(100.5 + 50) = R(150.5) = 150
}

// Follows one melee kill through its consequences: coins, the section's count of remaining
// characters, the enemy list and the ragdoll. The map and the enemy registration are built first
// because each of those results is read from them.
TEST_F(CombatTest, MeleeKillAddsCoinsAndThrowsTheRagdoll) {
    // A limb with a rigid body of its own, to see the push.
    eng::GameObject* arm = world.CreateObject("Arm", &e1.go->transform());
    arm->transform().SetLocalPosition({0, 1.2f, 0});
    arm->AddComponent<eng::BoxCollider>()->size = {0.2f, 0.6f, 0.2f};
    auto* rb = arm->AddComponent<eng::Rigidbody>();
    rb->SetKinematic(true);
    Fighter victim = e1;
    int removed = 0;
    // The victim stands in the first of two sections.
    auto* map = world.CreateObject("MapManager")->AddComponent<Kovalt::Controller::MapManager>();
    for (int i = 0; i < 2; ++i)
        map->modules.emplace_back(world.CreateObject("Section", &map->transform())->AddComponent<Kovalt::Controller::MapModule>());
    // One remaining character makes this death the section's last, and the connection starts
    // inactive so that its opening can be seen.
    map->modules[0]->remainCharacters = 1;
    eng::GameObject* way = world.CreateObject("Connection", &map->modules[0]->transform());
    way->SetActive(false);
    map->modules[0]->connection = eng::Ref<eng::GameObject>(way);
    gm->mapManager = eng::Ref<Kovalt::Controller::MapManager>(map);
    cm->AddEnemy(victim.body);
    // Re-collect: the arm was added after the body woke.
    victim.dd->TurnOffRagdoll();
    e1.dd->health = 10;
    Touch(e1, hero.hand);
    auto down = Punch(1, ReactionDirection::Down);
    Arm(hero, *down);
    ASSERT_TRUE(e1.dd->CheckOpponentAttack(false, false));
    EXPECT_TRUE(e1.body->IsDied);
    EXPECT_EQ(gm->totalCoin(), 11);  // the killing hit counted in the combo first
    EXPECT_EQ(map->modules[0]->remainCharacters, 0);
    EXPECT_TRUE(way->activeSelf()) << "the last death of the section opens its way out";
    EXPECT_TRUE(cm->enemies().empty());
    (void)removed;
    // Dead limbs turn from triggers into solid colliders on the death layer. The animator has to
    // be off as well, or it would keep writing the pose over the physics.
    for (eng::Collider* c : e1.dd->RagdollParts()) {
        EXPECT_FALSE(c->isTrigger);
        EXPECT_EQ(c->gameObject()->layer(), Kovalt::GameLayers::kDeath);
    }
    EXPECT_FALSE(e1.anim->enabled());
}

// Down differs from the blow from behind: the push has no upward part and goes against the
// defender's facing. e1 looks along -z, so backward is +z.
TEST_F(CombatTest, DownPushesStraightBackAtForceDeath) {
    auto* rb = e1.hand->AddComponent<eng::Rigidbody>();  // e1 faces -z, toward the hero
    auto down = Punch(1, ReactionDirection::Down);
    Touch(e1, hero.hand);
    Arm(hero, *down);
    e1.dd->health = 1;
    ASSERT_TRUE(e1.dd->CheckOpponentAttack(false, false));
    Step(0.02f);
    const eng::Vec3 v = rb->velocity();
    EXPECT_NEAR(v.z, 100.0f, 1.0f);  // backward for the defender
    EXPECT_NEAR(v.y, 0.0f, 1.0f);
    EXPECT_NEAR(v.x, 0.0f, 1e-3f);
}

// Damage through TakeDamage and falls only queues the death, unlike a melee hit, which kills
// inside the check. The assertions before and after each Step pin that delay down.
TEST_F(CombatTest, ProjectileAndFallDeathsWaitForThePhysicsStep) {
    cm->AddEnemy(e2.body);
    e2.dd->health = 5;
    e2.dd->TakeDamage(e2.go->transform().position(), {1, 0, 0}, 20);
    EXPECT_FALSE(e2.body->IsDied);
    EXPECT_EQ(gm->totalCoin(), 0);
    Step();
    EXPECT_TRUE(e2.body->IsDied);
    EXPECT_EQ(gm->totalCoin(), 0);  // no coins for a projectile kill
    // Falls: several requests, one death, zero push, health kept.
    hero.dd->health = 70;
    for (int i = 0; i < 3; ++i) hero.dd->TakeDamageMyself();
    EXPECT_FALSE(hero.body->IsDied);
    Step();
    EXPECT_TRUE(hero.body->IsDied);
    EXPECT_TRUE(hero.dd->deathEvents.empty());
    hero.body->OnRevive();
    // Reviving leaves the 70 alone; a quarter of the maximum would have been 25.
    EXPECT_EQ(hero.dd->health, 70);
}

// The two maxima tell the rounding rules apart. 62.5 becomes 62 and 67.5 becomes 68, which is
// rounding ties to even: truncation would give 67 for the second, and rounding halves up would
// give 63 for the first.
TEST_F(CombatTest, ReviveRestoresAQuarterAndTheBodyPartsAcceptHitsAgain) {
    struct Case {
        int maxHealth, revived;
    } cases[] = {{250, 62}, {270, 68}};
    for (const auto& c : cases) {
        hero.dd->maxHealth = c.maxHealth;
        hero.dd->health = 0;
        hero.body->OnDeath(eng::Vec3(0));
        EXPECT_EQ(hero.hand->layer(), Kovalt::GameLayers::kDeath);
        hero.body->OnRevive();
        EXPECT_EQ(hero.dd->health, c.revived);
        EXPECT_EQ(hero.hand->layer(), Kovalt::GameLayers::kPlayer);
        EXPECT_TRUE(hero.hand->GetComponent<eng::Collider>()->isTrigger);
        // The tag matters as much as the layer and the trigger flag, since contacts are only
        // recorded for limbs that carry it.
        EXPECT_EQ(hero.hand->tag, "BodyParts");
    }
}

// The second hit at 0.05 s must not restart the timer. The flash is still on at 0.09 s and gone at
// 0.11 s, whereas a restart would have kept it lit until 0.15 s. Damage of 1 keeps e1 alive
// throughout.
TEST_F(CombatTest, HitFlashLastsATenthOfASecondFromTheFirstHit) {
    auto emission = [&] { return e1.mesh->material().GetColor("_EmissionColor").r; };
    EXPECT_FLOAT_EQ(emission(), 0.0f);
    e1.dd->TakeDamage(e1.go->transform().position(), {0, 0, 1}, 1);
    EXPECT_FLOAT_EQ(emission(), 0.8f);
    Step(0.05f);
    e1.dd->TakeDamage(e1.go->transform().position(), {0, 0, 1}, 1);
    Step(0.04f);
    EXPECT_FLOAT_EQ(emission(), 0.8f);
    Step(0.02f);  // 0.11 s after the first hit
    EXPECT_FLOAT_EQ(emission(), 0.0f);
}

}  // namespace
