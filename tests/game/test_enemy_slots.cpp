// The rings of slots around the hero and who may attack.
#include <gtest/gtest.h>

#include "game/Manager/AiConfig.h"

using namespace Kovalt::Manager;
using eng::Vec3;

namespace {
// Exercises how slots are laid out around the hero and handed to enemies. Each test builds the
// slot list with BuildSlots, wraps a vector of Grant records as claimants, runs AssignMelee or
// AssignRanged with a ground probe, and then reads what the callbacks wrote. The probe is a plain
// function, so a test decides by itself which places have ground.
struct Grant {
    Vec3 pos{-99};
    bool canAttack = false;
    bool granted = false;
};

std::vector<SlotClaimant> Claimants(std::vector<Grant>& grants, int heroTarget = -1) {
    std::vector<SlotClaimant> out;
    for (size_t i = 0; i < grants.size(); ++i) {
        // The callback keeps this raw pointer, so the vector of grants must outlive the claimants
        // and must not grow after this call.
        Grant* g = &grants[i];
        out.push_back({int(i) == heroTarget, [g](const Vec3& p, bool a) { *g = {p, a, true}; }});
    }
    return out;
}

const GroundProbe kGroundEverywhere = [](const Vec3&, uint32_t) { return true; };
const GroundProbe kNoGround = [](const Vec3&, uint32_t) { return false; };
const Vec3 kHero(10, 2, 5);
const eng::Quat kIdentity(1, 0, 0, 0);
}  // namespace

TEST(EnemySlots, DefaultRingsLayOut27SlotsFromTheXAxis) {
    AiConfig cfg;
    std::vector<Vec3> slots;
    BuildSlots(cfg, kHero, kIdentity, slots);
    ASSERT_EQ(slots.size(), 27u);
    // Ring 0 has radius 1 and three slots 120 degrees apart, so slot 2 lies at 2 * 120 = 240
    // degrees and slot 3 already opens ring 1 at radius 2.
    EXPECT_NEAR(glm::distance(slots[0], kHero + Vec3(1, 0, 0)), 0, 1e-5);
    // Ring 0 slot 2 is 240 degrees from X towards Z.
    EXPECT_NEAR(slots[2].x - kHero.x, std::cos(240 * 0.017453292f), 1e-5);
    EXPECT_NEAR(slots[2].z - kHero.z, std::sin(240 * 0.017453292f), 1e-5);
    EXPECT_NEAR(glm::distance(slots[3], kHero + Vec3(2, 0, 0)), 0, 1e-5) << "ring 1 starts at 0 degrees";
    // The manager's orientation turns the rings.
    BuildSlots(cfg, kHero, eng::math::Euler(0, 90, 0), slots);
    // A quarter turn about Y carries the X axis onto negative Z, so slot 0 moves from (1, 0, 0) to
    // (0, 0, -1) relative to the hero.
    EXPECT_NEAR(glm::distance(slots[0], kHero + Vec3(0, 0, -1)), 0, 1e-5);
}

TEST(EnemySlots, FourMeleeEnemiesTwoAttackTwoWait) {
    AiConfig cfg;
    std::vector<Vec3> slots;
    BuildSlots(cfg, kHero, kIdentity, slots);
    struct Case {
        int heroTarget;
        std::vector<bool> attacks;
    };
    // In the second case enemy 3 is marked as the hero's target and may attack, although its place
    // in the order would only give it a waiting slot.
    for (const Case& c : {Case{-1, {true, true, false, false}}, Case{3, {true, true, false, true}}}) {
        std::vector<Grant> g(4);
        auto cl = Claimants(g, c.heroTarget);
        AssignMelee(cfg, slots, kHero, cl, kGroundEverywhere);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(g[i].canAttack, c.attacks[i]) << "enemy " << i;
        // An attacker is sent to the hero's own position, not to the slot that earned it the
        // permission.
        EXPECT_EQ(g[0].pos, kHero);
        EXPECT_EQ(g[1].pos, kHero);
        EXPECT_NEAR(glm::distance(g[2].pos, slots[2]), 0, 1e-6) << "waits on ring 0 at 240 degrees";
        if (c.heroTarget != 3) {
            EXPECT_NEAR(glm::distance(g[3].pos, slots[3]), 0, 1e-6) << "ring 1 at 0 degrees";
        }
    }
}

TEST(EnemySlots, SlotIndexNotEnemyIndexDecidesPermission) {
    AiConfig cfg;
    std::vector<Vec3> slots;
    BuildSlots(cfg, kHero, kIdentity, slots);
    Vec3 slot0 = slots[0];
    GroundProbe holeAtSlot0 = [&](const Vec3& from, uint32_t) {
        // Only x and z are compared, because the probe starts a little above the slot and its y
        // would not match.
        return !(std::fabs(from.x - slot0.x) < 1e-4f && std::fabs(from.z - slot0.z) < 1e-4f);
    };
    std::vector<Grant> g(2);
    auto cl = Claimants(g);
    AssignMelee(cfg, slots, kHero, cl, holeAtSlot0);
    EXPECT_TRUE(g[0].canAttack) << "takes slot 1";
    EXPECT_FALSE(g[1].canAttack) << "takes slot 2 and waits";
}

TEST(EnemySlots, NoGroundSendsMeleeInAndRangedNowhere) {
    AiConfig cfg;
    std::vector<Vec3> slots;
    BuildSlots(cfg, kHero, kIdentity, slots);
    std::vector<Grant> melee(3), ranged(2);
    auto cm = Claimants(melee);
    auto cr = Claimants(ranged);
    AssignMelee(cfg, slots, kHero, cm, kNoGround);
    AssignRanged(cfg, slots, kHero, cr, kNoGround);
    for (auto& g : melee) {
        EXPECT_TRUE(g.canAttack);
        EXPECT_EQ(g.pos, kHero);
    }
    // An untouched record proves that the callback was not called at all, which canAttack alone
    // could not show.
    for (auto& g : ranged) EXPECT_FALSE(g.granted);
}

TEST(EnemySlots, MoreMeleeThanSlotsAndRangedNeverAttack) {
    AiConfig cfg;
    std::vector<Vec3> slots;
    BuildSlots(cfg, kHero, kIdentity, slots);
    std::vector<Grant> melee(30);
    auto cm = Claimants(melee);
    AssignMelee(cfg, slots, kHero, cm, kGroundEverywhere);
    int attackers = 0;
    for (auto& g : melee) attackers += g.canAttack;
    // With 30 claimants and 27 slots, enemies 27, 28 and 29 get no slot and go straight in, which
    // gives 2 + 3 = 5 attackers.
    EXPECT_EQ(attackers, 2 + 3) << "slots 0 and 1, plus the three without a slot";
    EXPECT_TRUE(melee[27].canAttack && melee[28].canAttack && melee[29].canAttack);

    std::vector<Grant> ranged(3);
    auto cr = Claimants(ranged);
    AssignRanged(cfg, slots, kHero, cr, kGroundEverywhere);
    for (size_t i = 0; i < ranged.size(); ++i) {
        EXPECT_FALSE(ranged[i].canAttack);
        // Ranged enemies start again at slot 0 although the melee pass has just used the same
        // list: an assignment does not use slots up.
        EXPECT_NEAR(glm::distance(ranged[i].pos, slots[i]), 0, 1e-6);
    }
}

TEST(EnemySlots, ProbeStartsJustAboveHeroHeight) {
    AiConfig cfg;
    cfg.layerCheck = 0x2;
    std::vector<Vec3> slots;
    BuildSlots(cfg, kHero, kIdentity, slots);
    std::vector<Vec3> probes;
    GroundProbe record = [&](const Vec3& from, uint32_t mask) {
        EXPECT_EQ(mask, 0x2u);
        probes.push_back(from);
        return true;
    };
    std::vector<Grant> g(2);
    auto cl = Claimants(g);
    AssignMelee(cfg, slots, kHero, cl, record);
    // Both claimants accept the first slot they try, so two probes are enough and the other 25
    // slots cost nothing.
    ASSERT_EQ(probes.size(), 2u) << "only slots actually offered are probed";
    EXPECT_FLOAT_EQ(probes[0].y, kHero.y + 0.1f);
}
