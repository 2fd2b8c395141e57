// Particle emitters: bursts, death at lifetime, gravity, the fixed pool,
// emission over time, colour and size over life, shapes and spaces, and the
// definition's JSON form.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "tests/TempDir.h"
#include "engine/core/World.h"
#include "engine/render/Particles.h"

using namespace eng;
using nlohmann::json;

namespace {

// A quiet baseline: no burst, no rate, no speed, and a 10 s lifetime that outlasts the runs, so a
// test switches on just what it measures. playOnAwake is off, so nothing is emitted until the test
// calls Play().
ParticleEmitterDef Def() {
    ParticleEmitterDef d;
    d.burstCount = 0;
    d.rate = 0;
    d.duration = 0.1f;
    d.lifetime = {10, 10};
    d.speed = {0, 0};
    d.size = {1, 1};
    d.maxParticles = 100;
    d.playOnAwake = false;
    return d;
}

struct ParticleTest : ::testing::Test {
    World world;
    ParticleSystem* system = nullptr;
    void SetUp() override {
        // Time is static and outlives the fixture, so a time scale or clock left by an earlier
        // test would carry over without this.
        Time::Reset();
        // The world takes ownership through the unique_ptr; the pointer kept here is borrowed and
        // lasts as long as the world does.
        system = world.AddSystem(std::make_unique<ParticleSystem>());
    }
    // With playOnAwake set, the burst is already out when this returns; otherwise the caller may
    // still move the emitter before Play().
    ParticleEmitter* Make(const ParticleEmitterDef& d) {
        return world.CreateObject("fx")->AddComponent<ParticleEmitter>(d);
    }
    // Steps the emitter directly instead of through the world, so the time scale plays no part.
    // The 1e-4 margin absorbs float drift in t: 0.45 s at 0.01 s is 45 steps, where a sum landing
    // just under 0.45 would otherwise add one more. Keep dt well above the margin.
    static void Run(ParticleEmitter* e, float seconds, float dt = 0.01f) {
        for (float t = 0; t < seconds - 1e-4f; t += dt) e->Simulate(dt);
    }
};

}  // namespace

TEST_F(ParticleTest, BurstThenDeathAtLifetime) {
    ParticleEmitterDef d = Def();
    d.burstCount = 25;
    d.lifetime = {0.5f, 0.5f};
    ParticleEmitter* e = Make(d);
    e->Play();
    EXPECT_EQ(e->particleCount(), 25);
    EXPECT_TRUE(e->IsAlive());
    Run(e, 0.45f);
    EXPECT_EQ(e->particleCount(), 25);
    EXPECT_FALSE(e->isPlaying()) << "a 0.1 s emitter has stopped emitting";
    // Brings the age to 0.55 s, past the 0.5 s lifetime. With emission already over, the last
    // death also ends IsAlive().
    Run(e, 0.1f);
    EXPECT_EQ(e->particleCount(), 0);
    EXPECT_FALSE(e->IsAlive());
}

TEST_F(ParticleTest, GravityPullsParticlesDown) {
    ParticleEmitterDef d = Def();
    d.burstCount = 1;
    d.gravityModifier = 1;
    ParticleEmitter* e = Make(d);
    e->transform().SetPosition({0, 10, 0});
    e->Play();
    // Stepwise integration misses the exact fall by about g * t * dt / 2: 0.005 at this 1 ms step,
    // but 0.049 at the default 10 ms, which would nearly use up the 0.05 allowed for the position.
    Run(e, 1.0f, 0.001f);
    ASSERT_EQ(e->particleCount(), 1);
    const Particle& p = e->particles()[0];
    EXPECT_NEAR(p.velocity.y, -9.81f, 0.02f);
    EXPECT_NEAR(p.position.y, 10 - 0.5f * 9.81f, 0.05f);
    EXPECT_NEAR(p.age, 1.0f, 1e-3f);
}

TEST_F(ParticleTest, PoolNeverGrowsPastMaxParticles) {
    ParticleEmitterDef d = Def();
    d.burstCount = 500;
    d.rate = 2000;
    d.looping = true;
    d.maxParticles = 50;
    ParticleEmitter* e = Make(d);
    e->Play();
    EXPECT_EQ(e->particleCount(), 50);
    // Taken once the pool is full, to compare with the buffer after all the further emission.
    const Particle* storage = e->particles().data();
    const int cap = e->capacity();
    // 200 steps are 3.3 s, less than the 10 s lifetime, so no particle dies to make room: the rate
    // (about 33 a step) and the repeated bursts all meet a full pool.
    for (int i = 0; i < 200; ++i) {
        e->Simulate(1.0f / 60);
        ASSERT_LE(e->particleCount(), 50);
    }
    e->Emit(1000);
    EXPECT_EQ(e->particleCount(), 50);
    EXPECT_EQ(e->capacity(), cap);
    EXPECT_EQ(e->particles().data(), storage) << "no reallocation while running";
}

TEST_F(ParticleTest, RateEmitsOverTheDurationOnly) {
    ParticleEmitterDef d = Def();
    d.rate = 100;
    d.duration = 1;
    ParticleEmitter* e = Make(d);
    e->Play();
    Run(e, 1.0f);
    // 100 a second for 1 s; the tolerance of one allows for rounding in the fraction of a particle
    // carried between steps.
    EXPECT_NEAR(e->particleCount(), 100, 1);
    EXPECT_FALSE(e->isPlaying());
    Run(e, 1.0f);
    EXPECT_NEAR(e->particleCount(), 100, 1);
    EXPECT_TRUE(e->IsAlive());

    // A looping emitter repeats its burst every cycle.
    ParticleEmitterDef l = Def();
    l.burstCount = 5;
    l.looping = true;
    l.duration = 0.5f;
    ParticleEmitter* loop = Make(l);
    loop->Play();
    Run(loop, 1.2f);
    // Bursts fall at 0, 0.5 and 1.0 s, so 1.2 s holds three of 5, and none has reached its 10 s
    // lifetime.
    EXPECT_EQ(loop->particleCount(), 15);
    EXPECT_TRUE(loop->isPlaying());
    loop->Stop();
    Run(loop, 1.0f);
    EXPECT_EQ(loop->particleCount(), 15) << "Stop ends emission; the live ones stay";
    // Passing true also removes the live particles, which the plain Stop above leaves to age.
    loop->Stop(true);
    EXPECT_EQ(loop->particleCount(), 0);
}

TEST_F(ParticleTest, ColourAndSizeFollowTheirKeys) {
    ParticleEmitterDef d = Def();
    d.burstCount = 1;
    d.lifetime = {2, 2};
    d.size = {0.5f, 0.5f};
    // The key count must match the entries filled below. A size key is {fraction of life, factor
    // on the starting size}: at a quarter of life the factor is 1 + 0.25 * 2 = 1.5, giving 0.75.
    d.sizeKeyCount = 2;
    d.sizeOverLife[0] = {0, 1};
    d.sizeOverLife[1] = {1, 3};
    d.colorKeyCount = 3;
    // Colours blend between neighbouring keys: at 0.25, halfway from the first to the second,
    // green is 0.5; at 0.75, halfway from the second to the third, red and alpha are 0.5.
    d.colorOverLife[0] = {0, {1, 1, 0, 1}};
    d.colorOverLife[1] = {0.5f, {1, 0, 0, 1}};
    d.colorOverLife[2] = {1, {0, 0, 0, 0}};
    ParticleEmitter* e = Make(d);
    e->Play();
    EXPECT_FLOAT_EQ(e->particles()[0].size, 0.5f);
    EXPECT_EQ(e->particles()[0].color, Color(1, 1, 0, 1));
    Run(e, 0.5f);  // a quarter of its life
    EXPECT_NEAR(e->particles()[0].color.g, 0.5f, 0.01f);
    EXPECT_NEAR(e->particles()[0].size, 0.5f * 1.5f, 0.01f);
    Run(e, 1.0f);  // three quarters
    EXPECT_NEAR(e->particles()[0].color.r, 0.5f, 0.01f);
    EXPECT_NEAR(e->particles()[0].color.a, 0.5f, 0.01f);
    EXPECT_NEAR(e->particles()[0].size, 0.5f * 2.5f, 0.01f);
}

TEST_F(ParticleTest, ConeFollowsTheEmitterAndSpaceDecidesWhoMoves) {
    ParticleEmitterDef d = Def();
    d.burstCount = 20;
    d.coneAngle = 0;
    d.speed = {2, 2};
    // This local hides the fixture's world; Make is a member and still uses the fixture's.
    ParticleEmitter* world = Make(d);
    world->transform().SetRotation(math::Euler(0, 0, 90));  // local up turned to -x
    world->Play();
    for (const Particle& p : world->particles()) {
        EXPECT_NEAR(p.velocity.x, -2, 1e-3f);
        EXPECT_NEAR(p.velocity.y, 0, 1e-3f);
    }

    ParticleEmitterDef cone = Def();
    cone.burstCount = 200;
    cone.coneAngle = 30;
    cone.speed = {1, 1};
    ParticleEmitter* c = Make(cone);
    c->Play();
    // At speed 1, velocity.y is the cosine of the angle to the emitter's up, so staying within 30
    // degrees means at least 0.866.
    for (const Particle& p : c->particles()) EXPECT_GE(p.velocity.y, std::cos(30 * math::kDeg2Rad) - 1e-3f);

    ParticleEmitterDef sphere = Def();
    sphere.burstCount = 200;
    sphere.shape = ParticleEmitterDef::Shape::Sphere;
    sphere.speed = {1, 1};
    ParticleEmitter* s = Make(sphere);
    s->Play();
    // The emitter keeps its cap of 100. A sphere sends them every way: on
    // each axis both halves get a share (fewer than 15 of 100 on one side has
    // a chance below one in a million per axis for a fair sphere, and is
    // certain for a hemisphere or a cone), every speed is the set 1.
    ASSERT_EQ(s->particles().size(), 100u);
    for (int axis = 0; axis < 3; ++axis) {
        int negative = 0;
        for (const Particle& p : s->particles()) negative += p.velocity[axis] < 0;
        EXPECT_GE(negative, 15) << "axis " << axis;
        EXPECT_LE(negative, 85) << "axis " << axis;
    }
    for (const Particle& p : s->particles()) EXPECT_NEAR(glm::length(p.velocity), 1.0f, 1e-4f);

    // Moving the emitter drags local particles along, not world ones.
    ParticleEmitterDef local = Def();
    local.burstCount = 1;
    local.space = ParticleEmitterDef::Space::Local;
    ParticleEmitter* l = Make(local);
    // Sets no space, so it relies on world space being the default. The burst is set on the
    // component's own def, before Play() reads it.
    ParticleEmitter* w = Make(Def());
    w->def.burstCount = 1;
    l->Play();
    w->Play();
    l->transform().SetPosition({5, 0, 0});
    w->transform().SetPosition({5, 0, 0});
    l->Simulate(0.01f);
    w->Simulate(0.01f);
    EXPECT_NEAR(l->particles()[0].position.x, 5, 1e-4f);
    EXPECT_NEAR(w->particles()[0].position.x, 0, 1e-4f);
}

TEST_F(ParticleTest, TheSystemUsesScaledTimeAndInactiveEmittersClear) {
    ParticleEmitterDef d = Def();
    d.burstCount = 10;
    d.lifetime = {0.5f, 0.5f};
    d.playOnAwake = true;
    ParticleEmitter* e = Make(d);
    EXPECT_EQ(e->particleCount(), 10) << "plays on awake";
    EXPECT_EQ(system->EmitterCount(), 1u);
    Time::SetTimeScale(0);
    // One second of frames, twice the lifetime: on unscaled time the whole burst would be dead by
    // now.
    for (int i = 0; i < 60; ++i) world.Step(1.0f / 60);
    EXPECT_EQ(e->particleCount(), 10) << "paused: frozen";
    EXPECT_NEAR(e->particles()[0].age, 0, 1e-6f);
    Time::SetTimeScale(1);
    // 20 frames make 0.33 s, short of the 0.5 s lifetime, so particle 0 still exists to be read.
    for (int i = 0; i < 20; ++i) world.Step(1.0f / 60);
    EXPECT_NEAR(e->particles()[0].age, 20.0f / 60, 1e-3f);
    e->gameObject()->SetActive(false);
    EXPECT_EQ(e->particleCount(), 0);
    EXPECT_EQ(system->EmitterCount(), 0u);
}

TEST(ParticleDef, ParsesTheJsonForm) {
    ParticleEmitterDef d;
    std::string err;
    ASSERT_TRUE(ParseParticleEmitterDef(json::parse(R"({
        "burst": 30, "rate": 12, "duration": 2, "looping": true, "lifetime": [0.3, 0.6], "speed": 4,
        "size": [0.1, 0.3], "shape": "sphere", "radius": 0.2, "gravity": 0.5, "space": "local",
        "maxParticles": 64, "sizeOverLife": [[0, 1], [1, 0]],
        "colorOverLife": [[0, [1, 0.8, 0.2, 1]], [0.4, [1, 0.3, 0, 0.8]], [1, [0.2, 0.2, 0.2, 0]]]})"),
                                        d, err))
        << err;
    EXPECT_EQ(d.burstCount, 30);
    EXPECT_TRUE(d.looping);
    // A single number fills both ends of a range, where lifetime and size give a pair.
    EXPECT_FLOAT_EQ(d.speed.min, 4);
    EXPECT_FLOAT_EQ(d.speed.max, 4);
    EXPECT_EQ(d.shape, ParticleEmitterDef::Shape::Sphere);
    EXPECT_EQ(d.space, ParticleEmitterDef::Space::Local);
    EXPECT_EQ(d.colorKeyCount, 3);
    // 0.2 lies halfway between the keys at 0 and 0.4, so green is (0.8 + 0.3) / 2 = 0.55.
    EXPECT_FLOAT_EQ(d.ColorAt(0.2f).g, 0.55f);
    EXPECT_FLOAT_EQ(d.SizeAt(0.25f), 0.75f);

    struct Case {
        const char* doc;
        const char* expect;
    };
    // Each document is well-formed JSON, so the refusal comes from the definition's own checks.
    // Messages count keys from 1: "key 2" is the one at 0.2, which steps back from 0.5.
    for (const Case& c : {Case{R"({"bursts": 3})", "unknown key 'bursts'"},
                          Case{R"({"lifetime": [2, 1]})", "'lifetime' must be"},
                          Case{R"({"shape": "box"})", "'shape' must be"},
                          Case{R"({"colorOverLife": [[0, [1, 1, 1, 1]]]})", "2 to 4"},
                          Case{R"({"colorOverLife": [[0.5, [1, 1, 1, 1]], [0.2, [1, 1, 1, 0]]]})", "key 2"},
                          Case{R"({"colorOverLife": [[0, [1, 1e38, 1, 1]], [1, [1, 1, 1, 0]]]})",
                               "'colorOverLife' key 1: r, g, b and a must lie within 0 to 1"},
                          Case{R"({"maxParticles": 0})", "'maxParticles'"},
                          Case{R"({"direction": [0, 0, 0]})", "'direction'"}}) {
        EXPECT_FALSE(ParseParticleEmitterDef(json::parse(c.doc), d, err)) << c.doc;
        EXPECT_NE(err.find(c.expect), std::string::npos) << "got: " << err;
    }

    testutil::TempDir tmp("fx");
    const auto path = tmp.path() / "fx.json";
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // load reads it.
    std::ofstream(path) << R"({"burst": "many"})";
    EXPECT_FALSE(LoadParticleEmitterDef(path.string(), d, err));
    EXPECT_NE(err.find(path.string() + ": 'burst'"), std::string::npos) << err;
    // 1e999 exceeds a double, so the JSON parser itself fails, unlike 1e38 above, which parses and
    // is then refused by range. The loader reports it through err, with the path in front.
    std::ofstream(path, std::ios::trunc) << R"({"burst": 1e999})";
    EXPECT_FALSE(LoadParticleEmitterDef(path.string(), d, err));
    EXPECT_NE(err.find(path.string() + ": not valid JSON (number overflow"), std::string::npos) << err;
}
