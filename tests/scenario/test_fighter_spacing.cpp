// Fighters keep their bodies apart: however a fight goes, two fighters'
// centres never come nearer than their movers allow (0.8), so a swordsman's
// arms do not come out of the hero's back.
#include <algorithm>
#include <cmath>

#include "tests/scenario/FightFixture.h"

namespace {

using fight::FightFixture;

float Apart(Kovalt::Controller::Character* a, Kovalt::Controller::Character* b) {
    const eng::Vec3 d = a->transform().position() - b->transform().position();
    return std::sqrt(d.x * d.x + d.z * d.z);
}

TEST_F(FightFixture, FightersKeepTheirBodiesApart) {
    const char* kinds[] = {"swordsman", "brawler", "swordsman"};
    for (int i = 0; i < 3; ++i) {
        const float a = float(i) / 3.0f * 6.2831853f;
        arena.enemies.push_back({kinds[i], eng::Vec3(2.5f * std::cos(a), 0, 2.5f * std::sin(a))});
    }
    Start();
    std::vector<Kovalt::Controller::Character*> all{Hero()};
    for (auto* e : Enemies()) all.push_back(e);
    for (auto* c : all) c->damageDetector()->health = c->damageDetector()->maxHealth = 1 << 30;
    Tap();  // the fight starts
    float nearest = 1e9f;
    int blows = 0;
    for (int beat = 0; beat < 25; ++beat) {  // the hero strikes every half second, the enemies swing back
        Tap();
        for (int i = 0; i < 30; ++i) {
            Step();
            for (size_t a = 0; a < all.size(); ++a)
                for (size_t b = a + 1; b < all.size(); ++b) nearest = std::min(nearest, Apart(all[a], all[b]));
        }
    }
    for (auto* c : all) blows += (1 << 30) - c->damageDetector()->health > 0 ? 1 : 0;
    EXPECT_GE(blows, 2) << "blows landed both ways";
    EXPECT_GE(nearest, 0.78f);
}

}  // namespace
