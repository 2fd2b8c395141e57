// The combat props in the arena with the real fighters: health bars over
// every fighter, the ranged enemies' shots, the crates.
#include <gtest/gtest.h>

#include "FightFixture.h"
#include "engine/audio/AudioSource.h"
#include "engine/render/MeshRenderer.h"
#include "game/Content/Props.h"
#include "game/Controller/Projectiles.h"
#include "game/Core/CrashCrate.h"
#include "game/Core/CrateItem.h"
#include "game/Manager/EffectManager.h"
#include "game/UI/HealthBar.h"

using namespace fight;

namespace {

struct PropsArena : FightFixture {};

TEST_F(PropsArena, AHitShowsTheBarAboveTheFighter) {
    arena.enemies = {{"brawler", {0, 0, 6}}};
    Start();
    auto* e = Enemies().at(0);
    Pacify(e);
    auto* dd = e->damageDetector();
    auto* bar = dynamic_cast<Kovalt::UI::HealthBar*>(dd->healthBar());
    ASSERT_NE(bar, nullptr);
    Step();
    EXPECT_FALSE(bar->bar->activeInHierarchy());
    dd->TakeDamage(e->transform().position(), eng::Vec3(0, 1, 0), dd->maxHealth / 4);
    Step();
    ASSERT_TRUE(bar->bar->activeInHierarchy());
    std::vector<eng::MeshRenderer*> quads;
    bar->bar->GetComponentsInChildren(quads);
    EXPECT_GE(quads.size(), 3u);
    for (auto* q : quads) EXPECT_TRUE(q->enabled());
    const eng::Vec3 above = bar->transform().position() - e->transform().position();
    EXPECT_GT(above.y, 2.0f);
    EXPECT_NEAR(bar->mainHealthBar->fillAmount(), 0.75f, 0.02f);
}

// The shooters' brains and animations fire through their fire points; a
// hero who stands still takes the shots.
TEST_F(PropsArena, RangedEnemiesHitAStandingHeroThroughTheirOwnAttack) {
    for (const char* kind : {"knife_thrower", "rocketeer"}) {
        SCOPED_TRACE(kind);
        arena.heroPosition = eng::Vec3(0);
        arena.enemies = {{kind, {0, 0, 8}}};
        Start();
        auto* hero = Hero()->damageDetector();
        auto* shooter = Enemies().at(0)->damageDetector();
        ASSERT_NE(shooter->weaponInfo, nullptr);
        hero->health = hero->maxHealth = 100000;
        Tap();  // the first touch starts the fight
        int shots = 0, firstLoss = 0;
        for (int i = 0; i < 60 * 15 && firstLoss == 0; ++i) {
            Step();
            shots = int(CountComponents<Kovalt::Controller::RocketController>() +
                        CountComponents<Kovalt::Controller::KnifeController>());
            firstLoss = 100000 - hero->health;
        }
        EXPECT_GT(shots, 0) << "nothing was fired";
        EXPECT_EQ(firstLoss, shooter->attack) << "a shot deals the shooter's attack";
    }
}

// The effects a busy fight piles up come from what the effect manager built
// at start-up: a fight that shows more of them at once than any before adds
// no objects to a long session.
TEST_F(PropsArena, ABusyFightsEffectsAddNoObjects) {
    Start();
    auto* em = Kovalt::Manager::EffectManager::Instance();
    ASSERT_NE(em, nullptr);
    Step();
    const size_t live = eng::ObjectRegistry::LiveCount();
    for (int i = 0; i < 12; ++i) em->SpawnHitEffect({float(i), 1, 3});
    for (int i = 0; i < 8; ++i) {
        em->SpawnImpactEffect({float(i), 0, 5});
        em->SpawnExplosionEffect({float(i), 0, 7});
    }
    Step();
    EXPECT_EQ(eng::ObjectRegistry::LiveCount(), live);
}

// A crate's break sound follows the player's sound switch: heard with it
// on, not with it off.
TEST_F(PropsArena, ACratesBreakSoundFollowsTheSoundSwitch) {
    arena.heroPosition = eng::Vec3(0);
    Start();
    Tap();  // the first touch starts the fight
    Step(30);
    for (bool soundOn : {true, false}) {
        SCOPED_TRACE(soundOn ? "sound on" : "sound off");
        eng::Prefs::Main().SetInt("SOUND", soundOn ? 1 : 0);  // what the settings switch stores
        const eng::Vec3 at = Hero()->transform().position() + eng::Vec3(0, 0, 1.2f);
        auto* crate = Kovalt::Content::BuildCrate(world, nullptr, at)->GetComponent<Kovalt::CrashCrate>();
        ASSERT_NE(crate->crashAudioClip.get(), nullptr);
        for (int i = 0; i < 120 && crate->itemIndex() == -2; ++i) {
            Pointer(eng::PointerEvent::Type::Down, kStick);
            Pointer(eng::PointerEvent::Type::Move, kStick + eng::Vec2(0, -110));
            Step();
        }
        Pointer(eng::PointerEvent::Type::Up, kStick + eng::Vec2(0, -110));
        ASSERT_NE(crate->itemIndex(), -2) << "the hero never reached the crate";
        EXPECT_EQ(crate->crashAudioClip->isPlaying(), soundOn);
        Step(30);
    }
}

// Walking into crates breaks them; what they reveal is taken on the way back.
TEST_F(PropsArena, TheHeroBreaksCratesOnTheWayAndTakesTheirItemsComingBack) {
    arena.heroPosition = eng::Vec3(0);
    Start();
    std::vector<Kovalt::CrashCrate*> crates;
    for (float z : {3.0f, 6.5f, 10.0f})
        crates.push_back(Kovalt::Content::BuildCrate(world, nullptr, {0, 0, z})->GetComponent<Kovalt::CrashCrate>());
    Hero()->transform().SetRotation(eng::math::LookRotation({0, 0, 1}));
    Step(30);
    Tap();  // the first touch starts the fight
    Step(30);
    // Holds the stick pushed along `dir` until the hero's z passes `untilZ`.
    auto hold = [&](eng::Vec2 dir, float untilZ) {
        Pointer(eng::PointerEvent::Type::Down, kStick);
        Step();
        const float z0 = Hero()->transform().position().z;
        for (int i = 0; i < 6 * 60; ++i) {
            const float z = Hero()->transform().position().z;
            if ((untilZ - z) * (untilZ - z0) <= 0) break;
            Pointer(eng::PointerEvent::Type::Move, kStick + dir * 110.0f);
            Step();
        }
        Pointer(eng::PointerEvent::Type::Up, kStick + dir * 110.0f);
        Step(20);
    };
    hold({0, -1}, 11.5f);  // up the screen: along +z, through all three
    int shown = 0;
    for (auto* c : crates) {
        EXPECT_NE(c->itemIndex(), -2) << "a crate on the way stayed whole";
        shown += c->itemIndex() >= 0 ? 1 : 0;
    }
    ASSERT_GT(shown, 0) << "no crate held an item (pick another layout)";
    EXPECT_GT(Hero()->transform().position().z, 10.5f);
    Step(40);  // the items can be taken by now
    hold({0, 1}, 1.0f);  // and back
    for (auto* c : crates) {
        if (c->itemIndex() < 0) continue;
        EXPECT_FALSE(c->items[size_t(c->itemIndex())]->activeSelf()) << "item " << c->itemIndex() << " left behind";
        auto* dd = Hero()->damageDetector();
        switch (c->items[size_t(c->itemIndex())]->GetComponent<Kovalt::CrateItem>()->type) {
            case Kovalt::ItemType::Attack: EXPECT_FLOAT_EQ(Gameplay()->itemProperties().attackValue, 1.25f); break;
            case Kovalt::ItemType::Coin: EXPECT_FLOAT_EQ(Gameplay()->itemProperties().coinValue, 2.0f); break;
            case Kovalt::ItemType::Shield: EXPECT_EQ(dd->shield, dd->maxHealth / 2); break;
            case Kovalt::ItemType::Health: EXPECT_EQ(dd->health, dd->maxHealth); break;
        }
    }
}

}  // namespace
