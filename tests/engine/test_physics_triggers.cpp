// Trigger enter and exit: once per change, both sides, the layer matrix,
// run-time switches of trigger, layer and enabled state.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/World.h"
#include "engine/physics/PhysicsWorld.h"

using namespace eng;

// Numbered layers of the test's own (the engine names none of them).
constexpr int kPlayer = 2;
constexpr int kEnemy = 3;

namespace {

struct Events : Component {
    std::vector<std::string> log;
    void OnTriggerEnter(Collider* other) override { log.push_back("enter " + other->gameObject()->name); }
    void OnTriggerExit(Collider* other) override { log.push_back("exit " + other->gameObject()->name); }
};

struct TriggerTest : ::testing::Test {
    World w;
    void SetUp() override {
        Physics::ResetCollisionMatrix();
        PhysicsWorld::Of(w);
    }
    void TearDown() override { Physics::ResetCollisionMatrix(); }
    void Steps(int n) {
        for (int i = 0; i < n; ++i) w.Step(0.02f);
    }
    GameObject* Sphere(const char* name, Vec3 at, bool trigger, float r = 0.5f) {
        GameObject* go = w.CreateObject(name);
        go->transform().SetPosition(at);
        auto* s = go->AddComponent<SphereCollider>();
        s->radius = r;
        s->isTrigger = trigger;
        go->AddComponent<Events>();
        return go;
    }
    static std::vector<std::string>& Log(GameObject* go) { return go->GetComponent<Events>()->log; }
};

using Strings = std::vector<std::string>;

// Two volumes moving toward each other, through each other and apart: on
// kinematic bodies, one bodiless side, or as parts of two characters.
TEST_F(TriggerTest, MovingVolumesEnterAndExitExactlyOnceEach) {
    enum Carrier { Body, Bare, Character };
    struct Case {
        bool aTrigger, bTrigger;
        Carrier a, b;
    };
    Case cases[] = {{true, true, Body, Body},           {true, false, Body, Bare},
                    {false, true, Body, Bare},          {true, true, Bare, Body},
                    {true, true, Character, Character}, {true, false, Character, Bare}};
    for (Case c : cases) {
        SCOPED_TRACE(testing::Message() << c.aTrigger << c.bTrigger << c.a << c.b);
        auto make = [&](const char* name, Vec3 at, bool trigger, Carrier carrier) {
            if (carrier != Character) {
                GameObject* go = Sphere(name, at, trigger);
                if (carrier == Body) go->AddComponent<Rigidbody>()->SetKinematic(true);
                return go;
            }
            // A limb without a body of its own, under a character's mover.
            GameObject* root = w.CreateObject(std::string(name) + "_root");
            root->transform().SetPosition(at + Vec3(0, 0, 3));
            root->AddComponent<CharacterController>()->radius = 0.2f;
            GameObject* limb = Sphere(name, at, trigger);
            limb->transform().SetParent(&root->transform());
            return limb;
        };
        GameObject* a = make("a", {-3, 0, 0}, c.aTrigger, c.a);
        GameObject* b = make("b", {3, 0, 0}, c.bTrigger, c.b);
        for (int i = 0; i < 60; ++i) {  // 0.1 per step each: they meet, cross and part
            a->transform().Translate({0.1f, 0, 0});
            b->transform().Translate({-0.1f, 0, 0});
            Steps(1);
        }
        EXPECT_EQ(Log(a), (Strings{"enter b", "exit b"}));
        EXPECT_EQ(Log(b), (Strings{"enter a", "exit a"}));
        w.Destroy(a->transform().root()->gameObject());
        w.Destroy(b->transform().root()->gameObject());
        Steps(1);
    }
}

// Scenery against scenery never reports, even moving: a section dropping in
// with a crate's trigger resting on its floor must not break the crate.
TEST_F(TriggerTest, MovedSceneryDoesNotTriggerScenery) {
    GameObject* section = w.CreateObject("section");
    GameObject* floor = w.CreateObject("floor", &section->transform());
    floor->AddComponent<BoxCollider>()->size = {10, 1, 10};
    floor->AddComponent<Events>();
    GameObject* crate = Sphere("crate", {0, 0.6f, 0}, true);
    crate->transform().SetParent(&section->transform());
    section->transform().SetPosition({0, 20, 0});
    for (int i = 0; i < 40; ++i) {
        section->transform().Translate({0, -0.5f, 0});
        Steps(1);
    }
    EXPECT_TRUE(Log(crate).empty());
    EXPECT_TRUE(Log(floor).empty());
    // A character walking into it does break it.
    GameObject* hero = w.CreateObject("hero");
    hero->transform().SetPosition({0, 0.05f, -3});
    auto* cc = hero->AddComponent<CharacterController>();
    cc->center = {0, 1, 0};
    for (int i = 0; i < 30; ++i) {
        cc->Move({0, -0.1f, 0.1f});
        Steps(1);
    }
    EXPECT_EQ(Log(crate), (Strings{"enter hero"}));
}

TEST_F(TriggerTest, SolidPairsAndUnmovedSceneryReportNothing) {
    GameObject* a = Sphere("a", {0, 0, 0}, false);
    GameObject* b = Sphere("b", {0.5f, 0, 0}, false);
    // A trigger resting in the floor, neither ever moving: scenery.
    GameObject* floor = w.CreateObject("floor");
    floor->AddComponent<BoxCollider>()->size = {10, 1, 10};
    floor->AddComponent<Events>();
    floor->transform().SetPosition({0, -5, 0});
    GameObject* pad = Sphere("pad", {0, -4.5f, 0}, true);
    Steps(5);
    EXPECT_TRUE(Log(a).empty());
    EXPECT_TRUE(Log(b).empty());
    EXPECT_TRUE(Log(pad).empty());
    EXPECT_TRUE(Log(floor).empty());
}

TEST_F(TriggerTest, ChildColliderReportsToItsRigidbodyObjectToo) {
    GameObject* body = w.CreateObject("body");
    body->AddComponent<Rigidbody>()->SetKinematic(true);
    body->AddComponent<Events>();
    GameObject* limb = w.CreateObject("limb", &body->transform());
    auto* s = limb->AddComponent<SphereCollider>();
    s->isTrigger = true;
    limb->AddComponent<Events>();
    GameObject* other = Sphere("other", {5, 0, 0}, false);
    Steps(1);
    EXPECT_EQ(s->attachedRigidbody(), body->GetComponent<Rigidbody>());
    other->transform().SetPosition({0.2f, 0, 0});
    Steps(1);
    EXPECT_EQ(Log(limb), (Strings{"enter other"}));
    EXPECT_EQ(Log(body), (Strings{"enter other"}));
    EXPECT_EQ(Log(other), (Strings{"enter limb"}));
}

TEST_F(TriggerTest, LayerMatrixDecidesWhichPairsReport) {
    int player = kPlayer, enemy = kEnemy;
    Physics::IgnoreLayerCollision(player, enemy);
    EXPECT_TRUE(Physics::GetIgnoreLayerCollision(enemy, player));
    GameObject* a = Sphere("a", {0, 0, 0}, true);
    GameObject* b = Sphere("b", {0.3f, 0, 0}, true);
    a->AddComponent<Rigidbody>()->SetKinematic(true);  // not scenery
    a->SetLayer(player);
    b->SetLayer(enemy);
    Steps(2);
    EXPECT_TRUE(Log(a).empty());
    // Moving b to a layer that meets Player starts the contact...
    b->SetLayer(Layers::kDefault);
    Steps(2);
    EXPECT_EQ(Log(a), (Strings{"enter b"}));
    // ...and back to an ignored one ends it.
    b->SetLayer(enemy);
    Steps(2);
    EXPECT_EQ(Log(a), (Strings{"enter b", "exit b"}));
    // Changing the matrix itself re-filters live colliders.
    Physics::IgnoreLayerCollision(player, enemy, false);
    Steps(2);
    EXPECT_EQ(Log(a), (Strings{"enter b", "exit b", "enter b"}));
}

TEST_F(TriggerTest, SwitchingTriggerAndEnabledEndsAndRestartsContacts) {
    GameObject* a = Sphere("a", {0, 0, 0}, true);
    GameObject* b = Sphere("b", {0.3f, 0, 0}, false);
    auto* col = a->GetComponent<SphereCollider>();
    a->AddComponent<Rigidbody>()->SetKinematic(true);
    Steps(1);
    EXPECT_EQ(Log(b), (Strings{"enter a"}));
    col->isTrigger = false;  // both solid: no trigger pair any more
    col->Refresh();
    Steps(1);
    EXPECT_EQ(Log(b), (Strings{"enter a", "exit a"}));
    col->isTrigger = true;
    col->Refresh();
    Steps(1);
    col->SetEnabled(false);
    Steps(1);
    EXPECT_FALSE(col->InWorld());
    EXPECT_EQ(Log(b), (Strings{"enter a", "exit a", "enter a", "exit a"}));
    col->SetEnabled(true);
    Steps(1);
    // Deactivating the object ends the contact: only the active side hears it.
    a->SetActive(false);
    Steps(1);
    EXPECT_EQ(Log(b), (Strings{"enter a", "exit a", "enter a", "exit a", "enter a", "exit a"}));
    EXPECT_EQ(Log(a), (Strings{"enter b", "exit b", "enter b", "exit b", "enter b"}));
}

// Callbacks come after the step in one order: exits then enters, by the
// colliders' creation order, whatever order Bullet found them in.
TEST_F(TriggerTest, CallbacksArriveInCreationOrder) {
    GameObject* probe = Sphere("probe", {10, 0, 0}, true, 2.0f);
    probe->AddComponent<Rigidbody>()->SetKinematic(true);
    std::vector<GameObject*> others;
    const char* names[] = {"o0", "o1", "o2", "o3"};
    for (int i = 0; i < 4; ++i) others.push_back(Sphere(names[i], {-1.5f + float(3 - i), 0, 0}, false, 0.3f));
    Steps(1);
    probe->transform().SetPosition({0, 0, 0});
    Steps(1);
    EXPECT_EQ(Log(probe), (Strings{"enter o0", "enter o1", "enter o2", "enter o3"}));
    probe->transform().SetPosition({10, 0, 0});
    Steps(1);
    EXPECT_EQ(Log(probe).size(), 8u);
    EXPECT_EQ(Log(probe)[4], "exit o0");
    EXPECT_EQ(Log(probe)[7], "exit o3");
}

// A component that deactivates its own object from inside the callback
// (a pooled projectile) must not upset the rest of the delivery.
TEST_F(TriggerTest, CallbackMayDeactivateItsObject) {
    struct Knife : Component {
        int hits = 0;
        void OnTriggerEnter(Collider*) override {
            ++hits;
            gameObject()->SetActive(false);
        }
    };
    GameObject* knife = Sphere("knife", {5, 0, 0}, true);
    auto* k = knife->AddComponent<Knife>();
    knife->AddComponent<Rigidbody>()->SetKinematic(true);
    GameObject* t1 = Sphere("t1", {0, 0, 0}, false);
    GameObject* t2 = Sphere("t2", {0.1f, 0, 0}, false);
    Steps(1);
    knife->transform().SetPosition({0.05f, 0, 0});
    Steps(1);
    EXPECT_EQ(k->hits, 1);
    EXPECT_FALSE(knife->activeSelf());
    Steps(2);
    EXPECT_EQ(Log(t1), (Strings{"enter knife", "exit knife"}));
    EXPECT_EQ(Log(t2), (Strings{"enter knife", "exit knife"}));
}

}  // namespace

namespace {
// The parts of one character (under one mover) never meet each other or its
// capsule; another character's parts do.
TEST_F(TriggerTest, OneCharactersPartsDoNotMeetEachOther) {
    auto character = [&](const char* name, Vec3 at) {
        GameObject* root = w.CreateObject(name);
        root->transform().SetPosition(at);
        auto* cc = root->AddComponent<CharacterController>();
        cc->center = {0, 1, 0};
        root->AddComponent<Events>();
        for (int i = 0; i < 2; ++i) {
            GameObject* limb = w.CreateObject(std::string(name) + "_hand" + std::to_string(i), &root->transform());
            limb->transform().SetLocalPosition({at.x > 0 ? -0.6f : 0.6f, 1 + 0.2f * float(i), 0});  // reaching out
            auto* s = limb->AddComponent<SphereCollider>();
            s->radius = 0.3f;
            s->isTrigger = true;
            limb->AddComponent<Rigidbody>()->SetKinematic(true);
            limb->AddComponent<Events>();
        }
        return root;
    };
    GameObject* a = character("a", {0, 0, 0});
    GameObject* b = character("b", {5, 0, 0});
    Steps(2);
    EXPECT_TRUE(Log(a).empty());
    EXPECT_TRUE(Log(a->transform().GetChild(0)->gameObject()).empty());
    // b walks into a: its capsule is blocked by a's capsule (the hands are
    // triggers), and the hands of each report the other's parts.
    auto* cc = b->GetComponent<CharacterController>();
    for (int i = 0; i < 40; ++i) {
        cc->Move({-0.1f, 0, 0});
        Steps(1);
    }
    EXPECT_NEAR(b->transform().position().x, 2 * cc->radius, 0.05f);
    GameObject* aHand = a->transform().GetChild(0)->gameObject();
    bool sawB = false;
    for (auto& e : Log(aHand)) {
        EXPECT_EQ(e.find("enter a"), std::string::npos) << e;
        sawB = sawB || e.rfind("enter b", 0) == 0;
    }
    EXPECT_TRUE(sawB);
}
}  // namespace

namespace {
// A scene load destroys the old scene's colliders mid-contact: no callback
// reaches a dead object, and the kept object meets the new scene's volume.
TEST_F(TriggerTest, SceneLoadDropsTheOldSceneCleanly) {
    GameObject* hero = Sphere("hero", {0, 0, 0}, false);
    hero->AddComponent<Rigidbody>()->SetKinematic(true);
    w.DontDestroyOnLoad(hero);
    w.RegisterScene(1, "arena", [](World& world) {
        GameObject* pad = world.CreateObject("pad");
        auto* s = pad->AddComponent<SphereCollider>();
        s->isTrigger = true;
        pad->AddComponent<Events>();
    });
    w.LoadSceneNow(1);
    Steps(1);
    EXPECT_EQ(Log(hero), (Strings{"enter pad"}));
    w.LoadScene(1);  // at the end of the next frame
    Steps(3);
    EXPECT_EQ(Log(hero), (Strings{"enter pad", "enter pad"}));  // the new pad; the old one left no exit
    GameObject* pad = w.Find("pad");
    ASSERT_NE(pad, nullptr);
    EXPECT_EQ(Log(pad), (Strings{"enter hero"}));
}
}  // namespace

namespace {
// Whether two trigger volumes touch, for the shapes whose touch is worked out
// without the library's narrowphase (spheres, capsules, a sphere and a box)
// and one it still does (two boxes): just touching counts, a hair apart not.
TEST_F(TriggerTest, RoundShapesAndBoxesTouchExactlyWhenTheyMeet) {
    enum Kind { Ball, Upright, Lying, Box, TurnedBox };
    struct Case {
        Kind a, b;
        float gap;  // along x, between the surfaces
        bool touch;
    };
    const Case cases[] = {
        {Ball, Ball, -0.01f, true},        {Ball, Ball, 0.01f, false},
        {Upright, Upright, -0.01f, true},  {Upright, Upright, 0.01f, false},
        {Upright, Lying, -0.01f, true},    {Lying, Upright, 0.01f, false},
        {Ball, Box, -0.01f, true},         {Ball, Box, 0.01f, false},
        {TurnedBox, Ball, -0.01f, true},   {TurnedBox, Ball, 0.01f, false},
        {Box, Box, -0.01f, true},          {Box, Box, 0.01f, false},
    };
    // Half widths along x: ball and capsules 0.5, box 0.5, the box turned
    // 45 degrees about y reaches sqrt(0.5) to its edge.
    auto halfWidth = [](Kind k) { return k == TurnedBox ? 0.70710678f : 0.5f; };
    int lane = 0;
    std::vector<std::pair<GameObject*, bool>> probes;
    for (const Case& c : cases) {
        const float z = float(lane++) * 5.0f;
        auto make = [&](const char* name, Kind k, float x) {
            GameObject* go = w.CreateObject(name);
            go->transform().SetPosition({x, 1, z});
            switch (k) {
                case Ball: go->AddComponent<SphereCollider>()->radius = 0.5f; break;
                case Upright:
                case Lying: {
                    auto* cap = go->AddComponent<CapsuleCollider>();
                    cap->radius = 0.5f;
                    cap->height = 2;
                    cap->direction = k == Upright ? 1 : 2;  // lying along z
                    break;
                }
                case Box: go->AddComponent<BoxCollider>()->size = {1, 1, 1}; break;
                case TurnedBox:
                    go->transform().SetRotation(glm::angleAxis(0.7853982f, Vec3(0, 1, 0)));
                    go->AddComponent<BoxCollider>()->size = {1, 1, 1};
                    break;
            }
            go->GetComponent<Collider>()->isTrigger = true;
            go->AddComponent<Rigidbody>()->SetKinematic(true);  // not scenery
            go->AddComponent<Events>();
            return go;
        };
        GameObject* a = make("a", c.a, 0);
        make("b", c.b, halfWidth(c.a) + halfWidth(c.b) + c.gap);
        probes.emplace_back(a, c.touch);
    }
    Steps(2);
    for (size_t i = 0; i < probes.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "case " << i << " (" << cases[i].a << " against " << cases[i].b
                                        << ", gap " << cases[i].gap << ")");
        EXPECT_EQ(Log(probes[i].first), probes[i].second ? Strings{"enter b"} : Strings{});
    }
}
}  // namespace
