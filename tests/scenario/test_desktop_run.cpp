// Desktop manners of the tarnvale binary: Escape on the opening screen asks,
// then quits cleanly with the profile saved, the reminder store carries one
// reminder from run to run, and without a display the windowed game says so.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/platform/Prefs.h"
#include "engine/services/Notifications.h"
#include "game/Manager/DataManager.h"
#include "tests/RunApp.h"
#include "tests/Xvfb.h"

namespace {

using Result = testutil::AppRun;
using testutil::RunApp;


}  // namespace

TEST(DesktopRun, EscapeOnTheMenuAsksThenQuitsWithTheProfileSaved) {
    NEED_BINARY();
    testutil::TempDir dir("escape");
    const std::string data = dir / "data";
    Kovalt::Manager::DataManager::UserData saved;
    saved.coin = 1234;
    saved.currentLevel = 6;
    {
        eng::Prefs prefs;
        ASSERT_TRUE(prefs.Open(data));
        prefs.SetString("USERDATA", Kovalt::Manager::DataManager::ToJson(saved));
    }
    // Escape (key 14) goes down at frame 30 of a run that could last 600; it
    // asks first, and Left (key 1) then Enter (key 15) answer Yes.
    const std::string tape = dir / "escape.tape";
    std::ofstream(tape) << "tarnvale-input 1\nset seed 3\nwindow 1080 1920\n@30\nk 14 1\n@31\nk 14 0\n"
                           "@32\nk 1 1\n@33\nk 1 0\n@34\nk 15 1\n@35\nk 15 0\nend 600\n";
    Result r = RunApp("--headless --data-dir '" + data + "' --replay '" + tape + "'");
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.err.find("ran 35 frames"), std::string::npos) << r.err;
    eng::Prefs prefs;
    ASSERT_TRUE(prefs.Open(data));
    Kovalt::Manager::DataManager::UserData after;
    ASSERT_TRUE(Kovalt::Manager::DataManager::FromJson(prefs.GetString("USERDATA"), after));
    EXPECT_EQ(after.coin, 1234);
    EXPECT_EQ(after.currentLevel, 6);
}

TEST(DesktopRun, AReminderDueSinceTheLastRunIsShownAndReplaced) {
    NEED_BINARY();
    testutil::TempDir dir("reminder");
    const std::string data = dir / "data";
    Result first = RunApp("--headless --max-seconds 0.2 --data-dir '" + data + "'");
    ASSERT_EQ(first.code, 0) << first.err;
    int overdue = 0;
    {
        eng::SqliteNotifications store;
        ASSERT_TRUE(store.Open(data));
        auto all = store.All();
        ASSERT_EQ(all.size(), 1u);
        EXPECT_EQ(all[0].status, eng::NotificationStatus::Scheduled);
        // Pretend the game stayed closed past the reminder's time.
        eng::Notification n = all[0].notification;
        n.fireTime = eng::DateTime::FromParts(2000, 1, 1, 12, 0, 0);
        store.CancelAllNotifications();
        overdue = store.SendNotification(n, all[0].channelId);
    }
    Result second = RunApp("--headless --max-seconds 0.2 --data-dir '" + data + "'");
    ASSERT_EQ(second.code, 0) << second.err;
    eng::SqliteNotifications store;
    ASSERT_TRUE(store.Open(data));
    auto all = store.All();
    ASSERT_EQ(all.size(), 1u);  // shown at the start, then taken from the tray
    EXPECT_NE(all[0].id, overdue);
    EXPECT_EQ(all[0].status, eng::NotificationStatus::Scheduled);
    EXPECT_EQ(all[0].notification.title, "Hey! You have rewards!");
}

// Without an X or Wayland display the game would fall back to a driver that
// draws nowhere and run unseen for ever: it says what to do and exits 1.
TEST(DesktopRun, WithoutADisplayTheWindowedGameSaysSoAndExitsOne) {
    NEED_BINARY();
    testutil::TempDir dir("no-display");
    const char* envs[] = {
        "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER",
        "env -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER DISPLAY=:9997",  // named, but no server answers
    };
    for (const char* env : envs) {
        Result r = RunApp("--max-seconds 5 --data-dir '" + dir.str() + "'", std::string(env) + " timeout 60");
        EXPECT_EQ(r.code, 1) << env << "\n" << r.err;
        // The last line is the message, word for word.
        std::string last = r.err.substr(0, r.err.find_last_not_of('\n') + 1);
        last = last.substr(last.rfind('\n') + 1);
        EXPECT_EQ(last, "tarnvale: no display: run it in a desktop session, or use --headless") << env << "\n" << r.err;
    }
    // Headless needs none.
    Result h = RunApp("--headless --max-seconds 0.1 --data-dir '" + dir.str() + "'",
                      "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER");
    EXPECT_EQ(h.code, 0) << h.err;
}

TEST(DesktopRun, AScreenshotUnderXvfbIsWritten) {
    NEED_BINARY();
    const std::string xvfb = testutil::FindOnPath("Xvfb");
    if (xvfb.empty()) GTEST_SKIP() << "no Xvfb";
    testutil::PrivateXvfb server;
    std::string why;
    ASSERT_TRUE(server.Start(xvfb, &why)) << why;
    testutil::TempDir dir("screenshot");
    const std::string png = dir / "shot.png";
    Result r = RunApp("--screenshot '" + png + "' --frames 3 --data-dir '" + (dir / "data") + "'",
                      "env -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER DISPLAY=" + server.display());
    EXPECT_EQ(r.code, 0) << r.err;
    std::ifstream in(png, std::ios::binary);
    char magic[4] = {};
    in.read(magic, 4);
    EXPECT_EQ(std::string(magic + 1, 3), "PNG") << r.err;
}
