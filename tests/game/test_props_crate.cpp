// Breakable crates and the items inside them.
#include <gtest/gtest.h>

#include "FighterFixture.h"
#include "engine/physics/Rigidbody.h"
#include "engine/platform/Random.h"
#include "game/Content/Fighters.h"
#include "game/Content/Props.h"
#include "game/Core/CrashCrate.h"
#include "game/Core/CrateItem.h"

namespace testgame {
namespace {

using Kovalt::CrashCrate;
using Kovalt::CrateItem;

// A roll from 0 to 99 falls into one of five bands, and -1 stands for an empty crate. Both ends of
// every band are tested, so a limit moved by one fails: 39 is still empty, 40 already gives item
// 0.
TEST(CrateOdds, EachRollRevealsTheItemOfItsBand) {
    const struct {
        int r, index;
    } cases[] = {{0, -1}, {39, -1}, {40, 0}, {59, 0}, {60, 1}, {79, 1}, {80, 2}, {89, 2}, {90, 3}, {99, 3}};
    for (const auto& c : cases) EXPECT_EQ(CrashCrate::ItemIndexFor(c.r), c.index) << "r = " << c.r;
}

TEST(CrateOdds, ManyCratesBreakEmptyFourTimesInTenAndShareTheRestTwoTwoOneOne) {
    // The fixed seed makes the counts the same on each run. For the 0.4 share the standard
    // deviation is about 0.0035 over 20000 draws, so the tolerance of 0.015 is more than four
    // times that.
    eng::Random::InitState(11);
    const int n = 20000;
    int counts[5] = {};
    for (int i = 0; i < n; ++i) {
        int v = CrashCrate::GetRandomValue();
        ASSERT_GE(v, -1);
        ASSERT_LE(v, 3);
        // The shift by one puts the empty result, -1, into slot 0. The two fatal checks above keep
        // the index inside the array.
        ++counts[v + 1];
    }
    const double expected[5] = {0.4, 0.2, 0.2, 0.1, 0.1};
    for (int k = 0; k < 5; ++k) EXPECT_NEAR(double(counts[k]) / n, expected[k], 0.015) << "index " << k - 1;
}

// The hero starts six units from a crate at the origin, so the crate is whole when a test begins.
// Tests then break it by moving the hero's foot in, or by calling OnTriggerEnter directly when
// they need a chosen item.
struct CrateTest : FighterFixture {
    Fighter hero;
    CrashCrate* crate = nullptr;
    eng::GameObject* crateGo = nullptr;

    void SetUp() override {
        FighterFixture::SetUp();
        hero = MakeFighter("hero", {0, 0, -6}, true);
        // The odd 251 makes rounding visible: half of it is 125.5, and the shield item is later
        // expected to give 125.
        hero.dd->health = hero.dd->maxHealth = 251;
        hero.go->SetLayer(Kovalt::Content::CharacterLayer());  // as the fighters' capsules stand
        world.Batch([&] { crateGo = Kovalt::Content::BuildCrate(world, nullptr, {0, 0, 0}); });
        crate = crateGo->GetComponent<CrashCrate>();
        Step();
    }
    // The hero's foot sits at (x, 0.1, z) once the hero stands at (x - 0.2, 0, z).
    void PutFootAt(float x, float z) {
        hero.go->transform().SetPosition({x - 0.2f, 0, z});
        // Setting the position alone reports no contact; the step lets the trigger react before
        // the caller checks the result.
        Step();
    }
    // A seed whose first draw reveals item `index`.
    static uint64_t SeedFor(int index) {
        // The search uses up the draw it tests, so the caller must seed again with the returned
        // value before breaking the crate. An index outside -1 to 3 would never be found and the
        // loop would not end.
        for (uint64_t s = 1;; ++s) {
            eng::Random::InitState(s);
            if (CrashCrate::GetRandomValue() == index) return s;
        }
    }
    eng::GameObject* Item(int i) { return crate->items[size_t(i)].get(); }
    int ShownItems() {
        int n = 0;
        for (auto& it : crate->items) n += it->activeSelf() ? 1 : 0;
        return n;
    }
};

TEST_F(CrateTest, StandsWholeWithItsItemsHidden) {
    ASSERT_NE(crate, nullptr);
    // -2 means not yet broken, which differs from -1, broken and empty.
    EXPECT_EQ(crate->itemIndex(), -2);
    EXPECT_NEAR(crateGo->transform().position().y, 0.6f, 1e-5f);  // on the floor
    EXPECT_TRUE(crate->wholeCrate->gameObject()->activeInHierarchy());
    EXPECT_TRUE(crate->boxCollider->enabled());
    EXPECT_FALSE(crate->fracturedCrate->activeSelf());
    ASSERT_EQ(crate->items.size(), 4u);
    // This order gives the roll its meaning: index 0, rolls 40 to 59, is the attack item, and
    // index 3, rolls 90 to 99, the coin item.
    const Kovalt::ItemType order[] = {ItemType::Attack, ItemType::Shield, ItemType::Health, ItemType::Coin};
    for (int i = 0; i < 4; ++i) {
        EXPECT_FALSE(Item(i)->activeSelf());
        EXPECT_EQ(Item(i)->GetComponent<CrateItem>()->type, order[i]);
    }
}

TEST_F(CrateTest, TheHerosTouchBreaksItAndThePiecesFlyApart) {
    PutFootAt(0, -1.1f);  // the foot inside the trigger, the capsule short of the solid box
    // No seed is set here, so the crate may be empty or hold any item, and the checks below accept
    // both.
    EXPECT_GE(crate->itemIndex(), -1);
    EXPECT_FALSE(crate->wholeCrate->gameObject()->activeInHierarchy());
    EXPECT_FALSE(crate->boxCollider->enabled());
    EXPECT_TRUE(crate->fracturedCrate->activeInHierarchy());
    EXPECT_EQ(ShownItems(), crate->itemIndex() >= 0 ? 1 : 0);
    if (crate->itemIndex() >= 0) {
        EXPECT_TRUE(Item(crate->itemIndex())->activeSelf());
    }

    std::vector<eng::Rigidbody*> pieces;
    crate->fracturedCrate->GetComponentsInChildren(pieces);
    ASSERT_EQ(pieces.size(), 6u);  // its boards
    std::vector<eng::Vec3> start;
    for (eng::Rigidbody* p : pieces) start.push_back(p->transform().position());
    // 25 steps of 0.02 s give the boards half a second to fly.
    Step(0.02f, 25);
    for (size_t i = 0; i < pieces.size(); ++i) {
        eng::Rigidbody* p = pieces[i];
        EXPECT_GT(glm::distance(p->transform().position(), start[i]), 0.4f) << "board " << i << " stayed in place";
        EXPECT_GT(p->transform().position().y, -0.1f) << "a board fell through the floor";
    }
}

TEST_F(CrateTest, ASecondContactDoesNothing) {
    PutFootAt(0, -1.1f);
    const int first = crate->itemIndex();
    // Without this check an unbroken crate would compare -2 with -2 below and pass.
    ASSERT_GE(first, -1);
    PutFootAt(0, -6);
    for (int i = 0; i < 20; ++i) {
        // A new seed before each return means that a second roll would almost surely give another
        // index or show a second item within 20 tries.
        eng::Random::InitState(uint64_t(100 + i));
        PutFootAt(0, -1.1f);
        PutFootAt(0, -6);
    }
    EXPECT_EQ(crate->itemIndex(), first);
    EXPECT_EQ(ShownItems(), first >= 0 ? 1 : 0);
}

// The item reacts to the moment of entering, not to being stood on. An entry during the wait is
// lost, so the hero has to leave and come back.
TEST_F(CrateTest, AnItemIsTakenOnlyHalfASecondAfterTheBreakAndOnlyByEnteringAgain) {
    eng::Random::InitState(SeedFor(1));  // the shield
    crate->OnTriggerEnter(hero.foot->GetComponent<eng::Collider>());
    ASSERT_EQ(crate->itemIndex(), 1);
    auto* item = Item(1)->GetComponent<CrateItem>();
    Step();  // the item's first frame starts its wait
    EXPECT_FALSE(item->canPick());

    // 0.3 s after the break the hero steps onto it: nothing.
    Step(0.02f, 14);
    const eng::Vec3 at = Item(1)->transform().position();
    PutFootAt(at.x, at.z);
    EXPECT_FALSE(item->canPick());
    EXPECT_EQ(hero.dd->shield, 0);
    // Still standing on it once it can be taken: still nothing.
    Step(0.02f, 15);
    EXPECT_TRUE(item->canPick());
    EXPECT_EQ(hero.dd->shield, 0);
    EXPECT_TRUE(Item(1)->activeSelf());
    // Out and in again: taken.
    PutFootAt(at.x, at.z - 5);
    PutFootAt(at.x, at.z);
    EXPECT_EQ(hero.dd->shield, 125);
    EXPECT_FALSE(Item(1)->activeSelf());
}

TEST_F(CrateTest, AnEnemyNeitherBreaksCratesNorTakesItems) {
    Fighter enemy = MakeFighter("enemy", {5, 0, 5}, false);
    enemy.go->SetLayer(Kovalt::Content::CharacterLayer());
    Step();
    // This puts the enemy's foot at the same spot, (0, -1.1), from which the hero breaks the
    // crate.
    enemy.go->transform().SetPosition({-0.2f, 0, -1.1f});
    Step(0.02f, 3);
    EXPECT_EQ(crate->itemIndex(), -2);

    eng::Random::InitState(SeedFor(3));  // the coin buff
    // A direct call with a null collider is accepted and breaks the crate, which provides an item
    // for the enemy to walk over.
    crate->OnTriggerEnter(nullptr);
    ASSERT_EQ(crate->itemIndex(), 3);
    Step(0.02f, 40);
    const eng::Vec3 at = Item(3)->transform().position();
    // The enemy first stands three units away, so the next move is a real entry, made after the
    // 0.8 s above have ended the wait.
    enemy.go->transform().SetPosition({at.x - 0.2f, 0, at.z + 3});
    Step();
    enemy.go->transform().SetPosition({at.x - 0.2f, 0, at.z});
    Step(0.02f, 3);
    EXPECT_TRUE(Item(3)->activeSelf());
    EXPECT_FLOAT_EQ(gm->itemProperties().coinValue, 1.0f);
}

}  // namespace
}  // namespace testgame
