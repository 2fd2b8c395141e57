// The scenery fade near the camera (squared distances, the 0.3 floor, no
// "_Opacity" no fade), the slash anchors and the fire point.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "game/Core/DitherFade.h"
#include "game/Core/WeaponInfo.h"
#include "game/Manager/SlashManager.h"

using namespace eng;
using Kovalt::DitherFade;
using Kovalt::Manager::SlashManager;

namespace {

// Each test gets its own world with a tagged camera left at the origin. Pillars stand on the x
// axis, so a pillar's x is its distance from the camera until a test moves the camera.
struct FadeTest : ::testing::Test {
    World w;
    GameObject* cam = nullptr;
    std::shared_ptr<Material> shared = Material::Lit(Color(0.5f, 0.5f, 0.5f, 1));

    void SetUp() override {
        cam = w.CreateObject("Camera");
        cam->tag = "MainCamera";
        cam->AddComponent<Camera>();
    }
    // A pillar at `distance` from the camera along x.
    DitherFade* Pillar(float distance, std::shared_ptr<Material> mat) {
        GameObject* go = w.CreateObject("Pillar");
        go->transform().SetPosition(Vec3(distance, 0, 0));
        go->AddComponent<MeshRenderer>(PrimitiveType::Cylinder, std::move(mat));
        return go->AddComponent<DitherFade>();
    }
    // Reads the value that reached the renderer's material, as opposed to opacity(), which is the
    // component's own figure. Comparing both catches a fade that is computed but not applied.
    float Opacity(DitherFade* f) { return f->GetComponent<MeshRenderer>()->material().GetFloat(DitherFade::_Opacity); }
    void Frames(int n) {
        // The fixed step makes the fade predictable: at 60 frames a second each frame closes 10 /
        // 60, a sixth, of the gap to the target.
        for (int i = 0; i < n; ++i) w.Step(1.0f / 60);
    }
};

}  // namespace

TEST_F(FadeTest, SettlesOnTheSquaredDistanceMappedBetweenMinAndMax) {
    struct Case {
        float distance;
        float settled;
    } cases[] = {
        {std::sqrt(8.0f), 0.5f},   // (8 - 3) / 10
        {std::sqrt(10.0f), 0.7f},  // (10 - 3) / 10
        {std::sqrt(13.0f), 1.0f},  // opaque from sqrt(13) on
        {6.0f, 1.0f},
        {std::sqrt(5.0f), 0.3f},   // (5 - 3) / 10 = 0.2, floored
        {1.0f, 0.3f},              // below minDistance: the floor
        {0.0f, 0.3f},
    };
    for (const Case& c : cases) {
        DitherFade* f = Pillar(c.distance, shared);
        // After 90 frames (5/6)^90 of the starting gap is left, under a millionth, so the value
        // has settled well within the tolerance.
        Frames(90);
        EXPECT_NEAR(f->opacity(), c.settled, 1e-3f) << "distance " << c.distance;
        EXPECT_NEAR(Opacity(f), c.settled, 1e-3f) << "distance " << c.distance;
        // The pillar goes before the next case, with a frame stepped after Destroy, so the cases
        // do not pile up in the world.
        w.Destroy(f->gameObject());
        Frames(1);
    }
}

TEST_F(FadeTest, ApproachesTheTargetAtTenTimesDtPerFrame) {
    DitherFade* f = Pillar(std::sqrt(8.0f), shared);
    Frames(1);
    // From 1 towards 0.5 by a sixth (10 / 60).
    EXPECT_NEAR(f->opacity(), 1 - 0.5f / 6, 1e-4f);
    Frames(1);
    // Two frames leave 25/36 of the 0.5 gap, so the opacity is about 0.847.
    EXPECT_NEAR(f->opacity(), 0.5f + 0.5f * (5.0f / 6) * (5.0f / 6), 1e-4f);
    // The camera moves away: back to opaque.
    cam->transform().SetPosition(Vec3(-20, 0, 0));
    // The distance is now about 22.8 and its square about 521, far past the 13 where the pillar is
    // opaque.
    Frames(120);
    EXPECT_NEAR(f->opacity(), 1.0f, 1e-3f);
}

TEST_F(FadeTest, EachObjectFadesItsOwnCopyOfASharedMaterial) {
    // Both pillars receive the same material pointer. Writing the fade into it would give them one
    // common opacity and change the shared value checked at the end.
    DitherFade* nearOne = Pillar(1, shared);
    DitherFade* farOne = Pillar(10, shared);
    Frames(90);
    EXPECT_NEAR(Opacity(nearOne), 0.3f, 1e-3f);
    EXPECT_NEAR(Opacity(farOne), 1.0f, 1e-3f);
    EXPECT_FLOAT_EQ(shared->GetFloat(DitherFade::_Opacity), 1.0f);
}

TEST_F(FadeTest, AMaterialWithoutOpacityIsLeftAlone) {
    auto unlit = Material::Unlit(Color(1));
    // The test means something only if this material lacks the property, hence an assert that
    // stops it otherwise.
    ASSERT_FALSE(unlit->HasProperty("_Opacity"));
    DitherFade* f = Pillar(1, unlit);
    // At distance 1 a fading pillar would be down to about 0.303 after 30 frames, so an opacity
    // still at 1 shows that no fade ran.
    Frames(30);
    EXPECT_FALSE(f->fades());
    EXPECT_FLOAT_EQ(f->opacity(), 1.0f);
    auto* r = f->GetComponent<MeshRenderer>();
    EXPECT_EQ(r->sharedMaterial(), unlit);  // no copy made
    EXPECT_FALSE(unlit->HasProperty("_Opacity"));

    // No renderer at all: nothing to fade either.
    auto* bare = w.CreateObject("bare")->AddComponent<DitherFade>();
    Frames(2);
    EXPECT_FALSE(bare->fades());
}

TEST_F(FadeTest, ACameraThatComesLaterIsPickedUp) {
    // Removes the camera made in SetUp, so the pillar starts its life with none to measure from.
    w.Destroy(cam);
    Frames(1);
    DitherFade* f = Pillar(1, shared);
    Frames(5);
    EXPECT_FLOAT_EQ(f->opacity(), 1.0f);  // no camera: unchanged
    // This camera is given no tag here, so finding it must not depend on "MainCamera". It stands
    // at the origin, which puts the pillar at distance 1 and its target on the floor.
    GameObject* late = w.CreateObject("LateCamera");
    late->AddComponent<Camera>();
    Frames(90);
    EXPECT_NEAR(f->opacity(), 0.3f, 1e-3f);
}

TEST(SlashAnchors, GetPositionGivesTheAnchorOfTheSameNameAndNoneForNone) {
    World w;
    auto* sm = w.CreateObject("Fighter")->AddComponent<SlashManager>();
    using T = SlashManager::SlashType;
    struct Case {
        T type;
        // A pointer to member ties each enum value to the field it must return, so one loop can
        // fill the anchors and another can check them.
        Ref<GameObject> SlashManager::*field;
        const char* name;
    } cases[] = {
        {T::up, &SlashManager::up, "up"},
        {T::down, &SlashManager::down, "down"},
        {T::left, &SlashManager::left, "left"},
        {T::right, &SlashManager::right, "right"},
        {T::upRight, &SlashManager::upRight, "upRight"},
        {T::upLeft, &SlashManager::upLeft, "upLeft"},
        {T::downRight, &SlashManager::downRight, "downRight"},
        {T::downLeft, &SlashManager::downLeft, "downLeft"},
    };
    // Every anchor is set before the first lookup and carries its field's name, so a swapped
    // mapping shows up as a wrong name.
    for (const Case& c : cases) (sm->*c.field) = w.CreateObject(c.name, &sm->transform());
    for (const Case& c : cases) {
        GameObject* anchor = sm->GetPosition(c.type);
        ASSERT_NE(anchor, nullptr) << c.name;
        EXPECT_EQ(anchor->name, c.name);
    }
    EXPECT_EQ(int(T::None), 8);
    EXPECT_EQ(sm->GetPosition(T::None), nullptr);
    // A value outside the enum must yield null as None does, not some anchor.
    EXPECT_EQ(sm->GetPosition(static_cast<T>(42)), nullptr);

    // An anchor left unset or destroyed yields none.
    w.Destroy(sm->upLeft.get());
    // The field itself is not cleared by the test; after this frame the lookup has to notice that
    // its object is gone.
    w.Step(1.0f / 60);
    EXPECT_EQ(sm->GetPosition(T::upLeft), nullptr);
}

TEST(FirePoint, MarksWhereProjectilesStart) {
    World w;
    GameObject* shooter = w.CreateObject("Thrower");
    auto* wi = shooter->AddComponent<Kovalt::WeaponInfo>();
    EXPECT_EQ(wi->firePoint.get(), nullptr);
    GameObject* hand = w.CreateObject("FirePoint", &shooter->transform());
    hand->transform().SetLocalPosition(Vec3(0.3f, 1.4f, 0.5f));
    wi->firePoint = hand;
    // The shooter moves after the fire point is assigned. The point is a child, so its world
    // position must follow: 10 + 0.3 = 10.3 on x, with y and z unchanged.
    shooter->transform().SetPosition(Vec3(10, 0, 0));
    EXPECT_NEAR(glm::length(wi->firePoint->transform().position() - Vec3(10.3f, 1.4f, 0.5f)), 0.0f, 1e-5f);
}
