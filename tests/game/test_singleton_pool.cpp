// The single-instance base of the persistent managers and the object pool.
#include <gtest/gtest.h>

#include "GameFixture.h"
#include "engine/core/World.h"
#include "game/Utility/ObjectPool.h"
#include "game/Utility/Singleton.h"

using Kovalt::Utility::ObjectPool;
using namespace eng;

namespace {

// Checks that the singleton base keeps one live instance per concrete type through scene reloads,
// and that the object pool hands stored components back in the right order and reports destroyed
// ones as absent. Scene 1 builds a manager on each load, so loading it twice produces the
// duplicate that has to go. The pool is tried with both kinds of key: a type key works as a stack,
// a string key as a queue.
struct Counted : Kovalt::Singleton<Counted> {
    // The counters are static, so they add up over all copies and outlive a destroyed one; SetUp
    // has to reset them for each test.
    static inline int awakes = 0, updates = 0;
    int value = 0;
    void OnAwake() override { ++awakes; }
    void Update() override { ++updates; }
};
// No test creates one, so its instance must stay null even while Counted has one.
struct Other : Kovalt::Singleton<Other> {};

struct Body : Component {};
// Derives from Body so that one object can be stored under its base type.
struct Heavy : Body {};

struct SingletonTest : testgame::GameFixture {
    void SetUp() override {
        GameFixture::SetUp();
        Counted::awakes = Counted::updates = 0;
        // The scene is only registered here; a test that wants a manager has to load it.
        world.RegisterScene(1, "Game", [](World& w) { w.CreateObject("Counted")->AddComponent<Counted>(); });
    }
};

}  // namespace

TEST_F(SingletonTest, InstanceIsNullBeforeTheFirstManagerWakes) {
    EXPECT_EQ(Counted::Instance(), nullptr);
    EXPECT_EQ(Other::Instance(), nullptr);
}

TEST_F(SingletonTest, ReloadKeepsTheFirstCopyAndDestroysTheNewOne) {
    world.LoadSceneNow(1);
    Counted* first = Counted::Instance();
    ASSERT_NE(first, nullptr);
    // The mark shows later that the surviving instance is this object with its state and not a
    // fresh one.
    first->value = 42;
    EXPECT_EQ(Other::Instance(), nullptr) << "one slot per concrete type";

    world.LoadSceneNow(1);
    // One step gives one update for one manager; a duplicate still alive would make it two.
    world.Step(1.0f / 60);
    EXPECT_EQ(Counted::Instance(), first);
    EXPECT_EQ(first->value, 42);
    EXPECT_EQ(Counted::awakes, 1) << "the copy's OnAwake never runs";
    EXPECT_EQ(Counted::updates, 1) << "only the first copy updates";
    EXPECT_EQ(world.ObjectCount(), 1u) << "the copy's whole object is gone";
}

TEST_F(SingletonTest, DestroyedInstanceReadsAsNullAndANewOneRegisters) {
    world.LoadSceneNow(1);
    // The slot must read as null once the object is gone, and must then accept the manager of the
    // next load, whose OnAwake brings the count to 2.
    world.Destroy(Counted::Instance()->gameObject());
    world.Step(1.0f / 60);
    EXPECT_EQ(Counted::Instance(), nullptr);
    world.LoadSceneNow(1);
    EXPECT_NE(Counted::Instance(), nullptr);
    EXPECT_EQ(Counted::awakes, 2);
}

TEST_F(SingletonTest, DataManagerSurvivesReloadWithProfileAndCatalogues) {
    // Scene 1 is registered again, this time to build a DataManager in place of the counter.
    world.RegisterScene(1, "Game", [](World& w) {
        auto* dm = w.CreateObject("DataManager")->AddComponent<Kovalt::Manager::DataManager>();
        dm->heroDataJson = testgame::kHeroes;
        dm->levelDataJson = testgame::kLevels;
    });
    world.LoadSceneNow(1);
    auto* dm = Kovalt::Manager::DataManager::Instance();
    ASSERT_NE(dm, nullptr);
    dm->userData.coin = 1234;  // in memory only
    world.LoadSceneNow(1);
    world.Step(1.0f / 60);
    EXPECT_EQ(Kovalt::Manager::DataManager::Instance(), dm);
    EXPECT_EQ(dm->userData.coin, 1234) << "the profile was not loaded again";
    EXPECT_EQ(dm->heroesData.size(), 3u);
    EXPECT_EQ(dm->levelDatas.size(), 4u);
    // One prepare call over two loads shows that the duplicate did not go through the start-up
    // work.
    EXPECT_EQ(analytics.prepareCalls, 1);
}

// ---- ObjectPool -------------------------------------------------------------------------

struct PoolTest : testgame::GameFixture {
    Body* MakeBody(const char* name = "body") { return world.CreateObject(name)->AddComponent<Body>(); }
};

TEST_F(PoolTest, TypeKeyIsAStack) {
    EXPECT_FALSE(ObjectPool::Get<Body>()) << "never stored";
    Body* a = MakeBody("a");
    Body* b = MakeBody("b");
    ObjectPool::Set<Body>(a);
    ObjectPool::Set<Body>(b);
    // Last in, first out: b was stored after a and comes back before it.
    EXPECT_EQ(ObjectPool::Get<Body>().get(), b);
    EXPECT_EQ(ObjectPool::Get<Body>().get(), a);
    EXPECT_FALSE(ObjectPool::Get<Body>());
}

TEST_F(PoolTest, StringKeyIsAQueueThatKeepsOrderAcrossGrowth) {
    std::vector<Body*> bodies;
    for (int i = 0; i < 20; ++i) bodies.push_back(MakeBody());
    // Interleave stores and takes so the ring wraps before it grows.
    for (int i = 0; i < 6; ++i) ObjectPool::Set<Body>("rocket_area", bodies[size_t(i)]);
    EXPECT_EQ(ObjectPool::Get<Body>("rocket_area").get(), bodies[0]);
    EXPECT_EQ(ObjectPool::Get<Body>("rocket_area").get(), bodies[1]);
    // Six stored and two taken leave four waiting; these fourteen make it eighteen, which must
    // come out as numbers 2 to 19.
    for (int i = 6; i < 20; ++i) ObjectPool::Set<Body>("rocket_area", bodies[size_t(i)]);
    for (int i = 2; i < 20; ++i) EXPECT_EQ(ObjectPool::Get<Body>("rocket_area").get(), bodies[size_t(i)]) << i;
    EXPECT_FALSE(ObjectPool::Get<Body>("rocket_area"));
    EXPECT_FALSE(ObjectPool::Get<Body>("knife_area")) << "a key never stored";
}

TEST_F(PoolTest, NullIsIgnoredAndClearEmptiesBoth) {
    ObjectPool::Set<Body>(static_cast<Body*>(nullptr));
    ObjectPool::Set<Body>("Player_0", static_cast<Body*>(nullptr));
    // A null must not take up an entry, so both counts stay at 0.
    EXPECT_EQ(ObjectPool::Count<Body>(), 0u);
    EXPECT_EQ(ObjectPool::Count("Player_0"), 0u);

    ObjectPool::Set<Body>(MakeBody());
    ObjectPool::Set<Body>("Player_0", MakeBody());
    ObjectPool::Clear();
    EXPECT_FALSE(ObjectPool::Get<Body>());
    EXPECT_FALSE(ObjectPool::Get<Body>("Player_0"));
}

TEST_F(PoolTest, TheTypeKeyIsTheStaticTypeOfTheCall) {
    Heavy* h = world.CreateObject("heavy")->AddComponent<Heavy>();
    // The key comes from the type named in the call, not from the object: a Heavy stored as Body
    // is found under Body and not under Heavy.
    ObjectPool::Set<Body>(h);
    EXPECT_FALSE(ObjectPool::Get<Heavy>());
    EXPECT_EQ(ObjectPool::Get<Body>().get(), h);
}

TEST_F(PoolTest, DestroyedEntriesComeBackAsAbsentOnceAndTheTakeCreatesNew) {
    world.RegisterScene(1, "Game", [](World&) {});
    Body* old = MakeBody("old");
    ObjectPool::Set<Body>(old);
    // The same body goes under both kinds of key, so that each is checked against a destroyed
    // object.
    ObjectPool::Set<Body>("Player_2", old);
    world.LoadSceneNow(1);  // the old scene and its objects are gone

    int created = 0;
    // Takes from the pool and builds a new body when the pool has none, so a stale entry must lead
    // to exactly one creation.
    auto take = [&]() -> Body* {
        Ref<Body> r = ObjectPool::Get<Body>();
        if (!r) {
            ++created;
            return MakeBody("new");
        }
        return r.get();
    };
    Body* fresh = take();
    EXPECT_EQ(created, 1);
    EXPECT_EQ(ObjectPool::Count<Body>(), 0u) << "the stale reference is not held any more";
    EXPECT_FALSE(ObjectPool::Get<Body>("Player_2"));
    EXPECT_EQ(ObjectPool::Count("Player_2"), 0u);

    ObjectPool::Set<Body>(fresh);
    // A live entry is handed out as it is, so the creation count stays at 1.
    EXPECT_EQ(take(), fresh);
    EXPECT_EQ(created, 1);
}

// Each level stores its markers and bodies and is then reloaded: the handles
// of the destroyed ones must not pile up level after level, and the live
// entries keep their order.
TEST_F(PoolTest, HandlesOfDestroyedObjectsDoNotPileUpAcrossReloads) {
    world.RegisterScene(1, "Game", [](World&) {});
    std::vector<Body*> live;
    for (int level = 0; level < 30; ++level) {
        world.LoadSceneNow(1);  // last level's bodies are gone, their handles stay stored
        live.clear();
        for (int i = 0; i < 10; ++i) {
            live.push_back(MakeBody());
            ObjectPool::Set<Body>("knife_area", live.back());
            ObjectPool::Set<Body>(live.back());
        }
    }
    // Thirty levels store 300 handles under each key, of which the last ten are alive. A bound of
    // 32 can hold only if stale ones are dropped along the way.
    EXPECT_LE(ObjectPool::Count("knife_area"), 32u);
    EXPECT_LE(ObjectPool::Count<Body>(), 32u);
    // The stale handles left in front read as absent; the live ones come in the order stored.
    std::vector<Body*> taken;
    // The count is read once at the start because taking entries changes it. A null result does
    // not end the loop, since live entries may wait behind a stale one.
    for (size_t n = ObjectPool::Count("knife_area"); n > 0; --n)
        if (Ref<Body> r = ObjectPool::Get<Body>("knife_area")) taken.push_back(r.get());
    EXPECT_EQ(taken, live);
}
