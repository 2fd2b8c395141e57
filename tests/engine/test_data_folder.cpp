// The data folder: one game at a time (the lock), a folder that cannot be
// written, headless runs that leave the player's folder alone, and a damaged
// reminder store moved aside.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sqlite3.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "engine/platform/DataFolder.h"
#include "engine/platform/DateTime.h"
#include "engine/services/Notifications.h"
#include "tests/RunApp.h"

using eng::DataFolderLock;
using testutil::AppRun;
using testutil::RunApp;
namespace fs = std::filesystem;

namespace {
// The search resumes one character after each match, so overlapping matches are counted as well.
size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}
int FilesStartingWith(const fs::path& dir, const std::string& prefix) {
    int n = 0;
    // rfind with position 0 can only match at the very start of the name, which makes this a
    // prefix test without scanning the rest.
    for (auto& e : fs::directory_iterator(dir)) n += e.path().filename().string().rfind(prefix, 0) == 0;
    return n;
}
}  // namespace

TEST(DataFolderLock, OneHolderAtATimeAndAKilledHolderLeavesNoLock) {
    testutil::TempDir dir("lock");
    // Both objects live in one process and must still exclude each other. A lock that the system
    // keeps per process, such as a POSIX record lock, would let the second one through.
    DataFolderLock first, second;
    EXPECT_EQ(first.Acquire(dir.str()), DataFolderLock::Result::Locked);
    EXPECT_EQ(second.Acquire(dir.str()), DataFolderLock::Result::InUse);
    first.Release();
    EXPECT_EQ(second.Acquire(dir.str()), DataFolderLock::Result::Locked);
    second.Release();

    // A game killed outright: the kernel drops its lock with the process.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        DataFolderLock held;
        // Sent back as a letter because a test failure recorded in the forked child would never
        // reach the parent's results.
        const char ok = held.Acquire(dir.str()) == DataFolderLock::Result::Locked ? 'y' : 'n';
        (void)!write(ready[1], &ok, 1);
        // Keeps the child alive with the lock held until it is killed. _exit would leave without
        // running the destructors and exit handlers inherited from the parent.
        pause();
        _exit(0);
    }
    char ok = 0;
    ASSERT_EQ(read(ready[0], &ok, 1), 1);
    EXPECT_EQ(ok, 'y');
    EXPECT_EQ(first.Acquire(dir.str()), DataFolderLock::Result::InUse);
    // SIGKILL cannot be caught, so no Release and no destructor runs in the child. The wait after
    // it matters: until the child is really gone, its lock may still be held and the last Acquire
    // could fail.
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    close(ready[0]);
    close(ready[1]);
    EXPECT_EQ(first.Acquire(dir.str()), DataFolderLock::Result::Locked);
}

TEST(DataFolder, ASecondGameOnTheSameFolderSaysWhichAndExitsWithOne) {
    NEED_BINARY();
    testutil::TempDir data("lock-app");
    {
        // The test process plays the first game simply by holding the lock; the end of this scope
        // lets it go, which the last run of the test relies on.
        DataFolderLock running;  // the first game
        ASSERT_EQ(running.Acquire(data.str()), DataFolderLock::Result::Locked);
        AppRun r = RunApp("--headless --max-seconds 0.2 --data-dir " + data.str());
        EXPECT_EQ(r.code, 1) << r.err;
        EXPECT_NE(r.err.find("the data folder " + data.str() + " is in use by another Tarnvale game"),
                  std::string::npos)
            << r.err;
        // No profile file means that the lock is tried before any store is opened.
        EXPECT_FALSE(fs::exists(data.path() / "prefs.db")) << "the refused game opened nothing";
        // Its own folder is no concern of the first game's.
        testutil::TempDir other("lock-app-other");
        EXPECT_EQ(RunApp("--headless --max-seconds 0.2 --data-dir " + other.str()).code, 0);
    }
    AppRun after = RunApp("--headless --max-seconds 0.2 --data-dir " + data.str());
    EXPECT_EQ(after.code, 0) << "the folder is free once the first game ends: " << after.err;
}

TEST(DataFolder, ASecondWindowOnTheFolderTellsThePlayerWhereNoDialogCanBeShown) {
    NEED_BINARY();
    testutil::TempDir data("lock-window");
    testutil::TempDir bin("lock-window-bin");
    const fs::path said = bin.path() / "said.txt";
    {
        std::ofstream script(bin.path() / "notify-send");
        script << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" << said.string() << ".tmp'\n"
               << "mv '" << said.string() << ".tmp' '" << said.string() << "'\n";
    }
    // The script needs the execute bit to be found and started through PATH.
    fs::permissions(bin.path() / "notify-send", fs::perms::owner_all);
    DataFolderLock running;
    ASSERT_EQ(running.Acquire(data.str()), DataFolderLock::Result::Locked);
    // No display at all: the dialog cannot be shown, the desktop's notification is.
    const char* path = std::getenv("PATH");
    // The folder with the script comes first in PATH, so it wins over an installed notify-send,
    // while the rest of PATH still supplies sh and mv.
    AppRun r = RunApp("--data-dir " + data.str(), "env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=dummy PATH=" +
                                                      bin.str() + ":" + (path ? path : "/usr/bin:/bin"));
    EXPECT_EQ(r.code, 1) << r.err;
    // The notifier may finish after the game has exited, so this waits up to 400 * 5 ms = 2 s for
    // its file.
    for (int i = 0; i < 400 && !fs::exists(said); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const std::string text = testutil::ReadAll(said);
    // The line break after "running" comes from the script: title and body must arrive as two
    // separate arguments.
    EXPECT_NE(text.find("Tarnvale is already running\nTarnvale is already open and playing this saved game."),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("Saved game: " + data.str()), std::string::npos) << text;
}

TEST(DataFolder, TwoRealGamesOnOneFolderTheSecondIsRefusedAndTheFirstSaves) {
    NEED_BINARY();
    testutil::TempDir data("lock-two");
    const std::string report = data / "first-report.jsonl";
    AppRun first;
    // RunApp returns only when the game has ended, so the first game needs its own thread. `first`
    // is written there and must not be read before the join.
    std::thread firstGame([&] {
        first = RunApp("--headless --autoplay --levels 3 --seed 5 --report " + report + " --data-dir " + data.str());
    });
    // The first game holds the folder from before it makes its profile file.
    for (int i = 0; i < 1000 && !fs::exists(data.path() / "prefs.db"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    AppRun second = RunApp("--headless --autoplay --levels 3 --seed 6 --data-dir " + data.str());
    firstGame.join();
    EXPECT_EQ(second.code, 1) << second.err;
    EXPECT_NE(second.err.find("the data folder " + data.str() + " is in use"), std::string::npos) << second.err;
    ASSERT_EQ(first.code, 0) << first.err;
    // The first game's bank, as its report closes, is what the folder holds.
    std::string totals;
    {
        std::ifstream in(report);
        // Keeps overwriting, so the last line of the report is what remains.
        for (std::string l; std::getline(in, l);) totals = l;
    }
    const size_t at = totals.find("\"bank\":");
    ASSERT_NE(at, std::string::npos) << totals;
    // Skips the 7 characters of "bank": with its quotes and colon; atoi then reads digits up to
    // the first other character.
    const int bank = std::atoi(totals.c_str() + at + 7);
    // A bank of zero could match a profile that was never saved, so the comparison below would
    // prove nothing.
    EXPECT_GT(bank, 0) << totals;
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((data.path() / "prefs.db").c_str(), &db), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT value FROM prefs WHERE key='USERDATA'", -1, &st, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    // Copied into a string at once, because the text belongs to the statement and is gone after
    // sqlite3_finalize.
    const std::string profile = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    sqlite3_finalize(st);
    sqlite3_close(db);
    // The trailing comma ends the number: without it, a bank of 12 would also match a saved 120.
    EXPECT_NE(profile.find("\"coin\":" + std::to_string(bank) + ","), std::string::npos) << profile;
}

TEST(DataFolder, AFolderThatCannotBeWrittenGetsOneWarningAndItsProfileIsLeftAsItWas) {
    NEED_BINARY();
    testutil::TempDir tmp("readonly");
    const fs::path data = tmp.path() / "data";
    // A profile made by a first run, then the folder made read-only. Root may
    // write anywhere, so as root the game runs as nobody.
    ASSERT_EQ(RunApp("--headless --autoplay --levels 1 --seed 3 --data-dir " + data.string()).code, 0);
    const std::string before = testutil::ReadAll((data / "prefs.db").string());
    // The folder above must be open to other users too, or the unprivileged run could not even
    // reach the data folder.
    fs::permissions(tmp.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                    fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(data, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                              fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    for (auto& e : fs::directory_iterator(data))
        fs::permissions(e.path(), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const std::string as = geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
    // The binary runs as another user here: it takes its arguments through a shell.
    AppRun r = RunApp("--headless --autoplay --levels 1 --seed 3 --data-dir " + data.string(),
                      as.empty() ? "" : as + "env");
    // Gives the owner write access again, so that the temporary folder can be emptied and removed
    // afterwards.
    fs::permissions(data, fs::perms::owner_all);
    EXPECT_EQ(r.code, 0) << r.err;
    // Every line but the run's own account (its seed, frames and bot) is a warning.
    size_t warnings = 0;
    std::istringstream lines(r.err);
    // Adds 1 for each line that starts with none of the four known prefixes.
    for (std::string l; std::getline(lines, l);)
        warnings += l.rfind("tarnvale: seed ", 0) != 0 && l.rfind("tarnvale: ran ", 0) != 0 &&
                    l.rfind("tarnvale: bot: ", 0) != 0 && l.rfind("tarnvale: 1 levels", 0) != 0;
    EXPECT_EQ(Count(r.err, "without saving"), 1u) << r.err;
    EXPECT_EQ(Count(r.err, "warning"), 0u) << "no store adds its own: " << r.err;
    // Together with the first count this pins it down: one unexpected line in all, and it is the
    // one that says "without saving".
    EXPECT_EQ(warnings, 1u) << r.err;
    EXPECT_EQ(testutil::ReadAll((data / "prefs.db").string()), before) << "the profile file is untouched";
}

TEST(DataFolder, AHeadlessRunWithoutADataDirTouchesNothingOfThePlayers) {
    NEED_BINARY();
    // With XDG_DATA_HOME unset, the usual place for user data lies under HOME, so anything written
    // there by default would show up in this empty folder.
    testutil::TempDir home("headless-home");
    AppRun r = RunApp("--headless --autoplay --levels 1 --seed 4",
                      "env -u XDG_DATA_HOME HOME=" + home.str());
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(Count(r.err, "temporary profile"), 1u) << r.err;
    EXPECT_TRUE(fs::is_empty(home.path())) << "nothing made in the player's home";
}

TEST(Notifications, ADamagedStoreIsMovedAsideAndRemindersGoOn) {
    // Each case spoils the store's path in its own way before it is opened: bytes that are no
    // database, a real database cut in half, and a non-empty folder where the file should be. The
    // lambdas capture nothing, so they convert to plain function pointers.
    struct Case {
        const char* what;
        void (*damage)(const fs::path& file);
    } cases[] = {
        {"garbage",
         [](const fs::path& f) {
             std::ofstream(f) << std::string(3000, 'x');
         }},
        {"cut short",
         [](const fs::path& f) {
             {
                 // The scope closes the store before the file is cut, so nothing is written to it
                 // afterwards.
                 eng::SqliteNotifications s;
                 ASSERT_TRUE(s.Open(f.parent_path().string()));
                 eng::NotificationChannel c;
                 c.id = "c";
                 s.RegisterNotificationChannel(c);
                 eng::Notification n;
                 n.title = std::string(5000, 't');
                 // Twenty titles of 5,000 characters make the file many pages long, so cutting it
                 // in half loses real content.
                 for (int i = 0; i < 20; ++i) s.SendNotification(n, "c");
             }
             fs::resize_file(f, fs::file_size(f) / 2);
         }},
        {"a folder", [](const fs::path& f) { fs::create_directories(f / "inside"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testutil::TempDir dir("notify-bad");
        const fs::path file = dir.path() / "notifications.db";
        c.damage(file);
        // Capturing starts before Open, where the move is reported, and ends after the store is
        // closed, so the log covers its whole life.
        testing::internal::CaptureStderr();
        std::string err;
        {
            eng::SqliteNotifications s;
            ASSERT_TRUE(s.Open(dir.str(), &err)) << err;
            eng::NotificationChannel ch;
            ch.id = "daily";
            s.RegisterNotificationChannel(ch);
            eng::Notification n;
            n.title = "Free coins";
            n.fireTime = eng::DateTime::FromParts(2026, 3, 5, 10, 0, 0);
            EXPECT_GT(s.SendNotification(n, "daily"), 0) << "the fresh store takes reminders";
        }
        const std::string log = testing::internal::GetCapturedStderr();
        // One message per damaged store, however many calls follow the move.
        EXPECT_EQ(Count(log, "notifications:"), 1u) << log;
        EXPECT_NE(log.find("moved to"), std::string::npos) << log;
        EXPECT_EQ(FilesStartingWith(dir.path(), "notifications.db.corrupt-"), 1) << "the damaged one is kept";
        eng::SqliteNotifications again;
        ASSERT_TRUE(again.Open(dir.str()));
        // One reminder, "Free coins", and none of the twenty from the store that was cut short:
        // the fresh store starts empty.
        EXPECT_EQ(again.All().size(), 1u) << "and the next start reads the fresh one";
    }
}
