// Lifecycle order, activation, handles and deferred destroy of the scene graph.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/World.h"

using namespace eng;

namespace {
// Shared by all Probes: each hook appends one "tag.Hook" entry, and most checks compare the whole
// vector, so a missing, extra or misplaced call fails. It outlives a single test, so it has to be
// cleared before use. LifecycleTest does that in SetUp, while a plain TEST that reads it must
// clear it itself.
std::vector<std::string> g_log;

// Records its lifecycle calls in g_log under its tag, which tells several Probes apart in one log.
// An expected list has to include every hook overridden here, so adding another one changes what
// the tests must expect.
struct Probe : Component {
    std::string tag;
    explicit Probe(std::string t) : tag(std::move(t)) {}
    void Awake() override { g_log.push_back(tag + ".Awake"); }
    void OnEnable() override { g_log.push_back(tag + ".OnEnable"); }
    void Start() override { g_log.push_back(tag + ".Start"); }
    void FixedUpdate() override { g_log.push_back(tag + ".FixedUpdate"); }
    void Update() override { g_log.push_back(tag + ".Update"); }
    void LateUpdate() override { g_log.push_back(tag + ".LateUpdate"); }
    void OnDisable() override { g_log.push_back(tag + ".OnDisable"); }
    void OnDestroy() override { g_log.push_back(tag + ".OnDestroy"); }
};

struct LifecycleTest : ::testing::Test {
    void SetUp() override { g_log.clear(); }
};
}  // namespace

TEST_F(LifecycleTest, HooksRunInEngineOrder) {
    World w;
    GameObject* go = w.CreateObject("a");
    go->AddComponent<Probe>("a");
    // Awake and OnEnable run inside AddComponent when the object is active. Start waits for the
    // next step.
    EXPECT_EQ(g_log, (std::vector<std::string>{"a.Awake", "a.OnEnable"}));
    g_log.clear();
    w.Step(0.02f);  // exactly one fixed step
    EXPECT_EQ(g_log, (std::vector<std::string>{"a.Start", "a.FixedUpdate", "a.Update", "a.LateUpdate"}));
    g_log.clear();
    w.Destroy(go);
    EXPECT_TRUE(g_log.empty()) << "destroy is deferred to the end of the frame";
    // 0.01 s does not fill another fixed step, so no FixedUpdate is expected. The object still
    // gets its Update and LateUpdate in this frame, and only then OnDisable and OnDestroy.
    w.Step(0.01f);
    EXPECT_EQ(g_log, (std::vector<std::string>{"a.Update", "a.LateUpdate", "a.OnDisable", "a.OnDestroy"}));
}

TEST_F(LifecycleTest, ActivatingParentWakesOnlyActiveChildren) {
    World w;
    GameObject* parent = w.CreateObject("p");
    // Switched off before anything is added, so that the AddComponent calls below cannot wake the
    // Probes at once.
    parent->SetActive(false);
    GameObject* child = w.CreateObject("c", &parent->transform());
    GameObject* hidden = w.CreateObject("h", &parent->transform());
    hidden->SetActive(false);
    parent->AddComponent<Probe>("p");
    child->AddComponent<Probe>("c");
    hidden->AddComponent<Probe>("h");
    EXPECT_TRUE(g_log.empty()) << "nothing wakes while its parent is inactive";
    EXPECT_TRUE(child->activeSelf());
    EXPECT_FALSE(child->activeInHierarchy());

    parent->SetActive(true);
    // Parents come before children, and each object finishes Awake and OnEnable before the next
    // one begins. "h" stays asleep because its own flag is off.
    EXPECT_EQ(g_log, (std::vector<std::string>{"p.Awake", "p.OnEnable", "c.Awake", "c.OnEnable"}));
    EXPECT_FALSE(hidden->activeInHierarchy());

    g_log.clear();
    parent->SetActive(false);
    EXPECT_EQ(g_log, (std::vector<std::string>{"p.OnDisable", "c.OnDisable"}));
    g_log.clear();
    // This sets only the object's own flag. The hooks wait until every parent is active too.
    hidden->SetActive(true);  // parent still off
    EXPECT_TRUE(g_log.empty());
    parent->SetActive(true);
    // Awake runs once in a component's life: "p" and "c" were awake before and get OnEnable alone,
    // while "h" becomes active for the first time and gets both.
    EXPECT_EQ(g_log, (std::vector<std::string>{"p.OnEnable", "c.OnEnable", "h.Awake", "h.OnEnable"}));
}

TEST_F(LifecycleTest, StartWaitsUntilEnabled) {
    World w;
    GameObject* go = w.CreateObject("a");
    auto* p = go->AddComponent<Probe>("a");
    // AddComponent has already run Awake and OnEnable, so this adds an OnDisable. The clear below
    // drops all three, leaving only what the steps log.
    p->SetEnabled(false);
    g_log.clear();
    w.Step(1 / 60.0f);
    EXPECT_TRUE(g_log.empty());
    p->SetEnabled(true);
    w.Step(1 / 60.0f);
    // 2/60 s have passed by now: this frame also holds the first fixed step.
    EXPECT_EQ(g_log, (std::vector<std::string>{"a.OnEnable", "a.Start", "a.FixedUpdate", "a.Update", "a.LateUpdate"}));
}

TEST_F(LifecycleTest, RefsReadNullAfterDestroy) {
    World w;
    GameObject* go = w.CreateObject("a");
    GameObject* child = w.CreateObject("b", &go->transform());
    auto* probe = child->AddComponent<Probe>("b");
    // One handle each for the destroyed object, its child and a component on that child, to show
    // that the whole subtree is covered.
    Ref<GameObject> ref(go), childRef(child);
    Ref<Probe> probeRef(probe);
    w.Destroy(go);
    EXPECT_TRUE(ref) << "still alive until the end of the frame";
    w.Step(1 / 60.0f);
    EXPECT_FALSE(ref);
    EXPECT_FALSE(childRef) << "children go with their parent";
    EXPECT_FALSE(probeRef);
    EXPECT_TRUE(ref.IsStale());
    // A new object reusing the slot is not reachable through the old handle.
    GameObject* fresh = w.CreateObject("c");
    EXPECT_FALSE(ref);
    EXPECT_TRUE(Ref<GameObject>(fresh));
}

TEST_F(LifecycleTest, TemplateWakesWholeTreeAfterBuild) {
    // Looks for a Probe that the template adds after this component. On an active object Awake
    // would run within AddComponent and find nothing, so sawProbe is true only if waking waits for
    // the build function to return.
    struct NeedsSibling : Component {
        bool sawProbe = false;
        void Awake() override { sawProbe = GetComponentInChildren<Probe>() != nullptr; }
    };
    World w;
    Template t{"Thing", [](GameObject& root) {
                   // Added before the child on purpose: the other way round, the test would pass
                   // even without the delayed wake.
                   root.AddComponent<NeedsSibling>();
                   GameObject* c = root.world().CreateObject("child", &root.transform());
                   c->AddComponent<Probe>("child");
               }};
    GameObject* go = w.Instantiate(t);
    EXPECT_EQ(go->name, "Thing");
    EXPECT_TRUE(go->GetComponent<NeedsSibling>()->sawProbe);
    EXPECT_EQ(go->transform().Find("child")->gameObject()->GetComponent<Probe>()->tag, "child");
}

TEST_F(LifecycleTest, FindsComponentsInChildrenAndParents) {
    World w;
    GameObject* a = w.CreateObject("a");
    GameObject* b = w.CreateObject("b", &a->transform());
    GameObject* c = w.CreateObject("c", &b->transform());
    auto* pc = c->AddComponent<Probe>("c");
    auto* pa = a->AddComponent<Probe>("a");
    EXPECT_EQ(b->GetComponentInChildren<Probe>(), pc);
    EXPECT_EQ(b->GetComponentInParent<Probe>(), pa);
    // The search begins with the object itself, so a's own Probe is found before the one on its
    // grandchild "c".
    EXPECT_EQ(a->GetComponentInChildren<Probe>(), pa);
    c->SetActive(false);
    // Inactive objects are skipped unless true is passed, as in the next call.
    EXPECT_EQ(b->GetComponentInChildren<Probe>(), nullptr);
    EXPECT_EQ(b->GetComponentInChildren<Probe>(true), pc);
    std::vector<Probe*> all;
    a->GetComponentsInChildren(all, true);
    EXPECT_EQ(all.size(), 2u);
}

TEST(SceneLoad, KeepsPersistentObjectsAndDestroysTheRest) {
    g_log.clear();
    World w;
    int built = 0;
    w.RegisterScene(0, "loading", [&](World& world) {
        ++built;
        world.CreateObject("loading-screen")->AddComponent<Probe>("screen");
    });
    w.RegisterScene(1, "game", [&](World& world) { world.CreateObject("level"); });
    // Builds the scene at once, without a step, which is why Find sees the loading screen below.
    w.LoadSceneNow(0);
    GameObject* keeper = w.CreateObject("manager");
    GameObject* keptChild = w.CreateObject("part", &keeper->transform());
    // Called on the child, yet the check on keeperRef shows that the root survives the load as
    // well.
    w.DontDestroyOnLoad(keptChild);  // marks the root
    Ref<GameObject> keeperRef(keeper);
    Ref<GameObject> screen(w.Find("loading-screen"));
    ASSERT_TRUE(screen);

    w.LoadScene(1);
    EXPECT_TRUE(screen) << "a load happens at the end of the frame";
    w.Step(1 / 60.0f);
    EXPECT_FALSE(screen);
    EXPECT_TRUE(keeperRef);
    EXPECT_NE(w.Find("level"), nullptr);
    EXPECT_EQ(w.activeScene(), 1);
    // Loading scene 1 must not run the builder of scene 0 again.
    EXPECT_EQ(built, 1);
    EXPECT_NE(std::find(g_log.begin(), g_log.end(), "screen.OnDestroy"), g_log.end());
}

TEST(SceneLoad, AFrameThatLoadsASceneDrawsNothingAndTheNextDrawsItStarted) {
    // The scene's camera is placed in Start, as a game's rig is: a picture of
    // the frame that built the scene would show it unplaced.
    struct Rig : Component {
        bool* started;
        void Start() override { *started = true; }
    };
    struct Painter : System {
        std::vector<bool>* pictures;  // per drawn frame: had the rig started?
        bool* started;
        // Adds one entry per drawn frame, so the length of the vector counts the pictures and each
        // value tells whether Start had run by then.
        void Render(World&) override { pictures->push_back(*started); }
    };
    bool started = false;
    std::vector<bool> pictures;
    World w;
    // The world takes ownership of the system. The returned raw pointer is used only to hand over
    // the two addresses before the first step.
    auto* painter = w.AddSystem(std::make_unique<Painter>());
    painter->pictures = &pictures;
    painter->started = &started;
    w.RegisterScene(0, "loading", [](World&) {});
    // Setting the pointer after AddComponent is early enough, because Start does not run before a
    // later step.
    w.RegisterScene(1, "game", [&](World& world) { world.CreateObject("rig")->AddComponent<Rig>()->started = &started; });
    w.LoadSceneNow(0);
    w.Step(1 / 60.0f);
    EXPECT_FALSE(w.sceneLoadedThisFrame());
    // LoadSceneNow ran outside a step, so this frame does not count as a loading frame and is
    // drawn.
    EXPECT_EQ(pictures.size(), 1u);
    w.LoadScene(1);
    // The scene is built at the end of this step, too late for its Start, so the picture count
    // must stay at 1.
    w.Step(1 / 60.0f);
    EXPECT_TRUE(w.sceneLoadedThisFrame());
    EXPECT_EQ(pictures.size(), 1u) << "the loading frame is not drawn";
    EXPECT_FALSE(w.sceneStartedThisFrame());
    w.Step(1 / 60.0f);
    ASSERT_EQ(pictures.size(), 2u);
    EXPECT_TRUE(pictures[1]) << "the first picture of the scene comes after its Start";
    EXPECT_TRUE(w.sceneStartedThisFrame()) << "the scene's first frame is told apart";
    w.Step(1 / 60.0f);
    EXPECT_FALSE(w.sceneStartedThisFrame());
    // A background load behaves the same at its activation.
    started = false;
    // Loads the scene that is already active once more, which builds a new Rig. The flag was
    // cleared first, so only the new Rig's Start can set it again.
    auto op = w.LoadSceneAsync(1);
    while (!op->isDone) w.Step(1 / 60.0f);
    EXPECT_TRUE(w.sceneLoadedThisFrame());
    // Taken after the loop, so the test need not assume how many frames the background load took
    // or drew.
    const size_t before = pictures.size();
    w.Step(1 / 60.0f);
    ASSERT_EQ(pictures.size(), before + 1);
    EXPECT_TRUE(pictures.back());
}

TEST(SceneLoad, BackgroundLoadHoldsActivation) {
    World w;
    w.RegisterScene(0, "loading", [](World&) {});
    w.RegisterScene(1, "game", [](World& world) { world.CreateObject("level"); });
    w.LoadSceneNow(0);
    auto op = w.LoadSceneAsync(1);
    // Set before the first step, so the load has no chance to activate on its own.
    op->allowSceneActivation = false;
    for (int i = 0; i < 20; ++i) w.Step(1 / 60.0f);
    // A held load stops at 0.9 however many frames pass. The last tenth stands for the activation,
    // which takes one step once it is allowed.
    EXPECT_FLOAT_EQ(op->progress, 0.9f);
    EXPECT_FALSE(op->isDone);
    EXPECT_EQ(w.Find("level"), nullptr);
    op->allowSceneActivation = true;
    w.Step(1 / 60.0f);
    EXPECT_TRUE(op->isDone);
    EXPECT_EQ(op->progress, 1.0f);
    EXPECT_NE(w.Find("level"), nullptr);
}

TEST(TransformTest, ParentingKeepsWorldPoseOrLocalPose) {
    World w;
    GameObject* p = w.CreateObject("p");
    p->transform().SetPosition({10, 0, 0});
    p->transform().SetEulerAngles({0, 90, 0});
    GameObject* c = w.CreateObject("c");
    c->transform().SetPosition({10, 0, 1});
    // True keeps the world pose and works out the local one. The child is (0, 0, 1) away from the
    // parent in the world. Yaw 90 turns local right into world (0, 0, -1), so that offset becomes
    // (-1, 0, 0) in the parent's space.
    c->transform().SetParent(&p->transform(), true);
    EXPECT_NEAR(glm::distance(c->transform().position(), Vec3(10, 0, 1)), 0, 1e-5);
    EXPECT_NEAR(glm::distance(c->transform().localPosition(), Vec3(-1, 0, 0)), 0, 1e-5);

    GameObject* d = w.CreateObject("d");
    d->transform().SetLocalPosition({0, 0, 1});
    // False keeps the local pose, so the object moves in the world: local (0, 0, 1) turns into
    // world (1, 0, 0), and added to the parent's (10, 0, 0) it gives (11, 0, 0).
    d->transform().SetParent(&p->transform(), false);
    EXPECT_NEAR(glm::distance(d->transform().position(), Vec3(11, 0, 0)), 0, 1e-5)
        << "yaw 90 turns local forward into world right";
    EXPECT_NEAR(glm::distance(p->transform().forward(), Vec3(1, 0, 0)), 0, 1e-5);
}

TEST(TransformTest, EulerRoundTrip) {
    const Vec3 cases[] = {{0, 0, 0}, {30, 45, 60}, {350, 10, 5}, {0, 180, 0}, {80, 270, 0}};
    for (const Vec3& e : cases) {
        Quat q = math::Euler(e);
        Quat back = math::Euler(math::ToEuler(q));
        // Compares the rotations, not the angles, because different triples can mean the same
        // rotation: (0, 180, 0) equals (180, 0, 180).
        EXPECT_LT(math::Angle(q, back), 0.01f) << e.x << "," << e.y << "," << e.z;
    }
    // A round trip would also succeed if both functions swapped the axes in the same way. This
    // ties the y angle to its own slot.
    EXPECT_NEAR(math::ToEuler(math::Euler(30, 45, 60)).y, 45, 1e-3);
}

namespace {
// Components update by ExecutionOrder, then by creation, however they arrive:
// a batch at the start, more in a later frame (some earlier in the order
// than every one before), gaps left by destroyed ones.
struct Ordered : Component {
    int order = 0;
    std::string name;
    // Must be set before the first step, since Update uses it unchecked.
    std::vector<std::string>* log = nullptr;
    // The tests set order only after AddComponent has returned, so the world cannot rely on a
    // value read during creation.
    int ExecutionOrder() const override { return order; }
    void Update() override { log->push_back(name); }
};

TEST(UpdateOrder, ByExecutionOrderThenCreationAsComponentsComeAndGo) {
    World w;
    std::vector<std::string> log;
    auto add = [&](const char* name, int order) {
        auto* c = w.CreateObject(name)->AddComponent<Ordered>();
        c->order = order;
        c->name = name;
        c->log = &log;
        return c;
    };
    add("a0", 0);
    Ordered* b10 = add("b10", 10);
    add("c-5", -5);
    add("d0", 0);
    w.Step(0.02f);
    // a0 and d0 share order 0 and keep the order in which they were created.
    EXPECT_EQ(log, (std::vector<std::string>{"c-5", "a0", "d0", "b10"}));

    log.clear();
    add("e5", 5);
    add("f-9", -9);
    add("g10", 10);
    // Leaves a gap at order 10 in the same frame in which g10 arrives with that order.
    w.Destroy(b10->gameObject());
    w.Step(0.02f);  // the newcomers start this frame; the destroyed one still updates
    log.clear();
    w.Step(0.02f);
    // f-9 goes ahead of every older component, e5 lands between d0 and g10, and b10 is gone.
    EXPECT_EQ(log, (std::vector<std::string>{"f-9", "c-5", "a0", "d0", "e5", "g10"}));
}

// Pooled objects go off and on all the time: each comes back to its own
// place in the order, whether its object or the component was switched, and
// one switched on during a pass runs from the next frame.
TEST(UpdateOrder, SwitchedOffAndOnAgainComesBackToItsPlace) {
    World w;
    std::vector<std::string> log;
    auto add = [&](const char* name, int order) {
        auto* c = w.CreateObject(name)->AddComponent<Ordered>();
        c->order = order;
        c->name = name;
        c->log = &log;
        return c;
    };
    Ordered* a = add("a0", 0);
    Ordered* b = add("b5", 5);
    add("c10", 10);
    w.Step(0.02f);
    const std::vector<std::string> all{"a0", "b5", "c10"};
    EXPECT_EQ(log, all);

    log.clear();
    // One is switched off through its object and the other through the component, so both ways are
    // covered.
    b->gameObject()->SetActive(false);
    a->SetEnabled(false);
    w.Step(0.02f);
    EXPECT_EQ(log, (std::vector<std::string>{"c10"}));

    log.clear();
    a->SetEnabled(true);
    b->gameObject()->SetActive(true);
    w.Step(0.02f);
    EXPECT_EQ(log, all);

    // The waker, between them in the order, wakes a0 (before it) and b5
    // (after it) in the middle of the pass.
    struct Waker : Component {
        std::vector<Component*> wake;
        void Update() override {
            for (Component* c : wake) c->gameObject()->SetActive(true);
            // Emptied after use, so the objects are woken in one pass only.
            wake.clear();
        }
    };
    auto* waker = w.CreateObject("waker")->AddComponent<Waker>();
    // Brings the waker into the update order while its list is still empty, so that it is already
    // running when a0 and b5 go off.
    w.Step(0.02f);
    a->gameObject()->SetActive(false);
    b->gameObject()->SetActive(false);
    waker->wake = {a, b};
    log.clear();
    w.Step(0.02f);
    // b5 comes after the waker in the order and was active by the time its turn came, yet it must
    // not run in this pass. Neither may a0, whose place had already gone by.
    EXPECT_EQ(log, (std::vector<std::string>{"c10"}));
    log.clear();
    w.Step(0.02f);
    EXPECT_EQ(log, all);
}
}  // namespace
