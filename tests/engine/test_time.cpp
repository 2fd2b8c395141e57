// Routines and tweens against scaled and unscaled time, easing curves, yoyo loops.
#include <gtest/gtest.h>

#include "engine/core/FrameTimer.h"
#include "engine/core/World.h"

using namespace eng;

namespace {
// Drives coroutines and tweens through World::Step in fixed steps and checks what they have
// written to local variables. The routines below report through references they are given, and the
// tweens through setter lambdas or an object's transform, so a test sets up its variables, steps
// the world and compares. Waits and tweens advance by the step length, scaled by Time unless they
// ask for unscaled time. The easing test calls Evaluate directly, and the frame timer test passes
// in its own clock readings, so neither needs a world.
constexpr float kFrame = 1.0f / 60.0f;

// Adds nothing to Component; it gives the tests something to start routines on, which ties each
// routine to that component's object.
struct Runner : Component {};

// Never finishes by itself, so it runs until it is stopped or its object goes. The count goes up
// before the wait, so the first run counts too.
Routine CountFrames(int& frames) {
    for (;;) {
        ++frames;
        co_await NextFrame{};
    }
}
Routine AfterSeconds(float s, bool& done) {
    co_await WaitForSeconds{s};
    done = true;
}
Routine AfterRealSeconds(float s, bool& done) {
    co_await WaitForSecondsRealtime{s};
    done = true;
}
// The predicate reads the caller's variable through the reference, so a change made between steps
// is seen at the next check.
Routine AfterFlag(const bool& flag, int& step) {
    step = 1;
    co_await WaitUntil{[&] { return flag; }};
    step = 2;
}
}  // namespace

TEST(Routines, RunUntilFirstWaitAtOnceThenOncePerFrame) {
    World w;
    auto* r = w.CreateObject()->AddComponent<Runner>();
    int frames = 0;
    r->StartRoutine(CountFrames(frames));
    EXPECT_EQ(frames, 1);
    for (int i = 0; i < 5; ++i) w.Step(kFrame);
    // One run inside StartRoutine plus five steps makes 6.
    EXPECT_EQ(frames, 6);
}

TEST(Routines, ScaledWaitFreezesAtTimeScaleZeroRealtimeDoesNot) {
    World w;
    auto* r = w.CreateObject()->AddComponent<Runner>();
    bool scaled = false, real = false;
    r->StartRoutine(AfterSeconds(0.5f, scaled));
    r->StartRoutine(AfterRealSeconds(0.5f, real));
    Time::SetTimeScale(0);
    // Sixty steps pass one second of unscaled time, twice what the realtime wait needs, and no
    // scaled time at all.
    for (int i = 0; i < 60; ++i) w.Step(kFrame);
    EXPECT_FALSE(scaled);
    EXPECT_TRUE(real);
    Time::SetTimeScale(1);
    for (int i = 0; i < 29; ++i) w.Step(kFrame);
    EXPECT_FALSE(scaled) << "29 frames are less than half a second";
    w.Step(kFrame);
    // Thirty steps add up to 0.5 s only within float rounding; the extra step keeps the check off
    // that edge.
    w.Step(kFrame);
    EXPECT_TRUE(scaled);
}

TEST(Routines, StopWhenObjectDeactivatedOrDestroyed) {
    World w;
    GameObject* a = w.CreateObject("a");
    GameObject* b = w.CreateObject("b");
    int fa = 0, fb = 0;
    a->AddComponent<Runner>()->StartRoutine(CountFrames(fa));
    b->AddComponent<Runner>()->StartRoutine(CountFrames(fb));
    w.Step(kFrame);
    a->SetActive(false);
    w.Destroy(b);
    w.Step(kFrame);  // b still runs this frame: destroy happens at its end
    // Read after the step that carries out the destroy, so the test does not depend on whether b
    // ran once more in it.
    int fbAtDestroy = fb;
    for (int i = 0; i < 3; ++i) w.Step(kFrame);
    // One run at the start and one in the first step; deactivation came before the second.
    EXPECT_EQ(fa, 2);
    EXPECT_EQ(fb, fbAtDestroy);
    a->SetActive(true);
    w.Step(kFrame);
    EXPECT_EQ(fa, 2) << "a deactivated routine does not come back";
    EXPECT_EQ(w.RoutineCount(), 0u);
}

TEST(Routines, WaitUntilAndStopRoutine) {
    World w;
    auto* r = w.CreateObject()->AddComponent<Runner>();
    bool flag = false;
    int step = 0;
    r->StartRoutine(AfterFlag(flag, step));
    w.Step(kFrame);
    EXPECT_EQ(step, 1);
    flag = true;
    w.Step(kFrame);
    EXPECT_EQ(step, 2);

    int frames = 0;
    RoutineId id = r->StartRoutine(CountFrames(frames));
    // Stopped before any step, so only the run inside StartRoutine is counted.
    r->StopRoutine(id);
    w.Step(kFrame);
    EXPECT_EQ(frames, 1);
}

TEST(Routines, CannotStartOnInactiveObject) {
    World w;
    GameObject* go = w.CreateObject();
    auto* r = go->AddComponent<Runner>();
    go->SetActive(false);
    int frames = 0;
    // Id 0 means nothing was started. The counter staying at 0 also shows that calling CountFrames
    // only creates the routine and does not run its body.
    EXPECT_EQ(r->StartRoutine(CountFrames(frames)), 0u);
    EXPECT_EQ(frames, 0);
}

TEST(Easing, EndsAndKnownPoints) {
    const Ease all[] = {Ease::Default, Ease::OutQuad, Ease::InQuad, Ease::OutQuart, Ease::OutBounce, Ease::OutBack};
    for (Ease e : all) {
        EXPECT_FLOAT_EQ(Evaluate(e, 0), 0);
        EXPECT_FLOAT_EQ(Evaluate(e, 1), 1);
    }
    EXPECT_FLOAT_EQ(Evaluate(Ease::Default, 0.5f), 0.75f) << "default is ease-out-quad";
    EXPECT_FLOAT_EQ(Evaluate(Ease::InQuad, 0.5f), 0.25f);
    // 1 - (1 - 0.5)^4 = 0.9375.
    EXPECT_FLOAT_EQ(Evaluate(Ease::OutQuart, 0.5f), 0.9375f);
    EXPECT_GT(Evaluate(Ease::OutBack, 0.7f), 1.0f) << "out-back overshoots";
    EXPECT_LE(Evaluate(Ease::OutBounce, 0.7f), 1.0f);
}

TEST(Tweens, IntTweenReachesEndAndCompletesOnce) {
    World w;
    std::vector<int> seen;
    int completions = 0;
    w.tweens().Int(500, 600, 0.25f, [&](int v) { seen.push_back(v); }).OnComplete([&] { ++completions; });
    // The tween needs about 15 frames; the rest would expose a second completion or a tween that
    // is not removed.
    for (int i = 0; i < 30; ++i) w.Step(kFrame);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back(), 600);
    EXPECT_EQ(completions, 1);
    for (size_t i = 1; i < seen.size(); ++i) EXPECT_GE(seen[i], seen[i - 1]);
    EXPECT_EQ(w.tweens().ActiveCount(), 0u);
}

TEST(Tweens, ScaledFreezeAtTimeScaleZeroUnscaledRuns) {
    World w;
    float a = 0, b = 0;
    w.tweens().Float(0, 1, 0.5f, [&](float v) { a = v; });
    // SetUpdate(true) puts this tween on unscaled time, the only difference from the one above.
    w.tweens().Float(0, 1, 0.5f, [&](float v) { b = v; }).SetUpdate(true);
    Time::SetTimeScale(0);
    for (int i = 0; i < 60; ++i) w.Step(kFrame);
    EXPECT_FLOAT_EQ(a, 0);
    EXPECT_FLOAT_EQ(b, 1);
    // The scale is set on Time, not on this world, so it is put back to 1 before the test ends.
    Time::SetTimeScale(1);
}

TEST(Tweens, YoyoLoopsForeverBetweenEnds) {
    World w;
    float v = 0;
    // Both start outside the tween's range, so the first sample replaces them. If the tween had
    // not written by then, v's initial 0 would end up in lo and fail the check.
    float lo = 10, hi = -10;
    w.tweens().Float(0.95f, 1.1f, 0.3f, [&](float x) { v = x; }).SetLoops(-1, LoopType::Yoyo).SetUpdate(true);
    // Ten seconds at 0.3 s per half-cycle is 33 whole ones and a third of the next, so the loop
    // ends between the two ends.
    for (int i = 0; i < 600; ++i) {
        w.Step(kFrame);
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    EXPECT_EQ(w.tweens().ActiveCount(), 1u);
    EXPECT_NEAR(lo, 0.95f, 0.01f);
    EXPECT_NEAR(hi, 1.1f, 0.01f);
    // After an odd number of half-cycles the value heads back down.
    float before = v;
    w.Step(kFrame);
    EXPECT_NE(before, v);
}

TEST(Tweens, KillByTargetWithAndWithoutComplete) {
    World w;
    GameObject* go = w.CreateObject();
    go->transform().SetLocalScale(Vec3(1));
    int done = 0;
    w.tweens().Scale(go->transform(), Vec3(2), 1.0f).OnComplete([&] { ++done; });
    w.Step(kFrame);
    // Tweens are found by the address of the transform they act on. Passing true jumps to the end
    // value and fires OnComplete before Kill returns; the result is the number killed.
    EXPECT_EQ(w.tweens().Kill(&go->transform(), true), 1);
    EXPECT_EQ(done, 1);
    EXPECT_FLOAT_EQ(go->transform().localScale().x, 2);

    w.tweens().Scale(go->transform(), Vec3(3), 1.0f).OnComplete([&] { ++done; });
    w.Step(kFrame);
    float mid = go->transform().localScale().x;
    // Without the flag the scale stays where it was and OnComplete is not called, so done remains
    // 1.
    w.tweens().Kill(&go->transform());
    w.Step(kFrame);
    EXPECT_EQ(done, 1);
    EXPECT_FLOAT_EQ(go->transform().localScale().x, mid);
}

TEST(Tweens, LinkedTweenDiesWithItsObject) {
    World w;
    GameObject* go = w.CreateObject();
    w.tweens().Scale(go->transform(), Vec3(2), 1.0f);
    w.Destroy(go);
    w.Step(kFrame);
    // The object goes at the end of the previous step; this one would update a tween left behind
    // on it.
    w.Step(kFrame);
    EXPECT_EQ(w.tweens().ActiveCount(), 0u);
}

TEST(Tweens, CompletionMayStartANewTween) {
    World w;
    float v = 0;
    // The callback adds a tween while the finished one is still being handled, so the tween list
    // must allow insertion at that point.
    w.tweens().Float(0, 1, 0.1f, [&](float x) { v = x; }).OnComplete([&] {
        w.tweens().Float(1, 5, 0.1f, [&](float x) { v = x; });
    });
    for (int i = 0; i < 30; ++i) w.Step(kFrame);
    EXPECT_FLOAT_EQ(v, 5);
}

// Frames of 10 ms work in a 16 ms rhythm, then a slow one.
TEST(FrameTimer, SplitsEachFrameIntoWorkAndTheWholeAndSumsAWindow) {
    FrameTimer t;
    const double starts[] = {1.000, 1.016, 1.032, 1.048};
    const double works[] = {0.010, 0.010, 0.012, 0.030};
    for (int i = 0; i < 4; ++i) {
        t.BeginFrame(starts[i]);
        t.EndWork(starts[i] + works[i]);
    }
    // Frame length runs from start to start: 1.048 - 1.032.
    EXPECT_NEAR(t.lastFrame(), 0.016, 1e-9);
    EXPECT_NEAR(t.lastWork(), 0.030, 1e-9);
    EXPECT_FALSE(t.WindowDue(1.05, 5.0));
    // The window opened at 1.000, so exactly 5 s have passed and the limit itself counts as due.
    EXPECT_TRUE(t.WindowDue(6.0, 5.0));
    FrameTimer::Window w = t.TakeWindow(1.064);
    EXPECT_EQ(w.frames, 4);
    EXPECT_NEAR(w.seconds, 0.064, 1e-9);
    // 0.064 s over 4 frames; the time given to TakeWindow closes the last frame, which has no
    // following start yet.
    EXPECT_NEAR(w.meanFrame, 0.016, 1e-9);
    // (10 + 10 + 12 + 30) / 4 = 15.5 ms.
    EXPECT_NEAR(w.meanWork, 0.0155, 1e-9);
    EXPECT_NEAR(w.worstWork, 0.030, 1e-9);
    char line[160];
    FrameTimer::Format(w, line, sizeof line);
    EXPECT_STREQ(line, "frames: 4 in 0.06 s (62.5 fps), frame 16.00 ms, work 15.50 ms mean, 30.00 ms worst");
    // The next window starts empty.
    EXPECT_EQ(t.window().frames, 0);
    t.BeginFrame(1.064);
    t.EndWork(1.070);
    EXPECT_EQ(t.window().frames, 1);
    // The earlier 30 ms worst case must not carry over; only this frame's 1.070 - 1.064 counts.
    EXPECT_NEAR(t.window().worstWork, 0.006, 1e-9);
}
