// The reminder notification, the display settings component, the frame-time
// overlay and the build settings.
#include <gtest/gtest.h>

#include <tuple>

#include "GameFixture.h"
#include "engine/core/FrameTimer.h"
#include "engine/core/World.h"
#include "engine/platform/Display.h"
#include "engine/platform/Input.h"
#include "engine/render/Canvas2D.h"
#include "engine/services/Notifications.h"
#include "game/Content/Settings.h"
#include "game/Services/AvoidNativeResolution.h"
#include "game/Services/FPSDisplay.h"
#include "game/Services/MobileNotification.h"

using eng::DateTime;
using eng::NotificationStatus;

namespace {

// Puts a notification store, a display of fixed size and a clock set by hand behind the engine's
// global access points, so the components under test run without a device. The statics they touch
// outlive a test, which is why both SetUp and TearDown reset them.
struct DeviceTest : ::testing::Test {
    eng::World world;
    eng::SqliteNotifications notifications;
    eng::FixedDisplay display{1080, 2340, 401.0f};
    const DateTime start = DateTime::FromParts(2026, 12, 24, 9, 0, 0, 0, 60);

    // The services must be in place before a component is created, since AvoidNativeResolution
    // already reaches the display at creation. If the store fails to open, the fatal assertion
    // skips the test body, but TearDown still runs.
    void SetUp() override {
        ASSERT_TRUE(notifications.Open(""));
        eng::Notifications::SetMain(&notifications);
        eng::Display::SetMain(&display);
        eng::DeviceClock::Set(start);
        // This static counts the resolution changes made in the process. Left at 1 by an earlier
        // test, it would keep the next component from changing anything.
        AvoidNativeResolution::count = 0;
        FPSDisplay::shown = false;
        eng::Input::Reset();
    }
    void TearDown() override {
        // The globals point at members of this fixture, so they are cleared before those members
        // are destroyed.
        eng::Notifications::SetMain(nullptr);
        eng::Display::SetMain(nullptr);
        eng::DeviceClock::UseSystemClock();
        AvoidNativeResolution::count = 0;
        FPSDisplay::shown = false;
        eng::Input::Reset();
    }
    // One start of the component (a scene load that carries it).
    void StartReminder() {
        // The object of an earlier call stays in the world, so two calls leave two components
        // behind. The reminder has been sent by the end of this one step.
        world.CreateObject("Device")->AddComponent<MobileNotification>();
        world.Step(1 / 60.0f);
    }
};

}  // namespace

TEST_F(DeviceTest, TwoStartsLeaveOneReminderDueTwelveHoursAfterTheLast) {
    StartReminder();
    // The first start at 9:00 makes a reminder due at 21:00; the second, at 10:00, must replace it
    // with one due at 22:00.
    eng::DeviceClock::Advance(eng::TimeSpan::FromHours(1));
    StartReminder();
    auto all = notifications.All();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].status, NotificationStatus::Scheduled);
    EXPECT_EQ(all[0].channelId, "tarnvale_qz4");
    EXPECT_EQ(all[0].notification.fireTime, DateTime::FromParts(2026, 12, 24, 22, 0, 0, 0, 60));
    EXPECT_EQ(all[0].notification.title, "Hey! You have rewards!");
    EXPECT_EQ(all[0].notification.text, "Comeback to get 500 coins free now");
    EXPECT_EQ(all[0].notification.smallIcon, "icon_0");
    EXPECT_EQ(all[0].notification.largeIcon, "icon_1");
    auto channels = notifications.Channels();
    ASSERT_EQ(channels.size(), 1u);
    EXPECT_EQ(channels[0].name, "Notifications Channel");
    EXPECT_EQ(channels[0].description, "Reminder notifications");
    // The casts pin the numeric values of the enums, so reordering either of them fails here.
    EXPECT_EQ(int(channels[0].importance), 3);
    EXPECT_EQ(int(channels[0].lockScreenVisibility), 0);
    // One flag being true is enough to fail this.
    EXPECT_FALSE(channels[0].canShowBadge || channels[0].enableLights || channels[0].enableVibration ||
                 channels[0].canBypassDnd);
}

TEST_F(DeviceTest, AReminderOnShowIsTakenFromTheTrayAtTheNextStart) {
    StartReminder();
    // Thirteen hours is past the twelve-hour delay, so the reminder has come due and can be
    // delivered.
    eng::DeviceClock::Advance(eng::TimeSpan::FromHours(13));
    auto shown = notifications.DeliverDue(eng::DeviceClock::Now());  // the desktop showed it at start
    ASSERT_EQ(shown.size(), 1u);
    StartReminder();
    auto all = notifications.All();
    ASSERT_EQ(all.size(), 1u);
    // A new id shows that the old reminder was removed and a fresh one sent, not the old one
    // scheduled again.
    EXPECT_NE(all[0].id, shown[0].id);
    EXPECT_EQ(all[0].status, NotificationStatus::Scheduled);
}

TEST_F(DeviceTest, AServiceThatCannotTellKeepsEarlierReminders) {
    // A service that cannot report the state of a notification. With the status unknown, the
    // component must not cancel what may be scheduled; it sends a new reminder at each start and
    // clears the displayed ones.
    struct Blind : eng::Notifications {
        int sent = 0, cancels = 0, displayedCancels = 0;
        void CancelAllDisplayedNotifications() override { ++displayedCancels; }
        void RegisterNotificationChannel(const eng::NotificationChannel&) override {}
        // The running count doubles as the id, so the two starts get ids 1 and 2.
        int SendNotification(const eng::Notification&, std::string_view) override { return ++sent; }
        NotificationStatus CheckScheduleStatus(int) override { return NotificationStatus::Unavailable; }
        void CancelAllNotifications() override { ++cancels; }
    } blind;
    eng::Notifications::SetMain(&blind);
    StartReminder();
    StartReminder();
    EXPECT_EQ(blind.sent, 2);
    EXPECT_EQ(blind.cancels, 0);
    EXPECT_EQ(blind.displayedCancels, 2);
}

// The product is cut, not rounded: 0.33 x 1080 = 356.4 gives 356, and 0.33 x 2340 = 772.2 gives
// 772.
TEST_F(DeviceTest, ResolutionArithmeticIsSinglePrecisionCutTowardZero) {
    struct Case {
        float scale;
        int w, h;
    } cases[] = {{0.75f, 810, 1755}, {0.7f, 756, 1638}, {1.0f, 1080, 2340}, {0.33f, 356, 772}};
    for (const Case& c : cases) {
        EXPECT_EQ(AvoidNativeResolution::Scaled(c.scale, 1080), c.w) << c.scale;
        EXPECT_EQ(AvoidNativeResolution::Scaled(c.scale, 2340), c.h) << c.scale;
    }
    // In double precision 0.7 x 1080 would be 755.99998 and cut to 755.
    EXPECT_EQ(int(double(0.7f) * 1080.0), 755);
}

TEST_F(DeviceTest, ResolutionIsSetOncePerRun) {
    AvoidNativeResolution* first = nullptr;
    // The fields are filled in inside the batch, ahead of the step that applies them. Keeping the
    // screen awake does not wait for that step.
    world.Batch([&] {
        first = world.CreateObject("A")->AddComponent<AvoidNativeResolution>();
        first->overideScale = 0.75f;
        first->perfectFps = 30;
    });
    EXPECT_EQ(display.SleepTimeout(), eng::Display::kNeverSleep);  // at creation
    world.Step(1 / 60.0f);
    // 0.75 x 1080 = 810, and 0.75 x 2340 = 1755 for the height.
    EXPECT_EQ(first->currentWidth(), 810);
    EXPECT_EQ(display.ResolutionWidth(), 810);
    EXPECT_EQ(display.ResolutionHeight(), 1755);
    EXPECT_FLOAT_EQ(display.RenderScale(), 0.75f);
    EXPECT_EQ(display.TargetFrameRate(), 30);
    EXPECT_EQ(display.PreferredRefreshRate(), 30);
    EXPECT_TRUE(display.FullScreen());
    EXPECT_EQ(AvoidNativeResolution::count, 1);
    // A second one (or the scene loaded again) changes nothing.
    auto* second = world.CreateObject("B")->AddComponent<AvoidNativeResolution>();
    // A second change would show up as a width of 540.
    second->overideScale = 0.5f;
    world.Step(1 / 60.0f);
    EXPECT_EQ(display.ResolutionWidth(), 810);
    // Still 0: the second component gave up before working out a size.
    EXPECT_EQ(second->currentWidth(), 0);
    EXPECT_EQ(AvoidNativeResolution::count, 1);
}

TEST_F(DeviceTest, NoChangesLeftOnlyKeepsTheScreenAwake) {
    auto* c = world.CreateObject("A")->AddComponent<AvoidNativeResolution>();
    // The limit belongs to the component while the count is shared. With a limit of 0, the count
    // of 0 has already reached it, so even the first component changes no resolution.
    c->totalChange = 0;
    world.Step(1 / 60.0f);
    EXPECT_EQ(display.SleepTimeout(), eng::Display::kNeverSleep);
    // The fixed display reports 0 until a resolution has been set.
    EXPECT_EQ(display.ResolutionWidth(), 0);
    EXPECT_EQ(display.TargetFrameRate(), 60);
    EXPECT_EQ(AvoidNativeResolution::count, 0);
}

TEST(FPSDisplayText, ReadsMillisecondsFramesAndDensity) {
    // The frame rate is the inverse of dt, rounded: 1 / 0.0333 = 30.03 reads 30. 401.25 is exact
    // in binary and so a true tie; it must read 401.3, where a plain printf commonly rounds to the
    // even 401.2.
    struct Case {
        float dt, dpi;
        const char* text;
    } cases[] = {
        {0.01667f, 96.0f, "16.7 ms (60 fps) - 96.0 dpi"},
        {0.0333f, 401.25f, "33.3 ms (30 fps) - 401.3 dpi"},  // halves away from zero
        {0.25f, 160.06f, "250.0 ms (4 fps) - 160.1 dpi"},
    };
    char buf[96];
    for (const Case& c : cases) {
        FPSDisplay::FormatText(buf, sizeof buf, c.dt, c.dpi);
        EXPECT_STREQ(buf, c.text);
    }
    // Both sizes fit 4% of the argument, cut to a whole number: 43.2 gives 43 and 21.6 gives 21.
    EXPECT_EQ(FPSDisplay::FontSize(1080), 43);
    EXPECT_EQ(FPSDisplay::FontSize(540), 21);
    // The height is 2% of the screen's height, also cut: 46.8 gives 46 and 19.2 gives 19.
    for (auto [w, h, height] : {std::tuple{1080, 2340, 46.0f}, {540, 960, 19.0f}}) {
        const eng::Rect r = FPSDisplay::LabelRect(w, h);
        EXPECT_EQ(r.x, 0);
        EXPECT_EQ(r.y, 0);
        EXPECT_EQ(r.width, float(w));
        EXPECT_EQ(r.height, height) << w << "x" << h;
    }
}

TEST_F(DeviceTest, OverlaySmoothsTheFrameTimeAndF3TogglesIt) {
    // The timer is shared by the whole process. A frame measured earlier would be read in place of
    // the step given below.
    eng::FrameTimer::Main().Reset();  // no loop measures here: the world's step counts
    auto* fps = world.CreateObject("FPSDisplay")->AddComponent<FPSDisplay>();
    auto* label = fps->gameObject()->GetComponent<eng::ImmediateLabel>();
    ASSERT_NE(label, nullptr);
    world.Step(0.02f);
    EXPECT_NEAR(fps->deltaTime(), 0.002f, 1e-6);  // a tenth of the way from 0
    EXPECT_TRUE(label->text.empty());             // hidden until asked
    // Each step closes a tenth of the gap, so after 200 steps about 0.9^200 of it is left, less
    // than a billionth.
    for (int i = 0; i < 200; ++i) world.Step(1 / 60.0f);
    EXPECT_NEAR(fps->deltaTime(), 1 / 60.0f, 1e-5);
    // The press has to fall inside a new input frame to count as a key going down. The same step
    // then both flips the switch and fills in the label.
    eng::Input::BeginFrame();
    eng::Input::SetKey(eng::Key::F3, true);
    world.Step(1 / 60.0f);
    EXPECT_TRUE(FPSDisplay::shown);
    // The density is the 401 of the fixture's display.
    EXPECT_EQ(label->text, "16.7 ms (60 fps) - 401.0 dpi");
    EXPECT_FLOAT_EQ(label->fontSize, 43);
    // The whole width, 2 % of the height (1080 x 2340 pixels, 1080 units across).
    EXPECT_EQ(label->rect.x, 0);
    EXPECT_EQ(label->rect.y, 0);
    EXPECT_FLOAT_EQ(label->rect.width, 1080);
    EXPECT_FLOAT_EQ(label->rect.height, 46);
    EXPECT_EQ(label->Anchor(), eng::Vec2(0)) << "upper-left: the text starts at the corner";
    EXPECT_EQ(label->color, eng::Color(1, 0, 0, 1));
    // Released and pressed again across a frame boundary, so that the second press is a new one
    // and not the first still held.
    eng::Input::SetKey(eng::Key::F3, false);
    eng::Input::BeginFrame();
    eng::Input::SetKey(eng::Key::F3, true);
    world.Step(1 / 60.0f);
    EXPECT_FALSE(FPSDisplay::shown);
    EXPECT_TRUE(label->text.empty());
}

TEST_F(DeviceTest, OverlayReadsTheLoopsMeasuredFrame) {
    eng::FrameTimer& timer = eng::FrameTimer::Main();
    timer.Reset();
    auto* fps = world.CreateObject("FPSDisplay")->AddComponent<FPSDisplay>();
    // The loop's frames take 40 ms whatever the world steps by.
    double now = 100;
    for (int i = 0; i < 200; ++i) {
        // A frame is measured from one start to the next, 0.04 s. The 0.01 s of work and the 1/60
        // s step are different on purpose, so that reading the wrong one shows.
        timer.BeginFrame(now);
        timer.EndWork(now + 0.01);
        now += 0.04;
        world.Step(1 / 60.0f);
    }
    EXPECT_NEAR(fps->deltaTime(), 0.04f, 1e-4);
    // Leaves no measured frame behind for later tests that count on the world's step.
    timer.Reset();
}

TEST(BuildSettings, ReadsTheKeysAndNamesTheBadOne) {
    using Kovalt::Content::Settings;
    Settings s;
    std::string err;
    ASSERT_TRUE(Settings::Parse(
        R"({"appIdentifier": "com.kovalt.tarnvale", "privacyPolicyUrl": "https://tarnvale.example/privacy",
            "renderScale": 0.75, "targetFps": 30, "appkey": "kept for the ads", "videosPerHour": 6,
            "cratesFromLevel": 6, "meleeRings": {"capacity": [2, 6], "radius": [1, 3.5]},
            "rocketBlastRadius": 2.5, "shopGiftMinutes": 30})",
        "settings.json", s, &err))
        << err;
    EXPECT_EQ(s.meleeRings.capacity, (std::vector<int>{2, 6}));
    // A whole number is accepted in the radius list, while a capacity must be whole: 3.5 is
    // refused there further down.
    EXPECT_EQ(s.meleeRings.radius, (std::vector<float>{1, 3.5f}));
    // Leaving the key out is allowed and gives empty lists. Writing it with empty lists is an
    // error, as one of the cases below checks.
    EXPECT_TRUE(s.rangedRings.capacity.empty()) << "the scene's own rings";
    EXPECT_FLOAT_EQ(s.rocketBlastRadius, 2.5f);
    EXPECT_EQ(s.shopGiftMinutes, 30);
    EXPECT_EQ(s.appIdentifier, "com.kovalt.tarnvale");
    EXPECT_EQ(s.privacyPolicyUrl, "https://tarnvale.example/privacy");
    EXPECT_FLOAT_EQ(s.renderScale, 0.75f);
    EXPECT_EQ(s.targetFps, 30);
    EXPECT_EQ(s.appkey, "kept for the ads");
    EXPECT_EQ(s.videosPerHour, 6);
    EXPECT_EQ(s.cratesFromLevel, 6);

    // A valid pair of keys that most cases build on, so that the added key is the one thing wrong
    // and the message has to name it.
    const std::string ok = R"("appIdentifier": "com.a.b", "privacyPolicyUrl": "https://x.org/p")";
    // One case needs the raw string delimiter j because its text contains a closing bracket
    // followed by a quote, which would end a plain raw string early.
    struct Case {
        std::string json;
        // Text the message must contain. For the rings it is a piece of the wording, with rings
        // counted from 0: capacity [3, 0] is at fault in ring 1. Both lists must have the same
        // length, from 1 to 8.
        const char* key;
    } bad[] = {
        {"[1]", "not a valid JSON object"},
        {R"({"privacyPolicyUrl": "https://x.org/p"})", "appIdentifier"},
        {R"({"appIdentifier": "tarnvale", "privacyPolicyUrl": "https://x.org/p"})", "appIdentifier"},
        {R"({"appIdentifier": "com.a.b&x=1", "privacyPolicyUrl": "https://x.org/p"})", "appIdentifier"},
        {R"j({"appIdentifier": "com.a.b", "privacyPolicyUrl": "javascript:alert(1)"})j", "privacyPolicyUrl"},
        {R"({"appIdentifier": "com.a.b", "privacyPolicyUrl": "https://x.org/a b"})", "privacyPolicyUrl"},
        {"{" + ok + R"(, "renderScale": 0})", "renderScale"},
        {"{" + ok + R"(, "renderScale": 1.5})", "renderScale"},
        {"{" + ok + R"(, "targetFps": 0})", "targetFps"},
        {"{" + ok + R"(, "targetFps": 29.97})", "targetFps"},
        {"{" + ok + R"(, "appkey": ""})", "appkey"},
        {"{" + ok + R"(, "videosPerHour": -1})", "videosPerHour"},
        {"{" + ok + R"(, "cratesFromLevel": 0})", "cratesFromLevel"},
        {"{" + ok + R"(, "cratesFromLevel": 2.5})", "cratesFromLevel"},
        {"{" + ok + R"(, "meleeRings": [3, 6]})", "\"meleeRings\" must be {\"capacity\""},
        {"{" + ok + R"(, "meleeRings": {"capacity": [3, 6], "radius": [1]}})", "the same 1 to 8 rings"},
        {"{" + ok + R"(, "rangedRings": {"capacity": [], "radius": []}})", "\"rangedRings\": \"capacity\" and"},
        {"{" + ok + R"(, "meleeRings": {"capacity": [3, 0], "radius": [1, 2]}})", "ring 1's capacity must be"},
        {"{" + ok + R"(, "meleeRings": {"capacity": [3.5], "radius": [1]}})", "ring 0's capacity must be"},
        {"{" + ok + R"(, "meleeRings": {"capacity": [3], "radius": [0.1]}})", "ring 0's radius must be"},
        {"{" + ok + R"(, "rocketBlastRadius": 0})", "rocketBlastRadius"},
        {"{" + ok + R"(, "rocketBlastRadius": "5"})", "rocketBlastRadius"},
        {"{" + ok + R"(, "shopGiftMinutes": 0})", "shopGiftMinutes"},
        {"{" + ok + R"(, "shopGiftMinutes": 90.5})", "shopGiftMinutes"},
    };
    for (const Case& c : bad) {
        // Cleared so that a message left by the previous case cannot satisfy the checks below.
        err.clear();
        EXPECT_FALSE(Settings::Parse(c.json, "settings.json", s, &err)) << c.json;
        EXPECT_NE(err.find(c.key), std::string::npos) << err;
        // Whatever the fault, the message starts with the file name passed in.
        EXPECT_EQ(err.rfind("settings.json: ", 0), 0u) << err;
    }
}
