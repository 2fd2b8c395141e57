// The combat props in the arena with the real fighters: health bars over
// every fighter, the ranged enemies' shots, the crates.
#include <gtest/gtest.h>

#include "FightFixture.h"
#include "engine/render/MeshRenderer.h"
#include "game/Controller/Projectiles.h"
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

}  // namespace
