// The device services: local notifications on SQLite, notify-send's
// arguments, the display's resolution and render scale, URLs, the key
// routing of screens, the game-controller input and the toast.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "engine/core/World.h"
#include "engine/platform/Application.h"
#include "engine/platform/DesktopNotify.h"
#include "engine/platform/Display.h"
#include "engine/platform/Input.h"
#include "engine/platform/Url.h"
#include "engine/render/Renderer.h"
#include "engine/services/Notifications.h"
#include "engine/ui/KeyTarget.h"
#include "engine/ui/Toast.h"
#include "tests/Env.h"
#include "tests/TempDir.h"

using namespace eng;
namespace fs = std::filesystem;

namespace {

NotificationChannel Channel(const char* id = "reminders") {
    NotificationChannel c;
    c.id = id;
    c.name = "Reminders";
    c.description = "Reminder notifications";
    return c;
}

Notification At(const DateTime& t, const char* title = "Come back") {
    Notification n;
    n.title = title;
    n.text = "Free coins";
    n.fireTime = t;
    return n;
}

const DateTime kNoon = DateTime::FromParts(2026, 12, 24, 12, 0, 0, 0, 60);

}  // namespace

// ---- notifications ---------------------------------------------------------------

TEST(Notifications, StatusFollowsScheduleDeliveryAndCancel) {
    SqliteNotifications n;
    ASSERT_TRUE(n.Open(""));
    EXPECT_EQ(n.SendNotification(At(kNoon), "reminders"), -1);  // no such channel yet: refused
    n.RegisterNotificationChannel(Channel());
    const int early = n.SendNotification(At(kNoon.AddSeconds(60)), "reminders");
    const int late = n.SendNotification(At(kNoon.AddSeconds(3600)), "reminders");
    ASSERT_GT(early, 0);
    ASSERT_GT(late, early);
    EXPECT_EQ(n.CheckScheduleStatus(early), NotificationStatus::Scheduled);
    EXPECT_EQ(n.CheckScheduleStatus(12345), NotificationStatus::Unknown);

    // Ten minutes on, only the first is due; it is shown once.
    auto due = n.DeliverDue(kNoon.AddSeconds(600));
    ASSERT_EQ(due.size(), 1u);
    EXPECT_EQ(due[0].id, early);
    EXPECT_EQ(due[0].notification.title, "Come back");
    EXPECT_EQ(due[0].notification.fireTime, kNoon.AddSeconds(60));
    EXPECT_TRUE(n.DeliverDue(kNoon.AddSeconds(600)).empty());
    EXPECT_EQ(n.CheckScheduleStatus(early), NotificationStatus::Delivered);
    EXPECT_EQ(n.CheckScheduleStatus(late), NotificationStatus::Scheduled);

    // Clearing the tray removes what was shown and keeps what is pending.
    n.CancelAllDisplayedNotifications();
    EXPECT_EQ(n.CheckScheduleStatus(early), NotificationStatus::Unknown);
    EXPECT_EQ(n.CheckScheduleStatus(late), NotificationStatus::Scheduled);
    n.CancelAllNotifications();
    EXPECT_TRUE(n.All().empty());
    // Ids are never handed out twice.
    EXPECT_GT(n.SendNotification(At(kNoon), "reminders"), late);
}

TEST(Notifications, DueTimeComparesInstantsAcrossOffsets) {
    SqliteNotifications n;
    ASSERT_TRUE(n.Open(""));
    n.RegisterNotificationChannel(Channel());
    n.SendNotification(At(kNoon), "reminders");  // 11:00 UTC
    // 11:30 at UTC+0 is after 12:00 at UTC+1.
    EXPECT_EQ(n.DeliverDue(DateTime::FromParts(2026, 12, 24, 10, 59, 0, 0, 0)).size(), 0u);
    EXPECT_EQ(n.DeliverDue(DateTime::FromParts(2026, 12, 24, 11, 30, 0, 0, 0)).size(), 1u);
}

TEST(Notifications, ChannelsAndRemindersSurviveARestart) {
    testutil::TempDir tmp("notifications");
    const std::string dir = tmp.str();
    int id = 0;
    {
        SqliteNotifications n;
        ASSERT_TRUE(n.Open(dir));
        NotificationChannel c = Channel("tarnvale");
        c.importance = NotificationImportance::High;
        c.enableLights = true;
        c.vibrationPattern = {100, 50, 100};
        c.lockScreenVisibility = LockScreenVisibility::Public;
        n.RegisterNotificationChannel(c);
        Notification r = At(kNoon, "Title with 'quotes'); DROP TABLE notifications; --");
        r.smallIcon = "icon_0";
        r.largeIcon = "icon_1";
        id = n.SendNotification(r, "tarnvale");
    }
    SqliteNotifications n;
    ASSERT_TRUE(n.Open(dir));
    EXPECT_TRUE(fs::exists(fs::path(dir) / "notifications.db"));
    auto channels = n.Channels();
    ASSERT_EQ(channels.size(), 1u);
    EXPECT_EQ(channels[0].importance, NotificationImportance::High);
    EXPECT_TRUE(channels[0].enableLights);
    EXPECT_FALSE(channels[0].canShowBadge);
    EXPECT_EQ(channels[0].vibrationPattern, (std::vector<int64_t>{100, 50, 100}));
    EXPECT_EQ(channels[0].lockScreenVisibility, LockScreenVisibility::Public);
    auto all = n.All();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].id, id);
    EXPECT_EQ(all[0].notification.title, "Title with 'quotes'); DROP TABLE notifications; --");
    EXPECT_EQ(all[0].notification.largeIcon, "icon_1");
    EXPECT_EQ(all[0].notification.fireTime, kNoon);
}

TEST(Notifications, ARepeatingReminderComesBackAfterItIsShown) {
    SqliteNotifications n;
    ASSERT_TRUE(n.Open(""));
    n.RegisterNotificationChannel(Channel());
    Notification daily = At(kNoon);
    daily.repeatInterval = TimeSpan::FromHours(24);
    n.SendNotification(daily, "reminders");
    // Shown two and a half days late: once, and the next one is the day after.
    ASSERT_EQ(n.DeliverDue(kNoon.AddSeconds(2.5 * 86400)).size(), 1u);
    auto all = n.All();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[1].status, NotificationStatus::Scheduled);
    EXPECT_EQ(all[1].notification.fireTime, kNoon.AddDays(3));
}

TEST(Notifications, StoredTextsAreBoundedWhenRead) {
    SqliteNotifications n;
    ASSERT_TRUE(n.Open(""));
    n.RegisterNotificationChannel(Channel());
    std::string title;  // "é" is two bytes: the cut falls inside one unless it keeps to the boundary
    for (int i = 0; i < 50000; ++i) title += "\xc3\xa9";
    const std::string text = "a" + title;
    n.SendNotification(At(kNoon, title.c_str()), "reminders");
    Notification shortOne = At(kNoon, "Come back");
    shortOne.text = std::string(Notification::kMaxTextBytes, 'x');
    n.SendNotification(shortOne, "reminders");
    Notification longText = At(kNoon);
    longText.text = text;
    n.SendNotification(longText, "reminders");
    const auto due = n.DeliverDue(kNoon);
    ASSERT_EQ(due.size(), 3u);
    EXPECT_EQ(due[0].notification.title, title.substr(0, Notification::kMaxTextBytes));
    EXPECT_EQ(due[1].notification.text, shortOne.text);  // just at the bound: all of it
    EXPECT_EQ(due[2].notification.text, text.substr(0, Notification::kMaxTextBytes - 1));
}

TEST(Notifications, AnUnreadableFileIsReportedByName) {
    testutil::TempDir tmp("notifications-bad");
    const std::string dir = tmp.str();
    std::ofstream(fs::path(dir) / "notifications.db") << "this is not a database, just text that is long enough";
    SqliteNotifications n;
    std::string err;
    testing::internal::CaptureStderr();
    EXPECT_TRUE(n.Open(dir, &err)) << "moved aside, a fresh store starts: " << err;
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("notifications.db is damaged"), std::string::npos) << log;
}

// ---- notify-send ---------------------------------------------------------------------

TEST(DesktopNotify, TextReachesTheProgramAsPlainArguments) {
    testutil::TempDir tmp("notify-send");
    const std::string dir = tmp.str();
    const fs::path log = fs::path(dir) / "args.txt";
    const fs::path marker = fs::path(dir) / "pwned";
    {
        std::ofstream script(fs::path(dir) / "notify-send");
        script << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" << log.string() << ".tmp'\n"
               << "mv '" << log.string() << ".tmp' '" << log.string() << "'\n";
    }
    chmod((fs::path(dir) / "notify-send").c_str(), 0755);
    {
        const char* path = std::getenv("PATH");
        testutil::ScopedEnv onPath("PATH", dir + ":" + (path ? path : ""));
        EXPECT_EQ(FindNotifySend(), (fs::path(dir) / "notify-send").string());
        const std::string title = "-u critical $(touch " + marker.string() + ")";
        ASSERT_TRUE(ShowDesktopNotification("Tarnvale", title, "500 coins; `touch " + marker.string() + "`"));
        for (int i = 0; i < 200 && !fs::exists(log); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const std::string title = "-u critical $(touch " + marker.string() + ")";
    std::ifstream in(log);
    std::vector<std::string> args;
    for (std::string line; std::getline(in, line);) args.push_back(line);
    EXPECT_EQ(args, (std::vector<std::string>{"--app-name=Tarnvale", "--", title,
                                              "500 coins; `touch " + marker.string() + "`"}));
    EXPECT_FALSE(fs::exists(marker));
}

TEST(DesktopNotify, MissingProgramIsNoError) {
    testutil::TempDir empty("no-notify-send");
    testutil::ScopedEnv path("PATH", empty.str());
    EXPECT_EQ(FindNotifySend(), "");
    EXPECT_FALSE(ShowDesktopNotification("Tarnvale", "t", "x"));
}

// ---- display --------------------------------------------------------------------------

TEST(DisplaySettings, ResolutionSetsTheRenderScale) {
    struct Case {
        int screenW, screenH, w, h;
        float scale;
    } cases[] = {
        {1080, 2340, 810, 1755, 0.75f},
        {1080, 1920, 1080, 1920, 1.0f},
        {1080, 1920, 2160, 3840, 1.0f},  // never above the screen
        {1080, 1920, 540, 1920, 0.5f},   // the smaller ratio counts
        {1080, 1920, 10, 10, 0.1f},      // never below a tenth
    };
    for (const Case& c : cases) {
        FixedDisplay d(c.screenW, c.screenH);
        d.SetResolution(c.w, c.h, true, 60);
        EXPECT_FLOAT_EQ(d.RenderScale(), c.scale) << c.w << "x" << c.h;
        EXPECT_EQ(d.ResolutionWidth(), c.w);
        EXPECT_TRUE(d.FullScreen());
        EXPECT_EQ(d.PreferredRefreshRate(), 60);
    }
}

TEST(DisplaySettings, SceneTargetIsTheScaledView) {
    const PixelRect view{30, 0, 540, 960};
    const PixelRect s = Renderer::SceneRect(view, 0.75f);
    EXPECT_FLOAT_EQ(s.width, 405);
    EXPECT_FLOAT_EQ(s.height, 720);
    EXPECT_FLOAT_EQ(Renderer::SceneRect(view, 1.0f).width, 540);
    EXPECT_FLOAT_EQ(Renderer::SceneRect(view, 0.333f).width, 179);  // cut toward zero
}

// ---- URLs -----------------------------------------------------------------------------------

TEST(Urls, StorePageOpensOnTheWebOnADesktop) {
    EXPECT_EQ(SdlUrlOpener::ForDesktop("market://details?id=com.kovalt.tarnvale"),
              "https://play.google.com/store/apps/details?id=com.kovalt.tarnvale");
    EXPECT_EQ(SdlUrlOpener::ForDesktop("https://tarnvale.example/privacy"), "https://tarnvale.example/privacy");
    UrlRecorder rec;
    UrlOpener::SetMain(&rec);
    UrlOpener::Main().Open("https://tarnvale.example/privacy");
    UrlOpener::SetMain(nullptr);
    EXPECT_EQ(rec.opened, (std::vector<std::string>{"https://tarnvale.example/privacy"}));
}

namespace {
// The process's stderr goes to a file for one scope (threads and children
// included), so a test can wait for a line to come.
class StderrToFile {
public:
    explicit StderrToFile(const std::string& path) {
        std::fflush(stderr);
        saved_ = dup(2);
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(fd, 2);
        close(fd);
    }
    ~StderrToFile() {
        std::fflush(stderr);
        dup2(saved_, 2);
        close(saved_);
    }

private:
    int saved_ = -1;
};
}  // namespace

// With no browser, xdg-open tries a dozen by name, each with a line on
// stderr: the opener looks for a handler first and says so in one warning;
// with one, xdg-open gets the address as its one argument and its output
// goes nowhere, and a failure after all is one warning too. The PATH is a
// folder of stand-ins only.
TEST(Urls, OpeningLooksForABrowserFirstAndKeepsStderrQuiet) {
    struct Case {
        const char* what;
        int opener;               // an xdg-open on the PATH exiting with this, or -1 for none
        const char* mimeAnswer;   // what xdg-mime prints, or null for none on the PATH
        const char* onPath;       // one more program on the PATH, or null
        const char* browser;      // BROWSER, or null
        const char* warning;      // the one warning, or null when it opens
    };
    const char* noOpener = "xdg-open is not installed (the xdg-utils package)";
    const char* noBrowser = "no web browser is set up (install one, or set BROWSER)";
    const Case cases[] = {
        {"nothing to open with", -1, nullptr, nullptr, nullptr, noOpener},
        {"xdg-open but no browser", 0, "", nullptr, nullptr, noBrowser},
        {"xdg-open, no xdg-mime, no browser", 0, nullptr, nullptr, nullptr, noBrowser},
        {"a BROWSER of no use without xdg-open", -1, nullptr, nullptr, "lynx", noOpener},
        {"the desktop's handler", 0, "firefox.desktop\\n", nullptr, nullptr, nullptr},
        {"a browser known by name", 0, "", "x-www-browser", nullptr, nullptr},
        {"BROWSER", 0, "", nullptr, "my-browser", nullptr},
        {"a handler that is gone", 3, "firefox.desktop\\n", nullptr, nullptr, "xdg-open failed (exit 3)"},
    };
    const std::string url = "market://details?id=com.kovalt.tarnvale";
    const std::string page = SdlUrlOpener::ForDesktop(url);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testutil::TempDir dir("urls");
        auto script = [&](const std::string& name, const std::string& body) {
            std::ofstream(dir / name) << "#!/bin/sh\n" << body;
            chmod((dir / name).c_str(), 0755);
        };
        // Builtins only: the PATH has nothing else. It is noisy, like the
        // real one, and leaves its arguments and then a mark.
        if (c.opener >= 0)
            script("xdg-open", "printf 'xdg-open: 882: firefox: not found\\n' >&2\nprintf '%s\\n' \"$@\" > '" +
                                   (dir / "args") + "'\n: > '" + (dir / "done") + "'\nexit " +
                                   std::to_string(c.opener) + "\n");
        if (c.mimeAnswer) script("xdg-mime", std::string("printf '") + c.mimeAnswer + "'\n");
        if (c.onPath) script(c.onPath, "exit 0\n");
        std::string err;
        {
            testutil::ScopedEnv path("PATH", dir.str());
            testutil::ScopedEnv browser("BROWSER", c.browser);
            StderrToFile capture(dir / "stderr");
            SdlUrlOpener().Open(url);
            // Started: wait for it to run (and, when it fails, for the word of it).
            const bool started = !c.warning || c.opener > 0;
            for (int i = 0; i < 500 && started; ++i) {
                std::fflush(stderr);
                err = testutil::ReadAll(dir / "stderr");
                if (fs::exists(dir / "done") && (c.opener == 0 || !err.empty())) break;
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        }
        err = testutil::ReadAll(dir / "stderr");
        if (c.warning) {
            EXPECT_EQ(err, "[warning] cannot open " + page + ": " + c.warning + "\n");
            EXPECT_EQ(fs::exists(dir / "args"), c.opener > 0) << "xdg-open is started only with a handler";
        } else {
            EXPECT_EQ(err, "");
            EXPECT_EQ(testutil::ReadAll(dir / "args"), page + "\n");
        }
    }
}

// ---- keys to screens --------------------------------------------------------------------

namespace {
struct KeyRouting : ::testing::Test {
    World world;
    std::vector<std::string> log;
    void SetUp() override {
        Input::Reset();
        Application::ClearQuit();
        world.AddSystem(std::make_unique<KeyRouter>());
    }
    void TearDown() override {
        Input::Reset();
        Application::ClearQuit();
    }
    KeyTarget* Screen(const char* name, int layer, bool submit) {
        auto* t = world.CreateObject(name)->AddComponent<KeyTarget>();
        t->layer = layer;
        t->onBack = [this, name] { log.push_back(std::string(name) + " back"); };
        if (submit) t->onSubmit = [this, name] { log.push_back(std::string(name) + " main"); };
        return t;
    }
    // One frame with `press` going down.
    void Press(Key k) {
        Input::BeginFrame();
        Input::SetKey(k, true);
        KeyRouter::Route();
        Input::SetKey(k, false);
    }
    void Press(PadButton b) {
        Input::BeginFrame();
        Input::SetPadButton(b, true);
        KeyRouter::Route();
        Input::SetPadButton(b, false);
    }
};
}  // namespace

TEST_F(KeyRouting, TopmostScreenTakesBackAndMain) {
    Screen("menu", 0, true);
    KeyTarget* popup = Screen("popup", 10, true);
    Screen("hud", 0, false);  // enabled after the popup, but below it
    Press(Key::Escape);
    Press(PadButton::South);
    popup->gameObject()->SetActive(false);
    Press(PadButton::Start);
    Press(Key::Return);  // the HUD has no main button: Enter is left to the game
    EXPECT_EQ(log, (std::vector<std::string>{"popup back", "popup main", "hud back"}));
    EXPECT_FALSE(Application::QuitRequested());
}

TEST_F(KeyRouting, AnsweredPressIsConsumedAndUnansweredOneStays) {
    Screen("hud", 0, false);
    Input::BeginFrame();
    Input::SetPadButton(PadButton::South, true);
    Input::SetKey(Key::Escape, true);
    KeyRouter::Route();
    EXPECT_FALSE(Input::GetKeyDown(Key::Escape));        // the HUD answered it
    EXPECT_TRUE(Input::GetPadButtonDown(PadButton::South));  // still the hero's attack
    Screen("win", 5, true);
    Input::BeginFrame();
    Input::SetPadButton(PadButton::South, false);
    Input::SetPadButton(PadButton::South, true);
    KeyRouter::Route();
    EXPECT_FALSE(Input::GetPadButtonDown(PadButton::South));
    EXPECT_EQ(log, (std::vector<std::string>{"hud back", "win main"}));
}

TEST_F(KeyRouting, EscapeWithNoScreenQuits) {
    Press(Key::Escape);
    EXPECT_TRUE(Application::QuitRequested());
}

TEST_F(KeyRouting, LosingFocusPressesBackOnlyWhereAsked) {
    KeyTarget* hud = Screen("hud", 0, false);
    hud->backOnPause = true;
    world.SetApplicationPaused(true);
    world.SetApplicationPaused(false);
    // A popup over it has the focus: pausing again does not press anything.
    KeyTarget* pause = Screen("pause", 10, true);
    pause->backOnPause = false;
    world.SetApplicationPaused(true);
    EXPECT_EQ(log, (std::vector<std::string>{"hud back"}));
}

// ---- controller input --------------------------------------------------------------------

TEST(PadInput, StickDeadZoneAndAxesMergeWithKeys) {
    Input::Reset();
    Input::SetPadCount(1);
    struct Case {
        Vec2 raw;
        Vec2 out;
    } cases[] = {
        {{0.1f, 0.1f}, {0, 0}},  // resting stick noise
        {{0.6f, 0}, {0.5f, 0}},
        {{0, -1}, {0, -1}},
        {{1, 1}, {0.70710677f, 0.70710677f}},  // clamped corners keep their direction, length 1
    };
    for (const Case& c : cases) {
        Input::SetPadStick(c.raw);
        EXPECT_NEAR(Input::PadStick().x, c.out.x, 1e-5) << c.raw.x << "," << c.raw.y;
        EXPECT_NEAR(Input::PadStick().y, c.out.y, 1e-5) << c.raw.x << "," << c.raw.y;
    }
    Input::SetPadStick({0.6f, 0});
    EXPECT_NEAR(Input::GetAxis("Horizontal"), 0.5f, 1e-5);
    Input::SetKey(Key::A, true);  // a key beats the stick on its axis
    EXPECT_FLOAT_EQ(Input::GetAxis("Horizontal"), -1.0f);
    Input::SetPadButton(PadButton::DPadUp, true);
    EXPECT_FLOAT_EQ(Input::GetAxis("Vertical"), 1.0f);
    EXPECT_TRUE(Input::GetButton("Fire1") == false);
    Input::SetPadButton(PadButton::South, true);
    EXPECT_TRUE(Input::GetButton("Fire1"));
    Input::Reset();
}

// ---- toast -----------------------------------------------------------------------------------

TEST(Toast, ShowsForItsTimeThenTheNext) {
    World world;
    auto* toasts = world.AddSystem(std::make_unique<ToastSystem>());
    toasts->Show("Hey!", "First", 1.0f);
    toasts->Show("Again", "Second", 1.0f);
    for (int i = 0; i < 30; ++i) world.Step(1 / 60.0f);
    EXPECT_EQ(toasts->title(), "Hey!");
    Time::SetTimeScale(0);  // real time: a paused game does not hold it up
    for (int i = 0; i < 31; ++i) world.Step(1 / 60.0f);
    Time::SetTimeScale(1);
    EXPECT_EQ(toasts->text(), "Second");
    for (int i = 0; i < 61; ++i) world.Step(1 / 60.0f);
    EXPECT_FALSE(toasts->Showing());
}
