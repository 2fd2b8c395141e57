// The animator's state machine: transitions, cross-fades with their behaviour
// calls, clip events, damped parameters, blending, rebind and load errors.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/TempDir.h"
#include "engine/anim/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/core/Hash.h"
#include "engine/core/World.h"

using namespace eng;
using nlohmann::json;

namespace {

// Drives an Animator tick by tick through small controllers written as JSON and checks its states,
// calls, events and poses. The AnimTest fixture supplies three clips, a body with Hips and Arm,
// and the Probe behaviour; Make() turns a test's JSON into an animator on that body. Behaviour
// calls are gathered in the global log declared here, clip events in the body's EventSink. The
// first tick of a fresh animator enters the default state without advancing it, so many tests
// spend a tick on that before they measure. Loading errors are checked by the text they report.
std::vector<std::string> g_calls;

// Logs "<tag>.enter|update|exit@<normalizedTime>".
struct ProbeBehaviour : StateMachineBehaviour {
    std::string tag;
    // Tests compare the log as exact strings such as "A.enter", in the order the animator made the
    // calls.
    void OnStateEnter(Animator&, const AnimatorStateInfo& i) override { g_calls.push_back(tag + ".enter"); }
    void OnStateUpdate(Animator&, const AnimatorStateInfo& i) override { g_calls.push_back(tag + ".update"); }
    void OnStateExit(Animator&, const AnimatorStateInfo& i) override { g_calls.push_back(tag + ".exit"); }
};

struct EventSink : Component {
    std::vector<std::string> events;
    bool OnAnimationEvent(std::string_view name, float f, int i, std::string_view s) override {
        // The name arrives as a view, so it is copied into a string that outlives the call.
        events.emplace_back(name);
        return true;
    }
};

// A bad clip records a failure and comes back as null instead of ending the test, because a gtest
// ASSERT cannot be used in a function that returns a value.
std::unique_ptr<AnimationClip> MakeClip(const json& j) {
    std::string err;
    auto c = AnimationClip::FromJson(j, "test.json", err);
    EXPECT_TRUE(c) << err;
    return c;
}

// gtest makes a new fixture for each test, so the world, clips and body start fresh. The call log
// and the behaviour registry are global and outlive it, which is why SetUp clears the one and
// TearDown removes Probe from the other.
struct AnimTest : ::testing::Test {
    World world;
    ClipLibrary clips;
    GameObject* go = nullptr;
    EventSink* sink = nullptr;

    void SetUp() override {
        g_calls.clear();
        // The factory reports a bad parameter by filling err and returning null. The behaviour
        // validation test depends on that message being passed on.
        BehaviourRegistry::Instance().Register("Probe", [](const json& p, std::string& err) {
            auto b = std::make_unique<ProbeBehaviour>();
            b->tag = p.value("tag", "");
            if (b->tag.empty()) err = "Probe needs a tag";
            // The condition is evaluated before the move, so the tag is still there to be read.
            return b->tag.empty() ? nullptr : std::unique_ptr<StateMachineBehaviour>(std::move(b));
        });
        // A one-second clip that turns the arm from 0 to 90 degrees about x.
        clips.Add(MakeClip({{"name", "swing"},
                            {"length", 1.0},
                            {"tracks", {{"Arm", {{"rotation", {{0, 0, 0, 0}, {1, 90, 0, 0}}}}}}},
                            {"events", {{{"time", 0.5}, {"name", "Hit"}}}}}));
        // Holds the arm at zero and the hips 0.2 below their bind height. A loop lasts 0.5 s, so a
        // tick of 0.1 s adds 0.2 to the normalized time; the event and exit-time tests count on
        // this.
        clips.Add(MakeClip({{"name", "hold"},
                            {"length", 0.5},
                            {"loop", true},
                            {"tracks",
                             {{"Arm", {{"rotation", {{0, 0, 0, 0}}}}},
                              {"Hips", {{"position", {{0, 0, -0.2, 0}}}}}}},
                            {"events", {{{"time", 0.0}, {"name", "Start"}}, {{"time", 0.25}, {"name", "Mid"}}}}}));
        // Both keys hold 90 degrees about z, so the pose is the same at any moment. Blended half
        // and half with "hold" it gives 45 degrees, whatever the clip times are.
        clips.Add(MakeClip({{"name", "raise"},
                            {"length", 1.0},
                            {"loop", true},
                            {"tracks", {{"Arm", {{"rotation", {{0, 0, 0, 90}, {1, 0, 0, 90}}}}}}}}));
        go = world.CreateObject("fighter");
        GameObject* hips = world.CreateObject("Hips", &go->transform());
        // The bind height that the pose test builds on: 1.0 with the -0.2 of "hold" gives 0.8.
        hips->transform().SetLocalPosition(Vec3(0, 1, 0));
        world.CreateObject("Arm", &hips->transform());
        sink = go->AddComponent<EventSink>();
    }
    void TearDown() override { BehaviourRegistry::Instance().Unregister("Probe"); }

    // The clips a state names must be in the library before this is called, as the controller
    // looks them up while loading.
    std::shared_ptr<const AnimatorController> Controller(const json& j) {
        std::string err;
        auto c = AnimatorController::FromJson(j, "ctrl.json", clips, err);
        EXPECT_TRUE(c) << err;
        return c;
    }
    Animator* Make(const json& j) { return go->AddComponent<Animator>(Controller(j)); }
    // Turns the current state's hash back into the name used in the JSON. During a fade this is
    // still the state being left; the one being entered comes from GetNextStateInfo().
    static std::string Current(const Animator* a) {
        for (auto& s : a->controller()->states)
            if (s.fullPathHash == a->GetCurrentStateInfo().fullPathHash) return s.name;
        return "?";
    }
    // Looks the bone up by name on each call and uses the result unchecked, so an object called
    // "Arm" must exist. Once the rebind test renames the old arm and adds another, this finds the
    // new one.
    Transform& Arm() { return *go->transform().FindDeep("Arm"); }
};

// Writes a clip into each state it builds; a state with a blend tree in place of a clip is put
// together by hand.
json State(const std::string& name, const std::string& clip, json transitions = json::array(),
           json behaviours = json::array()) {
    return {{"name", name}, {"clip", clip}, {"transitions", transitions}, {"behaviours", behaviours}};
}
json Probe(const std::string& tag) { return {{"type", "Probe"}, {"tag", tag}}; }

}  // namespace

// One state graph covers the four parameter types. A leads to B on a bool and to C on an int, B
// returns on a float, C returns on exit time alone, and D can be reached from any state by a
// trigger. The durations are 0, so a transition is complete in the tick that takes it.
TEST_F(AnimTest, TransitionsFollowParametersOfEveryKind) {
    json c = {{"name", "t"},
              {"parameters",
               {{{"name", "Go"}, {"type", "bool"}},
                {{"name", "Idx"}, {"type", "int"}},
                {{"name", "Speed"}, {"type", "float"}, {"default", 1.0}},
                {{"name", "Hit"}, {"type", "trigger"}}}},
              {"defaultState", "A"},
              {"states",
               {State("A", "hold",
                      {{{"to", "B"}, {"duration", 0}, {"conditions", {{{"parameter", "Go"}, {"mode", "if"}}}}},
                       {{"to", "C"},
                        {"duration", 0},
                        {"conditions", {{{"parameter", "Idx"}, {"mode", "equals"}, {"value", 2}}}}}}),
                State("B", "hold",
                      {{{"to", "A"},
                        {"duration", 0},
                        {"conditions", {{{"parameter", "Speed"}, {"mode", "less"}, {"value", 0.5}}}}}}),
                State("C", "swing", {{{"to", "A"}, {"duration", 0}, {"hasExitTime", true}, {"exitTime", 1.0}}}),
                State("D", "swing")}},
              {"anyState",
               {{{"to", "D"}, {"duration", 0}, {"conditions", {{{"parameter", "Hit"}, {"mode", "if"}}}}}}}};
    Animator* a = Make(c);
    const float dt = 0.1f;
    // This tick just enters A, the default state.
    a->Tick(dt);
    EXPECT_EQ(Current(a), "A");
    a->SetInt("Idx", 1);
    a->Tick(dt);
    EXPECT_EQ(Current(a), "A") << "Idx 1 is not 2";
    a->SetInt("Idx", 2);
    a->Tick(dt);
    EXPECT_EQ(Current(a), "C");
    // Nine ticks of 0.1 s bring the one-second clip to 0.9, short of the exit time.
    for (int i = 0; i < 9; ++i) a->Tick(dt);
    EXPECT_EQ(Current(a), "C") << "exit time 1.0 not reached yet";
    // Idx must leave 2 before C returns to A, or A's second transition would lead straight back to
    // C.
    a->SetInt("Idx", 0);
    // One tick to reach the exit time and one more to take the transition.
    a->Tick(dt);
    a->Tick(dt);
    EXPECT_EQ(Current(a), "A") << "the exit time leads back";
    a->SetBool("Go", true);
    a->Tick(dt);
    EXPECT_EQ(Current(a), "B");
    // The default of 1.0 has kept B from leaving until now; 0.2 is below the limit of 0.5.
    a->SetFloat("Speed", 0.2f);
    // With Go still set, A would be free to go to B again on its next tick.
    a->SetBool("Go", false);
    a->Tick(dt);
    EXPECT_EQ(Current(a), "A");
    a->SetTrigger("Hit");
    a->Tick(dt);
    EXPECT_EQ(Current(a), "D");
    // GetBool reads a trigger as well, and shows whether it is still waiting.
    EXPECT_FALSE(a->GetBool("Hit")) << "a trigger is used up by its transition";
    a->Tick(dt);
    EXPECT_EQ(Current(a), "D") << "no transition from D, and the trigger is spent";
}

// Follows one fade through the order of calls. The tick that starts it enters the new state and
// updates just the old one, the ticks between update old and then new, and the last updates the
// new one and exits the old.
TEST_F(AnimTest, CrossFadeUpdatesBothStatesAndExitsTheOldAtTheEnd) {
    json c = {{"name", "f"},
              {"states", {State("A", "hold", json::array(), {Probe("A")}), State("B", "swing", json::array(),
                                                                              {Probe("B")})}}};
    Animator* a = Make(c);
    // Entering takes the place of the update in the first tick, so no "A.update" is logged yet.
    a->Tick(0.02f);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"A.enter"}));
    a->Tick(0.02f);
    g_calls.clear();
    a->CrossFade("B", 0.1f);
    a->Tick(0.02f);  // the fade starts: B is entered before A's update
    EXPECT_EQ(g_calls, (std::vector<std::string>{"B.enter", "A.update"}));
    EXPECT_TRUE(a->IsInTransition());
    EXPECT_EQ(a->GetNextStateInfo().shortNameHash, StringToHash("B"));
    g_calls.clear();
    // Four ticks of 0.02 s make 0.08 s of the 0.1 s fade, so both states are still running.
    for (int i = 0; i < 4; ++i) a->Tick(0.02f);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"A.update", "B.update", "A.update", "B.update", "A.update",
                                                 "B.update", "A.update", "B.update"}));
    g_calls.clear();
    a->Tick(0.02f);  // 0.1 s have passed: the fade ends
    EXPECT_EQ(g_calls, (std::vector<std::string>{"B.update", "A.exit"}));
    EXPECT_FALSE(a->IsInTransition());
    EXPECT_EQ(Current(a), "B");
    // Five ticks of 0.02 s have moved B on since it was entered, which is 0.1 of its one-second
    // clip. The tick that started the fade added nothing.
    EXPECT_NEAR(a->GetCurrentStateInfo().normalizedTime, 0.1f, 1e-4f);
    g_calls.clear();
    a->Tick(0.02f);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"B.update"}));
}

// Two states at most take part in a fade. When a third is asked for, the oldest exits at once, the
// one fading in becomes current, and the newcomer fades in over it.
TEST_F(AnimTest, ANewFadeCutsTheRunningOneShort) {
    json c = {{"name", "f"},
              {"states", {State("A", "hold", json::array(), {Probe("A")}), State("B", "hold", json::array(), {Probe("B")}),
                          State("C", "hold", json::array(), {Probe("C")})}}};
    Animator* a = Make(c);
    a->Tick(0.02f);
    a->CrossFade(StringToHash("B"), 0.2f);
    a->Tick(0.02f);
    // B is barely into its 0.2 s fade here, so A has not exited on its own.
    a->Tick(0.02f);
    g_calls.clear();
    a->CrossFade(StringToHash("Base Layer.C"), 0.2f);  // a full-path hash works too
    a->Tick(0.02f);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"A.exit", "C.enter", "B.update"}));
    EXPECT_EQ(Current(a), "B");
    EXPECT_EQ(a->GetNextStateInfo().shortNameHash, StringToHash("C"));
}

// A fade from a state to itself runs it twice side by side: the old run carries on while a new one
// starts from zero, and each logs its calls under the same tag.
TEST_F(AnimTest, CrossFadeToThePlayingStateRestartsIt) {
    json c = {{"name", "f"}, {"states", {State("A", "swing", json::array(), {Probe("A")})}}};
    Animator* a = Make(c);
    a->Tick(0.02f);
    // Takes the clip about half-way, far enough from the start that a missing restart would show
    // in the time checked at the end.
    for (int i = 0; i < 10; ++i) a->Tick(0.05f);
    g_calls.clear();
    a->CrossFade("A", 0.05f);
    a->Tick(0.02f);
    a->Tick(0.05f);
    // The first two calls are the new run entering and the old one updating. In the next tick the
    // new run updates and the old one exits, since 0.05 s ends the fade.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"A.enter", "A.update", "A.update", "A.exit"}));
    // The new run has had one tick of 0.05 s in a clip of one second.
    EXPECT_NEAR(a->GetCurrentStateInfo().normalizedTime, 0.05f, 1e-4f);
}

TEST_F(AnimTest, EventsFireOncePerPass) {
    json c = {{"name", "e"}, {"states", {State("Loop", "hold"), State("Once", "swing")}}};
    Animator* a = Make(c);
    a->Tick(0.1f);  // enter: time 0, the start event fires at the first advance
    EXPECT_TRUE(sink->events.empty());
    // From 0 to 1.0 s the clip passes Start at 0, 0.5 and 1.0 s and Mid at 0.25 and 0.75 s, five
    // events in all. The one at exactly 1.0 s belongs to this stretch and must not fire again in
    // the next.
    for (int i = 0; i < 10; ++i) a->Tick(0.1f);  // 1.0 s = two loops of 0.5 s
    EXPECT_EQ(sink->events, (std::vector<std::string>{"Start", "Mid", "Start", "Mid", "Start"}));
    EXPECT_NEAR(a->GetCurrentStateInfo().normalizedTime, 2.0f, 1e-4f) << "counts on past 1 while looping";
    sink->events.clear();
    // Goes from normalized time 2.0 to 4.0 in one step. Events passed on the way are delivered in
    // time order, once per loop, starting with Mid because Start at 2.0 has already fired.
    a->Tick(1.0f);  // one long frame passes two more loops
    EXPECT_EQ(sink->events, (std::vector<std::string>{"Mid", "Start", "Mid", "Start"}));

    sink->events.clear();
    a->Play("Once");
    a->Tick(0.1f);
    // Three seconds in a clip of one second: normalized time runs on past 1, but the Hit at 0.5 s
    // is not passed a second time.
    for (int i = 0; i < 30; ++i) a->Tick(0.1f);
    EXPECT_EQ(sink->events, (std::vector<std::string>{"Hit"})) << "a clip that does not loop passes once";
    EXPECT_GT(a->GetCurrentStateInfo().normalizedTime, 1.0f);
}

TEST_F(AnimTest, DampedFloatApproachesWithoutOvershoot) {
    json c = {{"name", "d"}, {"parameters", {{{"name", "Hor"}, {"type", "float"}}}}, {"states", {State("A", "hold")}}};
    Animator* a = Make(c);
    const int32_t h = StringToHash("Hor");
    float last = 0;
    float at100ms = 0;
    for (int i = 1; i <= 60; ++i) {
        // The arguments after the value are the damping time and the time step. Sixty calls of
        // 1/60 s make one second, ten times the damping time.
        a->SetFloat(h, 1.0f, 0.1f, 1.0f / 60);
        float v = a->GetFloat(h);
        EXPECT_GE(v, last) << "frame " << i;
        EXPECT_LE(v, 1.0f);
        last = v;
        // Six frames are 0.1 s, one damping time. A plain exponential approach would be at 1 -
        // 1/e, about 0.63, by then, which lies inside the limits checked below.
        if (i == 6) at100ms = v;
    }
    EXPECT_GT(at100ms, 0.4f);
    EXPECT_LT(at100ms, 0.8f) << "damped, not set";
    EXPECT_NEAR(last, 1.0f, 1e-3f);
    a->SetFloat(h, -1.0f, 0.1f, 0.0f);
    EXPECT_NEAR(a->GetFloat(h), last, 1e-6f) << "no time, no change";
    // Without a damping time the value is set at once, so the comparison can be exact.
    a->SetFloat("Hor", 0.25f);
    EXPECT_EQ(a->GetFloat(h), 0.25f);
}

// Blends two clips by one float: at or below the first threshold "hold" counts alone, between the
// thresholds the two mix in proportion, and past the last one "raise" counts alone.
TEST_F(AnimTest, PoseIsWrittenAndBlendedByTheFloat) {
    json tree = {{"parameter", "Speed"},
                 {"children", {{{"clip", "hold"}, {"threshold", 0}}, {{"clip", "raise"}, {"threshold", 1}}}}};
    json move = {{"name", "Move"}, {"blendTree", tree}};
    // json::array is spelled out so that a single state gives a list of one; plain braces around
    // one json value are not a reliable way to get that.
    json c = {{"name", "b"}, {"parameters", {{{"name", "Speed"}, {"type", "float"}}}}, {"states", json::array({move})}};
    Animator* a = Make(c);
    // Speed has no default in the JSON and starts at 0, so the pose is that of "hold". A tick of
    // zero seconds is enough to write it.
    a->Tick(0.0f);
    EXPECT_LT(math::Angle(Arm().localRotation(), Quat(1, 0, 0, 0)), 0.01f);
    EXPECT_NEAR(go->transform().FindDeep("Hips")->localPosition().y, 0.8f, 1e-5f) << "bind 1.0 plus offset -0.2";
    // Half-way between thresholds 0 and 1, so each clip weighs 0.5 and the arm stands at half of
    // 90 degrees.
    a->SetFloat("Speed", 0.5f);
    a->Tick(0.1f);
    EXPECT_NEAR(math::Angle(Arm().localRotation(), math::Euler(0, 0, 45)), 0, 0.05f);
    // Beyond the last threshold the blend is held at the last clip and does not swing on to 180
    // degrees.
    a->SetFloat("Speed", 2.0f);
    a->Tick(0.1f);
    EXPECT_NEAR(math::Angle(Arm().localRotation(), math::Euler(0, 0, 90)), 0, 0.05f);
}

TEST_F(AnimTest, CrossFadeBlendsThePoses) {
    json c = {{"name", "p"}, {"states", {State("A", "hold"), State("B", "raise")}}};
    Animator* a = Make(c);
    a->Tick(0.0f);
    a->CrossFade("B", 0.2f);
    // Starts the fade without using up any of it, so the next 0.1 s is exactly half of the 0.2 s.
    a->Tick(0.0f);
    a->Tick(0.1f);  // half-way
    EXPECT_NEAR(a->TransitionProgress(), 0.5f, 1e-4f);
    EXPECT_NEAR(math::Angle(Arm().localRotation(), math::Euler(0, 0, 45)), 0, 0.05f);
}

// Uses world.Step instead of ticking by hand, because a disabled animator is to be passed over by
// the world.
TEST_F(AnimTest, DisabledAnimatorStandsStill) {
    json c = {{"name", "e"}, {"states", {State("Loop", "hold", json::array(), {Probe("L")})}}};
    Animator* a = Make(c);
    world.Step(0.02f);
    world.Step(0.02f);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"L.enter", "L.update"})) << "the world ticks its animators";
    float t = a->GetCurrentStateInfo().normalizedTime;
    a->SetEnabled(false);
    g_calls.clear();
    for (int i = 0; i < 5; ++i) world.Step(0.02f);
    EXPECT_TRUE(g_calls.empty());
    EXPECT_EQ(a->GetCurrentStateInfo().normalizedTime, t);
    a->SetEnabled(true);
    // Enabling resumes where the state stood: the log has an update and no second enter.
    world.Step(0.02f);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"L.update"}));
}

TEST_F(AnimTest, RebindReturnsToDefaultsAndFindsNewBones) {
    json c = {{"name", "r"},
              {"parameters", {{{"name", "Go"}, {"type", "bool"}}, {{"name", "Hor"}, {"type", "float"}, {"default", 0.5}}}},
              {"defaultState", "A"},
              {"states",
               {State("A", "hold", {{{"to", "B"}, {"duration", 0}, {"conditions", {{{"parameter", "Go"}, {"mode", "if"}}}}}},
                      {Probe("A")}),
                State("B", "raise", json::array(), {Probe("B")})}}};
    Animator* a = Make(c);
    a->Tick(0.02f);
    a->SetBool("Go", true);
    a->SetFloat("Hor", 3.0f);
    // This tick takes the transition to B and the longer one after it lets B's pose reach the arm.
    a->Tick(0.02f);
    a->Tick(0.3f);
    EXPECT_EQ(Current(a), "B");
    EXPECT_GT(math::Angle(Arm().localRotation(), Quat(1, 0, 0, 0)), 80.0f);
    // A ragdoll throws the arm about; rebind puts everything back.
    Arm().SetLocalPosition(Vec3(3, 3, 3));
    a->SetEnabled(false);
    // Switching off and on keeps the state and its time, as the test above shows, so the resets
    // checked below have to come from Rebind.
    a->SetEnabled(true);
    a->Rebind();
    // The state reads as A straight after the rebind, but its behaviours are not told until the
    // next tick enters it.
    EXPECT_EQ(Current(a), "A");
    EXPECT_FALSE(a->GetBool("Go"));
    EXPECT_EQ(a->GetFloat("Hor"), 0.5f);
    EXPECT_EQ(Arm().localPosition(), Vec3(0)) << "bones return to their bind pose";
    g_calls.clear();
    a->Tick(0.02f);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"A.enter"})) << "the default state is entered afresh";

    // A new arm object replaces the old one: rebind binds it.
    Arm().gameObject()->name = "OldArm";
    // The old arm was renamed first, so a search for "Arm" under the hips can find just this
    // object.
    GameObject* arm2 = world.CreateObject("Arm", go->transform().FindDeep("Hips"));
    a->Rebind();
    a->CrossFade("B", 0);
    // The first tick enters B and the second plays it. The new arm has to reach the 90 degrees of
    // "raise" for the check to hold.
    a->Tick(0.02f);
    a->Tick(0.02f);
    EXPECT_GT(math::Angle(arm2->transform().localRotation(), Quat(1, 0, 0, 0)), 80.0f);
}

// Covers lookups by name and by hash. An unknown state leaves the current one running, and reading
// an unknown parameter gives 0, so a caller gets no sign of a misspelt name.
TEST_F(AnimTest, UnknownStatesAndParametersAreIgnored) {
    json c = {{"name", "u"}, {"states", {State("A", "hold")}}};
    Animator* a = Make(c);
    a->Tick(0.02f);
    a->CrossFade("Nowhere", 0.1f);
    a->SetBool("Nothing", true);
    a->SetInt(StringToHash("Nope"), 3);
    a->Tick(0.02f);
    EXPECT_EQ(Current(a), "A");
    EXPECT_FALSE(a->IsInTransition());
    EXPECT_EQ(a->GetInt("Nope"), 0);
}

TEST(AnimLoad, ContentErrorsNameTheFileAndTheEntry) {
    ClipLibrary clips;
    std::string err;
    // The one clip in this library; "walk" in the first case is missing for that reason.
    clips.Add(AnimationClip::FromJson({{"name", "idle"}, {"length", 1}}, "idle.json", err));
    // A valid controller that each case below copies and breaks in a single place, so the reported
    // error can be tied to that edit.
    json base = {{"name", "c"},
                 {"parameters", {{{"name", "Go"}, {"type", "bool"}}, {{"name", "Speed"}, {"type", "float"}}}},
                 {"states", {{{"name", "Idle"}, {"clip", "idle"}}}}};
    struct Case {
        const char* what;
        std::function<void(json&)> edit;
        const char* expect;
    };
    std::vector<Case> cases = {
        {"missing clip", [](json& j) { j["states"][0]["clip"] = "walk"; }, "state \"Idle\": names clip \"walk\""},
        {"missing target", [](json& j) {
             // The condition is valid, so the unknown target is the one thing wrong with this
             // transition.
             j["states"][0]["transitions"] = {{{"to", "Run"}, {"conditions", {{{"parameter", "Go"}, {"mode", "if"}}}}}};
         }, "names state \"Run\""},
        {"missing parameter", [](json& j) {
             j["states"][0]["transitions"] = {{{"to", "Idle"}, {"conditions", {{{"parameter", "Jump"}, {"mode", "if"}}}}}};
         }, "names parameter \"Jump\""},
        {"mode for the wrong type", [](json& j) {
             // Speed is a float, and "equals" belongs to int parameters, as in the transition test
             // above.
             j["states"][0]["transitions"] = {
                 {{"to", "Idle"}, {"conditions", {{{"parameter", "Speed"}, {"mode", "equals"}, {"value", 1}}}}}};
         }, "does not fit the type of parameter \"Speed\""},
        {"transition that always fires", [](json& j) { j["states"][0]["transitions"] = {{{"to", "Idle"}}}; },
         "neither conditions nor an exit time"},
        {"state twice", [](json& j) { j["states"].push_back(j["states"][0]); }, "state \"Idle\": is defined twice"},
        {"typo in a field", [](json& j) { j["states"][0]["sped"] = 2; }, "unknown field \"sped\""},
        {"bad default state", [](json& j) { j["defaultState"] = "Run"; }, "defaultState names state \"Run\""},
        {"blend on a bool", [](json& j) {
             // The clip is removed first so that the state has one source of motion and the
             // parameter's type is left as the error.
             j["states"][0].erase("clip");
             j["states"][0]["blendTree"] = {{"parameter", "Go"}, {"children", {{{"clip", "idle"}, {"threshold", 0}}}}};
         }, "must be a float parameter"},
    };
    for (auto& cs : cases) {
        json j = base;
        cs.edit(j);
        std::string e;
        EXPECT_FALSE(AnimatorController::FromJson(j, "hero.json", clips, e)) << cs.what;
        EXPECT_NE(e.find("hero.json"), std::string::npos) << cs.what << ": " << e;
        EXPECT_NE(e.find(cs.expect), std::string::npos) << cs.what << ": " << e;
    }
    std::string e;
    // The unedited controller must load; otherwise the cases above could be failing for some fault
    // they share.
    EXPECT_TRUE(AnimatorController::FromJson(base, "hero.json", clips, e)) << e;

    // Bad clips and bad files.
    EXPECT_FALSE(AnimationClip::FromJson({{"name", "x"}, {"length", 1}, {"tracks", {{"Arm", {{"rotation", {{0.5, 1, 2, 3}, {0.2, 0, 0, 0}}}}}}}},
                                         "x.json", e));
    // Key times must not run backwards: the second key, at 0.2, comes after one at 0.5. Keys are
    // counted from 0, so it is reported as key 1.
    EXPECT_NE(e.find("x.json: clip \"x\", track \"Arm\": rotation key 1"), std::string::npos) << e;
    // A value past any pose (1e38 would overflow the blending sums) names its key.
    for (const char* kind : {"rotation", "position"}) {
        // Both signs are tried, because a check against the upper limit alone would let the
        // negative value through.
        for (float huge : {1e38f, -1e38f}) {
            EXPECT_FALSE(AnimationClip::FromJson(
                {{"name", "x"}, {"length", 1}, {"tracks", {{"Arm", {{kind, {{0, 0, 0, 0}, {0.5, 0, huge, 0}}}}}}}}, "x.json",
                e));
            EXPECT_NE(e.find(std::string("x.json: clip \"x\", track \"Arm\": ") + kind + " key 1: x, y and z must lie"),
                      std::string::npos)
                << e;
        }
    }
    // Large but usable values still load, such as ten full turns of 3600 degrees or a position of
    // 1e5, so the limit must not be set below these.
    EXPECT_TRUE(AnimationClip::FromJson(
        {{"name", "x"}, {"length", 1}, {"tracks", {{"Arm", {{"rotation", {{0, 3600, -3600, 0}}}, {"position", {{0, 1e5, 0, -1e5}}}}}}}},
        "x.json", e))
        << e;
    // The event lies at 2 s in a clip of 1 s and could not be reached by playing it.
    EXPECT_FALSE(AnimationClip::FromJson({{"name", "x"}, {"length", 1}, {"events", {{{"time", 2}, {"name", "Hit"}}}}},
                                         "x.json", e));
    EXPECT_NE(e.find("event 0 \"Hit\": time lies outside the clip"), std::string::npos) << e;
    EXPECT_FALSE(AnimationClip::FromJson({{"name", "x"}, {"length", 1e9}}, "x.json", e));
    EXPECT_NE(e.find("x.json: clip \"x\": \"length\" must be a number of seconds above 0, at most 600"),
              std::string::npos)
        << e;
    testutil::TempDir dir("anim");
    const std::string path = dir / "broken_controller.json";
    // The text breaks off after 15 characters, so the parser fails at byte 16, where the next key
    // should begin. The temporary stream closes the file before it is read.
    std::ofstream(path) << "{ \"name\": \"c\", ";
    EXPECT_FALSE(AnimatorController::LoadFile(path, clips, e));
    EXPECT_NE(e.find(path + ": not valid JSON (byte 16: "), std::string::npos) << e;
}

// A controller with bad behaviours still loads; they are found by a separate call against the
// registry. That call goes on past the first error, so both bad entries are reported and the good
// third one adds nothing.
TEST_F(AnimTest, BehaviourValidationReportsUnknownTypesAndBadParameters) {
    json c = {{"name", "v"},
              {"states", {State("A", "hold", json::array(), {{{"type", "Probe"}}, {{"type", "Nobody"}}, Probe("ok")})}}};
    auto ctrl = Controller(c);
    std::vector<std::string> errors;
    EXPECT_FALSE(ctrl->ValidateBehaviours(BehaviourRegistry::Instance(), errors));
    ASSERT_EQ(errors.size(), 2u);
    // The factory's own message is kept, with the file, the state and the position in the list put
    // in front of it.
    EXPECT_NE(errors[0].find("ctrl.json: state \"A\", behaviour 0: Probe needs a tag"), std::string::npos) << errors[0];
    EXPECT_NE(errors[1].find("unknown behaviour type \"Nobody\""), std::string::npos) << errors[1];
}

// The controller is shared, but behaviours, the current state and parameters belong to each
// animator. If they were shared, two fighters with the same controller would drive each other.
TEST_F(AnimTest, SharedControllerKeepsEachAnimatorsOwnStateAndBehaviours) {
    std::vector<const StateMachineBehaviour*> seen;
    struct Recorder : StateMachineBehaviour {
        std::vector<const StateMachineBehaviour*>* seen;
        void OnStateEnter(Animator&, const AnimatorStateInfo&) override { seen->push_back(this); }
    };
    // Removes the factory when the test ends, also when an ASSERT returns early. The factory
    // refers to the local list, so it must not stay registered after that list is gone; the
    // fixture's TearDown removes just Probe.
    struct Unregister {
        ~Unregister() { BehaviourRegistry::Instance().Unregister("Recorder"); }
    } unregister;
    BehaviourRegistry::Instance().Register("Recorder", [&](const json&, std::string&) {
        auto r = std::make_unique<Recorder>();
        r->seen = &seen;
        return std::unique_ptr<StateMachineBehaviour>(std::move(r));
    });
    json c = {{"name", "s"},
              {"parameters", {{{"name", "Go"}, {"type", "bool"}}}},
              {"states",
               {State("A", "hold", {{{"to", "B"}, {"duration", 0}, {"conditions", {{{"parameter", "Go"}, {"mode", "if"}}}}}},
                      {{{"type", "Recorder"}}}),
                State("B", "hold")}}};
    auto ctrl = Controller(c);
    Animator* a = go->AddComponent<Animator>(ctrl);
    // This object has no Hips or Arm, so its animator has no bones to move, yet its states run as
    // usual.
    GameObject* other = world.CreateObject("other");
    Animator* b = other->AddComponent<Animator>(ctrl);
    a->Tick(0.02f);
    b->Tick(0.02f);
    ASSERT_EQ(seen.size(), 2u);
    // Compares addresses: each animator asked the factory for an object of its own.
    EXPECT_NE(seen[0], seen[1]) << "each animator has its own behaviour objects";
    a->SetBool("Go", true);
    a->Tick(0.02f);
    b->Tick(0.02f);
    EXPECT_EQ(Current(a), "B");
    EXPECT_EQ(Current(b), "A") << "parameters are per animator";
}

// Every component on the object gets the event, whatever the others return. The sink was added
// first and returns true, and both receivers are still called after it.
TEST_F(AnimTest, EventsReachEveryComponentWithTheirArguments) {
    struct Receiver : Component {
        std::string got;
        bool OnAnimationEvent(std::string_view name, float f, int i, std::string_view s) override {
            // The float is written as a whole number of tenths, so 1.5 becomes 15 and the text
            // does not depend on how floats are printed.
            got += std::string(name) + ":" + std::to_string(int(f * 10)) + ":" + std::to_string(i) + ":" + std::string(s);
            return name == "Shoot";
        }
    };
    // Added before Make() is called, since the controller looks the clip up while it loads.
    clips.Add(MakeClip({{"name", "throw"},
                        {"length", 1.0},
                        {"events", {{{"time", 0.3}, {"name", "Shoot"}, {"float", 1.5}, {"int", 7}, {"string", "knife"}}}}}));
    Receiver* r1 = go->AddComponent<Receiver>();
    Receiver* r2 = go->AddComponent<Receiver>();
    json c = {{"name", "e"}, {"states", {State("Throw", "throw")}}};
    Animator* a = Make(c);
    a->Tick(0.0f);
    // Goes from 0 to 0.5 s and passes the event at 0.3 s; the zero tick before it entered the
    // state.
    a->Tick(0.5f);
    EXPECT_EQ(r1->got, "Shoot:15:7:knife");
    EXPECT_EQ(r2->got, "Shoot:15:7:knife");
    EXPECT_EQ(sink->events, (std::vector<std::string>{"Shoot"}));
}

// A condition is not enough for a transition with an exit time: it must hold when the clip passes
// that point. In a loop the point comes round again at 0.5, 1.5, 2.5 and so on.
TEST_F(AnimTest, LoopingExitTimeIsOfferedOncePerLoop) {
    json c = {{"name", "x"},
              {"parameters", {{{"name", "Stop"}, {"type", "bool"}}}},
              {"states",
               {State("Loop", "hold",
                      {{{"to", "End"},
                        {"duration", 0},
                        {"hasExitTime", true},
                        {"exitTime", 0.5},
                        {"conditions", {{{"parameter", "Stop"}, {"mode", "if"}}}}}}),
                State("End", "swing")}}};
    Animator* a = Make(c);
    a->Tick(0.0f);
    a->SetBool("Stop", true);
    a->Tick(0.1f);  // normalized 0.2
    EXPECT_EQ(Current(a), "Loop");
    a->Tick(0.1f);  // 0.4
    EXPECT_EQ(Current(a), "Loop");
    a->Tick(0.1f);  // 0.6: passes 0.5
    // Gives the transition a tick to be taken in without moving the clip any further.
    a->Tick(0.0f);
    EXPECT_EQ(Current(a), "End");

    // Goes back to the start of the loop for the second half, in which the condition is met too
    // late.
    a->Play("Loop", 0.0f);
    a->SetBool("Stop", false);
    a->Tick(0.0f);
    // Stop is still false as the clip passes 0.5, so the offer lapses.
    for (int i = 0; i < 4; ++i) a->Tick(0.1f);  // 0.8: the chance at 0.5 has gone by
    a->SetBool("Stop", true);
    a->Tick(0.05f);  // 0.9
    EXPECT_EQ(Current(a), "Loop") << "waits for the next loop's exit time";
    // Three more ticks add 0.6 and bring the clip to 1.5, the exit point of the second loop. Stop
    // has been set since 0.8.
    for (int i = 0; i < 3; ++i) a->Tick(0.1f);  // 1.5
    a->Tick(0.0f);
    EXPECT_EQ(Current(a), "End");
}

// Components and animator write to one log, which shows the order within a frame. An event raised
// by a clip therefore arrives after Update and before LateUpdate of the same step.
TEST_F(AnimTest, WorldRunsAnimatorsBetweenUpdateAndLateUpdate) {
    struct Order : Component {
        std::vector<std::string>* log;
        void Update() override { log->push_back("Update"); }
        void LateUpdate() override { log->push_back("LateUpdate"); }
        bool OnAnimationEvent(std::string_view name, float, int, std::string_view) override {
            log->push_back(std::string(name));
            return true;
        }
    };
    std::vector<std::string> log;
    // The component keeps a plain pointer to a local list and uses it on each step, so it must be
    // set before the first Step, and no step may follow the end of the test body.
    go->AddComponent<Order>()->log = &log;
    json c = {{"name", "o"}, {"states", {State("A", "hold", json::array(), {Probe("A")})}}};
    Make(c);
    world.Step(0.01f);  // the state is entered
    // The first step logs Update and LateUpdate as well; clearing both lists leaves just the frame
    // to be checked.
    log.clear();
    g_calls.clear();
    world.Step(0.01f);  // the first advance fires the event at time 0
    EXPECT_EQ(log, (std::vector<std::string>{"Update", "Start", "LateUpdate"}));
    EXPECT_EQ(g_calls, (std::vector<std::string>{"A.update"}));
}
