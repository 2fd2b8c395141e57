// The floating health bar: hold, catch-up, shield part, death, facing.
#include <gtest/gtest.h>

#include <cmath>

#include "GameFixture.h"
#include "engine/render/Camera.h"
#include "game/Content/Props.h"
#include "game/UI/HealthBar.h"

namespace testgame {
namespace {

using Kovalt::UI::HealthBar;

// The fixture hangs an enemy bar on a bare character and looks at it through a tilted camera.
// Tests feed health and shield fractions to UpdateHealthBar, then run frames of 1/60 s. Main() is
// the fill that follows health at once, Ghost() the one that lags behind it, and Shown() tells
// whether the bar is visible.
struct BarTest : GameFixture {
    eng::GameObject* character = nullptr;
    eng::Camera* camera = nullptr;
    HealthBar* hb = nullptr;

    void SetUp() override {
        // The base SetUp has to come first, since everything below is created in its world.
        GameFixture::SetUp();
        eng::GameObject* cam = world.CreateObject("Main Camera");
        cam->tag = "MainCamera";
        cam->transform().SetPosition({0, 30, -25});
        cam->transform().SetEulerAngles({50, 0, 0});
        camera = cam->AddComponent<eng::Camera>();
        character = world.CreateObject("fighter");
        eng::GameObject* bar =
            Kovalt::Content::AttachHealthBar(world, *character, 2.3f, Kovalt::Content::BarStyle::Enemy);
        hb = bar->GetComponent<HealthBar>();
        Frame();
    }
    void Frame(int n = 1) {
        for (int i = 0; i < n; ++i) world.Step(1.0f / 60);
    }
    float Main() const { return hb->mainHealthBar->fillAmount(); }
    float Ghost() const { return hb->ghostHealthBar->fillAmount(); }
    bool Shown() const { return hb->bar->activeSelf(); }
};

TEST_F(BarTest, StartsHiddenAndFull) {
    EXPECT_FALSE(Shown());
    EXPECT_FLOAT_EQ(Main(), 1);
    EXPECT_FLOAT_EQ(Ghost(), 1);
}

TEST_F(BarTest, AHitHoldsTheGhostThenTheGapShrinksByATenthOfItselfPerTenthOfASecond) {
    hb->UpdateHealthBar(0.7f, 0);
    EXPECT_TRUE(Shown());
    EXPECT_FLOAT_EQ(Main(), 0.7f);
    EXPECT_FLOAT_EQ(Ghost(), 1);
    int firstMove = -1;
    // The limit of 120 frames ends the loop if the ghost never moves; firstMove is then still -1
    // and the check below fails.
    for (int f = 1; f <= 120 && firstMove < 0; ++f) {
        Frame();
        if (Ghost() < 1) firstMove = f;
    }
    ASSERT_GE(firstMove, 89);
    ASSERT_LE(firstMove, 91);  // 1.5 s of 1/60 s frames
    // Each frame keeps 1 - 10 / 60 of the gap: 0.3 -> 0.25 -> 0.2083 ...
    EXPECT_NEAR(Ghost() - Main(), 0.3f * 5 / 6, 1e-4f);
    Frame();
    EXPECT_NEAR(Ghost() - Main(), 0.3f * 25 / 36, 1e-4f);
    // The gap drops below 0.01 at the 19th step: 0.3 (5/6)^19 = 0.0094.
    Frame(16);
    EXPECT_TRUE(Shown());
    Frame();
    EXPECT_FALSE(Shown());
}

TEST_F(BarTest, ASecondHitRestartsTheHold) {
    hb->UpdateHealthBar(0.7f, 0);
    Frame(60);
    EXPECT_FLOAT_EQ(Ghost(), 1);
    hb->UpdateHealthBar(0.5f, 0);
    EXPECT_FLOAT_EQ(hb->holdLeft(), 1.5f);
    // Had the second hit not restarted the hold, the ghost would move after 30 of these frames. At
    // 85 it still waits, and 10 more pass the 90 frames of 1.5 s.
    Frame(85);
    EXPECT_FLOAT_EQ(Ghost(), 1) << "held again for 1.5 s";
    Frame(10);
    EXPECT_LT(Ghost(), 1);
}

TEST_F(BarTest, AHealFillsBothAtOnceAndHidesAfterTheHold) {
    hb->UpdateHealthBar(0.4f, 0);
    // The hold takes 90 frames and the gap of 0.6 about 23 more to close, so the bar is hidden
    // well before frame 200.
    Frame(200);
    ASSERT_FALSE(Shown());
    hb->UpdateHealthBar(0.9f, 0);
    EXPECT_TRUE(Shown());
    EXPECT_FLOAT_EQ(Main(), 0.9f);
    // A rise moves the ghost along with the main fill, which leaves no gap to close. The bar
    // therefore hides as soon as the hold ends, near frame 90, between the two checks below.
    EXPECT_FLOAT_EQ(Ghost(), 0.9f);
    Frame(88);
    EXPECT_TRUE(Shown());
    Frame(4);
    EXPECT_FALSE(Shown());
}

// The second argument is the shield's fraction. When the part appears both its fills are full,
// after which a loss lowers the main one and leaves the ghost behind. At 0 only the shield part
// goes, while the bar itself stays.
TEST_F(BarTest, TheShieldPartShowsFullAndGoesWhenTheShieldIsUsedUp) {
    ASSERT_TRUE(hb->shield);
    EXPECT_FALSE(hb->shield->activeSelf());
    hb->UpdateHealthBar(1, 1);
    EXPECT_TRUE(hb->shield->activeSelf());
    EXPECT_FLOAT_EQ(hb->shieldHealthBar->fillAmount(), 1);
    EXPECT_FLOAT_EQ(hb->shieldGhostBar->fillAmount(), 1);
    hb->UpdateHealthBar(1, 0.4f);
    EXPECT_FLOAT_EQ(hb->shieldHealthBar->fillAmount(), 0.4f);
    EXPECT_FLOAT_EQ(hb->shieldGhostBar->fillAmount(), 1);
    hb->UpdateHealthBar(1, 0);
    EXPECT_FALSE(hb->shield->activeSelf());
    EXPECT_TRUE(Shown());
}

TEST_F(BarTest, TheDeathBlowHidesItAtOnceAndFreezesIt) {
    hb->UpdateHealthBar(0.3f, 0);
    hb->UpdateHealthBar(0, 0);
    EXPECT_FALSE(Shown());
    Frame(200);
    // After more than three seconds of frames neither the hold nor the ghost has moved, so a dead
    // character's bar does no catching up. A later update above 0 brings it back.
    EXPECT_FLOAT_EQ(hb->holdLeft(), 1.5f);
    EXPECT_FLOAT_EQ(Ghost(), 1);
    hb->UpdateHealthBar(0.25f, 0);  // revived
    EXPECT_TRUE(Shown());
    EXPECT_FLOAT_EQ(Main(), 0.25f);
}

TEST_F(BarTest, ItFacesTheWayTheCameraLooksWhateverTheCharactersTurn) {
    for (float yaw : {0.0f, 73.0f, -140.0f}) {
        character->transform().SetEulerAngles({0, yaw, 0});
        Frame();
        const eng::Vec3 f = hb->transform().forward(), cf = camera->transform().forward();
        EXPECT_NEAR(glm::dot(f, cf), 1.0f, 1e-4f) << "yaw " << yaw;
        // Equal forward vectors still allow a roll about the view axis; comparing the up vectors
        // as well rules that out.
        EXPECT_NEAR(glm::dot(hb->transform().up(), camera->transform().up()), 1.0f, 1e-4f);
    }
    camera->transform().SetEulerAngles({0, 0, 0});  // straight down the world's z
    Frame();
    EXPECT_NEAR(glm::dot(hb->transform().forward(), eng::Vec3(0, 0, 1)), 1.0f, 1e-4f);
}

TEST_F(BarTest, TheFillCoversTheLeftPartOfThePanel) {
    hb->UpdateHealthBar(0.25f, 0);
    eng::GameObject* q = hb->mainHealthBar->quad.get();
    const float w = hb->mainHealthBar->width;
    EXPECT_NEAR(q->transform().localScale().x, 0.25f * w, 1e-5f);
    // The quad scales about its centre, so it must also move left to keep its left edge at -w/2.
    // At a fill of 0.25 the centre lies at -0.375 w.
    EXPECT_NEAR(q->transform().localPosition().x - q->transform().localScale().x / 2, -w / 2, 1e-5f);
}

TEST_F(BarTest, AWarningPopsAndSettles) {
    ASSERT_TRUE(hb->warning);
    hb->Warning();
    EXPECT_TRUE(hb->warning->activeSelf());
    EXPECT_FLOAT_EQ(hb->warning->transform().localScale().x, 1.5f);
    // 20 frames are a third of a second, by which time the scale must be back from 1.5 to 1.
    Frame(20);
    EXPECT_NEAR(hb->warning->transform().localScale().x, 1.0f, 1e-4f);
}

}  // namespace
}  // namespace testgame
