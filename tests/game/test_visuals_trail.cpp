// Afterimages: the ghost groups per hero id, the ring of slots per body
// (trail_count 3, two bodies: children 0..2 and 3..5, slots 0,1,2,0,...),
// reuse of a hero's group, no ghosts from a hero standing still, and a
// ghost's fade to hidden below 0.01.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/World.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/SkinnedBody.h"
#include "engine/render/Texture.h"
#include "game/Core/Trail_control.h"
#include "game/Core/Trail_manager.h"

using namespace eng;

namespace {

// One value feeds both the manager's trail_interval_time and the world step in Tick(), so one Tick
// spans exactly one drop interval. The slot arithmetic in the tests rests on that; give the two
// different lengths and a Tick may drop no ghost, or more than one.
constexpr float kInterval = 0.05f;

// A body of one box part drawn with its own texture.
SkinnedBody* MakeBody(World& w, const char* name, Transform* parent, const Vec3& local) {
    GameObject* go = w.CreateObject(name, parent);
    go->transform().SetLocalPosition(local);
    auto* body = go->AddComponent<SkinnedBody>();
    // The renderer sits on a child object, not on the body itself, so the texture checks below
    // reach it through parts()[0].
    GameObject* part = w.CreateObject(std::string(name) + "_part", &go->transform());
    auto mat = Material::Lit(Color(1));
    mat->SetMainTexture(Texture::Checker(4, 2, Color(1), Color(0, 0, 0, 1)));
    part->AddComponent<MeshRenderer>(PrimitiveType::Box, mat);
    return body;
}

// Each test starts with a configured manager and a two-body hero, but with no target set and
// IsPlaying untouched, so it picks its own order of SetTarget_2, IsPlaying and StartTrail.
struct TrailTest : ::testing::Test {
    World w;
    Trail_manager* tm = nullptr;
    GameObject* hero = nullptr;
    std::vector<SkinnedBody*> bodies;

    void SetUp() override {
        tm = w.CreateObject("Trail_manager")->AddComponent<Trail_manager>();
        tm->mat = Material::Fresnel(Color(0, 0, 0, 1), 1);
        // Must be set before SetTarget_2, which builds one ghost per body and slot from the count
        // it finds at that moment.
        tm->trail_count = 3;
        tm->trail_alpha = 0.8f;
        tm->trail_interval_time = kInterval;
        tm->trail_disappear_speed = 5;
        tm->color_trail = Color(0.2f, 0.6f, 1, 1);
        hero = w.CreateObject("Hero");
        hero->transform().SetPosition(Vec3(1, 0, 1));
        // The order fixes the child indices: Body's ghosts come first, then Cape's. The Cape's
        // offset keeps the two bodies at different positions, so a ghost placed at the wrong body
        // fails the distance check.
        bodies = {MakeBody(w, "Body", &hero->transform(), Vec3(0)),
                  MakeBody(w, "Cape", &hero->transform(), Vec3(0, 1, -0.3f))};
    }
    // Child index is slot + body * trail_count, so slot 1 of the Cape is 1 + 1 * 3 = 4.
    GameObject* Ghost(GameObject* group, size_t i) { return group->transform().GetChild(i)->gameObject(); }
    // One drop interval.
    void Tick() { w.Step(kInterval); }
};

}  // namespace

TEST_F(TrailTest, BuildsOneHiddenGhostPerBodyAndSlotNamedAfterTheBody) {
    EXPECT_EQ(Trail_manager::Instance(), tm);
    EXPECT_FALSE(tm->IsPlaying);
    tm->SetTarget_2(2, bodies);
    GameObject* group = tm->currentGroup();
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->name, "Character_2");
    EXPECT_EQ(group->transform().parent(), &tm->transform());
    EXPECT_TRUE(group->activeSelf());
    ASSERT_EQ(group->transform().childCount(), 6u);
    const char* names[] = {"Body 0", "Body 1", "Body 2", "Cape 0", "Cape 1", "Cape 2"};
    for (size_t i = 0; i < 6; ++i) {
        GameObject* g = Ghost(group, i);
        EXPECT_EQ(g->name, names[i]);
        EXPECT_FALSE(g->activeSelf());
        auto* r = g->GetComponent<MeshRenderer>();
        ASSERT_NE(r, nullptr);
        EXPECT_FALSE(r->castShadows);
        ASSERT_NE(g->GetComponent<Trail_control>(), nullptr);
        // Each ghost wears its own body's texture and the trail colour.
        const auto& tex = bodies[i / 3]->parts()[0]->sharedMaterial()->mainTexture();
        // Integer division maps a ghost back to its body: ghosts 0..2 give bodies[0], ghosts 3..5
        // give bodies[1].
        EXPECT_EQ(r->sharedMaterial()->GetTexture(prop::MainTexture), tex);
        EXPECT_EQ(r->sharedMaterial()->GetColor(prop::FresnelColor), tm->color_trail);
        EXPECT_EQ(r->sharedMaterial()->shader(), ShaderKind::Fresnel);
    }
}

TEST_F(TrailTest, DashingDropsIntoSlots0120OfEachBody) {
    tm->SetTarget_2(2, bodies);
    GameObject* group = tm->currentGroup();
    tm->IsPlaying = true;
    tm->StartTrail();  // the first drop happens at once
    for (int drop = 0; drop < 5; ++drop) {
        if (drop > 0) {
            // The hero has to move before each Tick, because a hero standing still drops nothing.
            // The ghosts must then match the new position, not the one before the step.
            hero->transform().SetPosition(Vec3(1 + drop, 0, 1));
            Tick();
        }
        // Five drops go once round the ring and into it again: drops 0..4 fill slots 0, 1, 2, 0,
        // 1.
        const int slot = drop % 3;
        for (size_t k = 0; k < 2; ++k) {
            GameObject* g = Ghost(group, size_t(slot) + k * 3);
            EXPECT_TRUE(g->activeSelf()) << "drop " << drop << " body " << k;
            EXPECT_NEAR(glm::length(g->transform().position() - bodies[k]->transform().position()), 0.0f, 1e-5f)
                << "drop " << drop << " body " << k;
            auto* tc = g->GetComponent<Trail_control>();
            // Exactly the starting alpha: a ghost must not already have faded in the step that
            // dropped it.
            EXPECT_FLOAT_EQ(tc->currentAlpha(), 0.8f);
            EXPECT_EQ(tc->skinned_mesh_renderer.get(), bodies[k]);
            ASSERT_NE(tc->bakedMesh(), nullptr) << "drop " << drop << " body " << k;
            EXPECT_GT(tc->bakedMesh()->vertices.size(), 0u);
        }
        // The slots not just filled still hold older poses.
        if (drop >= 2) {
            // At drop 4 this is slot 5 % 3 = 2, filled at drop 2 when the hero stood at x = 3,
            // which is 1 + 4 - 2. It also shows that dropped ghosts do not follow the hero.
            const int older = (drop + 1) % 3;  // filled two drops ago
            EXPECT_NEAR(Ghost(group, size_t(older))->transform().position().x, 1 + drop - 2, 1e-5f);
        }
    }
}

TEST_F(TrailTest, AReusedSlotKeepsItsMeshAndRestartsItsFade) {
    tm->SetTarget_2(2, bodies);
    tm->IsPlaying = true;
    tm->StartTrail();
    GameObject* ghost = Ghost(tm->currentGroup(), 0);
    auto* tc = ghost->GetComponent<Trail_control>();
    const auto mesh = tc->bakedMesh();
    const size_t vertices = mesh->vertices.size();
    // The raw buffer address is kept because a reallocated vertex vector could have the same size
    // and still sit elsewhere.
    const Vertex* storage = mesh->vertices.data();
    // Counted after the group is built and the first drop made, so anything created by a later
    // drop shows up as a difference.
    const size_t objects = w.ObjectCount();
    for (int i = 1; i <= 3; ++i) {
        hero->transform().SetPosition(Vec3(1 + i, 0, 1));
        Tick();
    }
    // Slot 0 again after three intervals: same mesh object, re-baked into the
    // same storage, full opacity; dropping made no objects.
    EXPECT_EQ(tc->bakedMesh(), mesh);
    EXPECT_EQ(mesh->vertices.size(), vertices);
    EXPECT_EQ(mesh->vertices.data(), storage);
    EXPECT_EQ(w.ObjectCount(), objects);
    EXPECT_EQ(ghost->GetComponent<MeshRenderer>()->mesh(), mesh);
    EXPECT_FLOAT_EQ(tc->currentAlpha(), 0.8f);
}

TEST_F(TrailTest, SwitchingHeroesShowsTheKeptGroupAgain) {
    tm->SetTarget_2(2, bodies);
    GameObject* first = tm->currentGroup();
    SkinnedBody* other = MakeBody(w, "Other", nullptr, Vec3(5, 0, 0));
    tm->SetTarget_2(5, {other});
    GameObject* second = tm->currentGroup();
    EXPECT_NE(second, first);
    EXPECT_EQ(second->name, "Character_5");
    // One body times three slots; the group is sized by its own hero's bodies, not by the previous
    // hero's six ghosts.
    EXPECT_EQ(second->transform().childCount(), 3u);
    EXPECT_FALSE(first->activeSelf());

    tm->SetTarget_2(2, bodies);
    EXPECT_EQ(tm->currentGroup(), first);
    EXPECT_TRUE(first->activeSelf());
    EXPECT_FALSE(second->activeSelf());
    EXPECT_EQ(tm->groupCount(), 2u);
    // Two children after three SetTarget_2 calls: coming back to id 2 added no third group.
    EXPECT_EQ(tm->transform().childCount(), 2u);
    EXPECT_EQ(first->transform().childCount(), 6u);
}

TEST_F(TrailTest, AStillHeroLeavesNoGhostsAfterTheFirstDrop) {
    tm->SetTarget_2(2, bodies);
    GameObject* group = tm->currentGroup();
    tm->IsPlaying = true;
    tm->StartTrail();
    EXPECT_TRUE(Ghost(group, 0)->activeSelf());
    EXPECT_TRUE(Ghost(group, 3)->activeSelf());
    // At fade speed 5 a 0.05 s step keeps 1 - 5 * 0.05 = 0.75 of the opacity, so 0.8 falls below
    // 0.01 after 16 steps. Forty leave ample room, and any ghost dropped along the way would be
    // caught still showing.
    for (int i = 0; i < 40; ++i) Tick();  // 2 s standing still
    for (size_t i = 0; i < 6; ++i) EXPECT_FALSE(Ghost(group, i)->activeSelf()) << i;
}

TEST_F(TrailTest, NothingDropsWhileNotPlaying) {
    tm->SetTarget_2(2, bodies);
    GameObject* group = tm->currentGroup();
    tm->StartTrail();
    for (int i = 1; i <= 6; ++i) {
        // The hero moves on every step, so only the IsPlaying flag can be what holds the drops
        // back.
        hero->transform().SetPosition(Vec3(1 + i, 0, 1));
        Tick();
    }
    for (size_t i = 0; i < 6; ++i) EXPECT_FALSE(Ghost(group, i)->activeSelf()) << i;
    // Turned on mid-way: the next drop comes.
    tm->IsPlaying = true;
    hero->transform().SetPosition(Vec3(20, 0, 1));
    Tick();
    // Ghosts are counted rather than looked up by index, so the test does not depend on where the
    // ring stands after the idle intervals. One drop shows one ghost for each of the two bodies.
    size_t shown = 0;
    for (size_t i = 0; i < 6; ++i) shown += Ghost(group, i)->activeSelf() ? 1 : 0;
    EXPECT_EQ(shown, 2u);
}

TEST_F(TrailTest, StartTrailNeedsBodiesAndSlots) {
    // A baseline rather than zero, so routines the world may already run do not matter.
    const size_t before = w.RoutineCount();
    tm->StartTrail();  // no bodies yet
    EXPECT_EQ(w.RoutineCount(), before);

    tm->trail_count = 0;
    tm->SetTarget_2(7, bodies);
    EXPECT_EQ(tm->currentGroup()->transform().childCount(), 0u);
    tm->StartTrail();
    EXPECT_EQ(w.RoutineCount(), before);

    tm->trail_count = 3;
    // A different id from the 7 above, whose kept group was built with no slots; id 2 gets a new
    // group with three per body.
    tm->SetTarget_2(2, bodies);
    tm->StartTrail();
    tm->StartTrail();  // a second call restarts the ring rather than running two
    EXPECT_EQ(w.RoutineCount(), before + 1);
}

TEST_F(TrailTest, SingleBodyVariantUsesTrailGhostsUnderTheManager) {
    GameObject* target = bodies[0]->gameObject();
    // Set before SetTarget, which starts the routine itself and makes its first drop inside the
    // call; no StartTrail is needed here.
    tm->IsPlaying = true;
    tm->SetTarget(target);  // its routine drops the first ghost at once
    ASSERT_EQ(tm->transform().childCount(), 3u);
    EXPECT_EQ(tm->transform().GetChild(0)->gameObject()->name, "trail0");
    EXPECT_EQ(tm->transform().GetChild(2)->gameObject()->name, "trail2");
    GameObject* g0 = tm->transform().GetChild(0)->gameObject();
    EXPECT_TRUE(g0->activeSelf());
    EXPECT_NEAR(glm::length(g0->transform().position() - target->transform().position()), 0.0f, 1e-5f);
    // Moving the hero moves the target too, since the body is the hero's child.
    hero->transform().SetPosition(Vec3(3, 0, 1));
    Tick();
    EXPECT_TRUE(tm->transform().GetChild(1)->gameObject()->activeSelf());
    // Standing still: slot 2 stays hidden.
    Tick();
    EXPECT_FALSE(tm->transform().GetChild(2)->gameObject()->activeSelf());

    tm->SetTarget(nullptr);  // none: nothing more is built
    EXPECT_EQ(tm->transform().childCount(), 3u);
}

TEST(TrailGhost, FadesByItsRateAndHidesBelowOnePercent) {
    World w;
    GameObject* bodyObj = w.CreateObject("Body");
    auto* body = bodyObj->AddComponent<SkinnedBody>();
    w.CreateObject("part", &bodyObj->transform())
        ->AddComponent<MeshRenderer>(PrimitiveType::Sphere, Material::Lit(Color(1)));
    GameObject* ghost = w.CreateObject("Body 0");
    auto* r = ghost->AddComponent<MeshRenderer>();
    // The material goes on before init, which sets the starting opacity that is read back below.
    r->SetSharedMaterial(Material::Fresnel(Color(1), 1));
    auto* tc = ghost->AddComponent<Trail_control>();

    tc->init(10, body, 0.5f);
    EXPECT_EQ(r->mesh(), tc->bakedMesh());
    // The body's only part is a sphere, so the baked mesh must have exactly the primitive's vertex
    // count.
    EXPECT_EQ(r->mesh()->vertices.size(), Mesh::Primitive(PrimitiveType::Sphere)->vertices.size());
    EXPECT_FLOAT_EQ(r->material().GetFloat(prop::Alpha), 0.5f);

    // At 60 fps each frame keeps 5/6 of the opacity: 0.5 (5/6)^n < 0.01 first at n = 22.
    float expected = 0.5f;
    for (int frame = 1; frame <= 22; ++frame) {
        w.Step(1.0f / 60);
        // The expected value is multiplied frame by frame, the way the ghost fades, so rounding
        // builds up alike on both sides.
        expected *= 1 - 10.0f / 60;
        EXPECT_NEAR(r->material().GetFloat(prop::Alpha), expected, 1e-5f) << frame;
        EXPECT_EQ(ghost->activeSelf(), frame < 22) << frame;
    }
    EXPECT_LT(tc->currentAlpha(), 0.01f);
    // Checks the frame count itself: after 21 frames the opacity is still about 0.0109, and the
    // 22nd takes it to about 0.0091, the first value under the limit.
    EXPECT_GE(0.5f * std::pow(5.0f / 6.0f, 21.0f), 0.01f);

    // A ghost that was never started does not fade (no material yet).
    GameObject* idle = w.CreateObject("idle");
    // Neither init nor a material is given, so the step below also shows that updating such a
    // ghost does no harm and leaves it active.
    idle->AddComponent<MeshRenderer>();
    idle->AddComponent<Trail_control>();
    w.Step(1.0f / 60);
    EXPECT_TRUE(idle->activeSelf());
}
