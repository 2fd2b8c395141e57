// Desktop manners of the tarnvale binary: Escape on the opening screen asks,
// then quits cleanly with the profile saved, and the reminder store carries one reminder
// from run to run.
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
