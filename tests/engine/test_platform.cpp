// Prefs on SQLite, the device clock's "O" format, the random ranges.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sqlite3.h>

#include <filesystem>
#include <fstream>

#include "engine/platform/DateTime.h"
#include "engine/platform/Prefs.h"
#include "engine/platform/Random.h"
#include "tests/TempDir.h"

using namespace eng;
namespace fs = std::filesystem;

// The first Prefs closes at the end of its block, before the second one opens the same folder, so
// each value read afterwards has come from disk and not from memory.
TEST(Prefs, IntsAndStringsSurviveReopen) {
    testutil::TempDir tmp("prefs");
    const std::string dir = tmp.str();
    {
        Prefs p;
        ASSERT_TRUE(p.Open(dir));
        EXPECT_FALSE(p.HasKey("SOUND"));
        // A missing key gives back the caller's fallback. The fallback is 1, so a built-in default
        // of 0 would show up here.
        EXPECT_EQ(p.GetInt("SOUND", 1), 1);
        EXPECT_TRUE(p.SetInt("SOUND", 0));
        EXPECT_TRUE(p.SetString("USERDATA", R"({"coin":500})"));
        EXPECT_TRUE(p.SetString("GONE", "x"));
        EXPECT_TRUE(p.DeleteKey("GONE"));
    }
    Prefs p;
    ASSERT_TRUE(p.Open(dir));
    // The fallback (1) differs from the stored value (0), so a lost row cannot pass as a kept one.
    EXPECT_EQ(p.GetInt("SOUND", 1), 0);
    EXPECT_EQ(p.GetString("USERDATA"), R"({"coin":500})");
    EXPECT_FALSE(p.HasKey("GONE"));
    // A key read with the other type yields the fallback.
    EXPECT_EQ(p.GetInt("USERDATA", -1), -1);
    EXPECT_EQ(p.GetString("SOUND", "none"), "none");
}

TEST(Prefs, KeyWithQuotesIsStoredVerbatim) {
    Prefs p;
    ASSERT_TRUE(p.Open(""));
    // The quote and bracket would close a VALUES list early if the key were pasted into the SQL
    // text, and the rest would then drop the table. The write of "other" below shows that the
    // table is still there.
    std::string key = "a'); DROP TABLE prefs; --";
    EXPECT_TRUE(p.SetString(key, "v"));
    EXPECT_EQ(p.GetString(key), "v");
    EXPECT_TRUE(p.SetInt("other", 3));
    EXPECT_EQ(p.GetInt("other"), 3);
}

TEST(Prefs, WriteSurvivesAKilledProcess) {
    testutil::TempDir tmp("kill");
    const std::string dir = tmp.str();
    pid_t child = fork();
    ASSERT_GE(child, 0);
    // The child has to end inside this block. If it fell through, it would run the parent's checks
    // and the rest of the test program a second time.
    if (child == 0) {
        Prefs p;
        // Codes 3 and 4 are ordinary exits, so WIFSIGNALED is false for them. A failed Open, or a
        // kill that did not land, then stops the parent at its assertion.
        if (!p.Open(dir)) _exit(3);
        p.SetString("USERDATA", "{\"coin\":777}");
        p.SetInt("MUSIC", 0);
        kill(getpid(), SIGKILL);  // no destructor, no close
        _exit(4);
    }
    int status = 0;
    // The parent must wait before it opens the store. Otherwise it could read the file while the
    // child is still writing.
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    Prefs p;
    ASSERT_TRUE(p.Open(dir));
    EXPECT_EQ(p.GetString("USERDATA"), "{\"coin\":777}");
    EXPECT_EQ(p.GetInt("MUSIC", 1), 0);
}

TEST(Prefs, OpenFailsWithAMessage) {
    Prefs p;
    std::string err;
    // /proc takes no new folders, even from root, so this path cannot be created on any machine
    // that mounts it.
    EXPECT_FALSE(p.Open("/proc/no/such/place", &err));
    EXPECT_FALSE(err.empty());
}

namespace {
// Runs SQL on a prefs file directly, as another program (or a damaged disk) would.
void RawSql(const std::string& file, const char* sql) {
    sqlite3* db = nullptr;
    // ASSERT_EQ returns from this helper alone. The calling test records the failure but runs on.
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}
}  // namespace

TEST(Prefs, RowWithoutAKeyIsSkipped) {
    testutil::TempDir dir("prefs-null");
    // SQLite accepts NULL in a PRIMARY KEY column that is not INTEGER, so the first insert
    // succeeds and leaves a row without a usable key ahead of a good one.
    RawSql(dir / "prefs.db",
           "CREATE TABLE prefs(key TEXT PRIMARY KEY, value);"
           "INSERT INTO prefs VALUES(NULL, 'lost'); INSERT INTO prefs VALUES('SOUND', 0);");
    Prefs p;
    ASSERT_TRUE(p.Open(dir.str()));
    EXPECT_EQ(p.GetInt("SOUND", 1), 0) << "the other rows are read";
    // Saving has to work as well: the odd row must not leave the store read-only.
    EXPECT_TRUE(p.SetInt("MUSIC", 0));
}

TEST(Prefs, DamagedStoreIsMovedAsideAndAFreshOneStarts) {
    struct Case {
        const char* what;
        // The lambdas below capture nothing, so they convert to this plain function pointer. One
        // that captured a variable would not compile here.
        void (*make)(const fs::path& file);
    };
    const Case cases[] = {
        {"not a database", [](const fs::path& f) { std::ofstream(f) << "this is not a database at all, just text"; }},
        {"a directory", [](const fs::path& f) { fs::create_directories(f / "inside"); }},
        {"malformed pages",
         [](const fs::path& f) {
             // Enough rows for pages past the scribble, written in one go.
             std::string sql = "BEGIN; CREATE TABLE prefs(key TEXT PRIMARY KEY, value);";
             // 200 values of 300 characters make at least 60,000 bytes, well past the end of the
             // overwritten stretch at 1024 + 8192 = 9216.
             for (int i = 0; i < 200; ++i)
                 sql += "INSERT INTO prefs VALUES('k" + std::to_string(i) + "', '" + std::string(300, 'x') + "');";
             RawSql(f.string(), (sql + "COMMIT;").c_str());
             // Scribble over the pages after the header.
             std::fstream io(f, std::ios::in | std::ios::out | std::ios::binary);
             // SQLite's file header takes the first 100 bytes, so starting at 1024 leaves it
             // whole: the file still looks like a database, and the damage lies further in.
             // Opening with in and out together keeps the existing contents instead of truncating
             // them.
             io.seekp(1024);
             const std::string junk(8192, '\x5a');
             io.write(junk.data(), std::streamsize(junk.size()));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testutil::TempDir dir("prefs-bad");
        const fs::path file = dir.path() / "prefs.db";
        c.make(file);
        Prefs p;
        std::string err;
        ASSERT_TRUE(p.Open(dir.str(), &err)) << err;
        // k1 is one of the rows written in the malformed case, so its absence there shows that the
        // new store began empty.
        EXPECT_FALSE(p.HasKey("k1"));
        EXPECT_TRUE(p.SetString("USERDATA", "{}"));
        // rfind with position 0 can match just at the start of the name, which makes it a prefix
        // test. Each match adds 1, so a second file moved aside would give 2 and fail.
        int aside = 0;
        for (auto& e : fs::directory_iterator(dir.path()))
            aside += e.path().filename().string().rfind("prefs.db.corrupt-", 0) == 0;
        EXPECT_EQ(aside, 1) << "the damaged file is kept beside the new one";
        p.Close();
        Prefs again;
        ASSERT_TRUE(again.Open(dir.str()));
        EXPECT_EQ(again.GetString("USERDATA"), "{}") << "the fresh store saves";
    }
}

TEST(Prefs, AStoreThatCannotBeWrittenIsReportedOnceAndKeepsTheSessionsValues) {
    testutil::TempDir dir("prefs-full");
    Prefs p;
    ASSERT_TRUE(p.Open(dir.str()));
    // This write goes through before the obstacle is set up. Its 1 is the value that must still be
    // in the file at the end.
    ASSERT_TRUE(p.SetInt("SOUND", 1));
    // A folder where SQLite's journal must go: every write fails, as on a full
    // or read-only disk (the tests run as root, so permissions cannot do it).
    fs::create_directories(dir.path() / "prefs.db-journal");
    testing::internal::CaptureStderr();
    // A false result speaks of the file alone. The new value is still taken into memory, as the
    // reads below confirm.
    EXPECT_FALSE(p.SetInt("SOUND", 0));
    EXPECT_FALSE(p.SetString("USERDATA", "{}"));
    EXPECT_FALSE(p.SetInt("MUSIC", 0));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(p.GetInt("SOUND", 1), 0) << "the session goes on with the new value";
    EXPECT_EQ(p.GetString("USERDATA"), "{}");
    size_t lines = 0;
    // Each search resumes one character after the last hit, so every occurrence is counted. Three
    // writes failed, yet the message may appear once.
    for (size_t at = err.find("cannot write"); at != std::string::npos; at = err.find("cannot write", at + 1)) ++lines;
    EXPECT_EQ(lines, 1u) << err;
    EXPECT_NE(err.find("without saving"), std::string::npos) << err;
    p.Close();
    // The folder has to go before the reopen, since SQLite would otherwise still find it in the
    // place of its journal.
    fs::remove_all(dir.path() / "prefs.db-journal");
    Prefs again;
    ASSERT_TRUE(again.Open(dir.str()));
    // Three outcomes can be told apart here: 1 is the old value, 0 would mean that the failed
    // write got through, and -1 that the row was lost.
    EXPECT_EQ(again.GetInt("SOUND", -1), 1) << "nothing reached the file";
}

TEST(Prefs, ATransactionReachesTheFileWholeOrNotAtAll) {
    testutil::TempDir tmp("prefs-tx");
    const std::string dir = tmp.str();
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        Prefs p;
        if (!p.Open(dir)) _exit(3);
        p.SetInt("MUSIC", 0);
        // SIGKILL runs no destructors, so this scope never ends in the child and its two writes
        // stay uncommitted. MUSIC was written before it and had its own commit.
        Prefs::Transaction purchase(p);
        p.SetString("USERDATA", "{\"coin\":100}");  // paid ...
        p.SetInt("LEVEL", 2);                        // ... and not yet committed
        kill(getpid(), SIGKILL);
        _exit(4);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    Prefs p;
    ASSERT_TRUE(p.Open(dir));
    EXPECT_EQ(p.GetInt("MUSIC", 1), 0) << "the write before the scope is kept";
    EXPECT_FALSE(p.HasKey("USERDATA")) << "neither half of the open scope";
    EXPECT_FALSE(p.HasKey("LEVEL"));

    // Nested scopes commit once, when the outermost ends.
    int commits = 0;
    p.onCommit = [&] { ++commits; };
    {
        Prefs::Transaction outer(p);
        p.SetString("USERDATA", "{\"coin\":100}");
        {
            Prefs::Transaction inner(p);
            p.SetInt("LEVEL", 2);
            p.DeleteKey("MUSIC");
        }
        // The inner scope has ended by now, after three changes in all, and still nothing is
        // committed: the outer scope holds everything back.
        EXPECT_EQ(commits, 0);
    }
    EXPECT_EQ(commits, 1);
    p.SetInt("SOUND", 0);
    EXPECT_EQ(commits, 2) << "a lone write is a commit of its own";
    // The callback holds a reference to commits, which is declared after p and so destroyed before
    // it. Clearing the callback keeps p from reaching a dead variable while it closes.
    p.onCommit = nullptr;
    p.Close();
    Prefs again;
    ASSERT_TRUE(again.Open(dir));
    EXPECT_EQ(again.GetString("USERDATA"), "{\"coin\":100}");
    EXPECT_EQ(again.GetInt("LEVEL"), 2);
    // MUSIC was 0 in the file when the scope began, so this shows that a delete is committed along
    // with the writes around it.
    EXPECT_FALSE(again.HasKey("MUSIC"));
}

TEST(Prefs, APrefsThatIsNotATableIsMovedAsideWithOneWarningAndItsValuesCarryOn) {
    testutil::TempDir dir("prefs-view");
    // A view can be read with SELECT like a table, but SQLite refuses to insert into one that has
    // no trigger for it. Such a store loads well and yet could not save.
    RawSql(dir / "prefs.db",
           "CREATE TABLE real(key TEXT PRIMARY KEY, value);"
           "INSERT INTO real VALUES('USERDATA', '{\"coin\":42}'); INSERT INTO real VALUES('SOUND', 0);"
           "CREATE VIEW prefs AS SELECT key, value FROM real;");
    testing::internal::CaptureStderr();
    {
        // The block destroys p before the captured output is fetched, so warnings given while
        // closing are counted too.
        Prefs p;
        std::string err;
        ASSERT_TRUE(p.Open(dir.str(), &err)) << err;
        EXPECT_EQ(p.GetString("USERDATA"), "{\"coin\":42}");
        EXPECT_TRUE(p.SetInt("MUSIC", 0)) << "the fresh store saves";
    }
    const std::string err = testing::internal::GetCapturedStderr();
    size_t warnings = 0;
    for (size_t at = err.find("prefs:"); at != std::string::npos; at = err.find("prefs:", at + 1)) ++warnings;
    EXPECT_EQ(warnings, 1u) << err;
    EXPECT_NE(err.find("view"), std::string::npos) << err;
    int aside = 0;
    for (auto& e : fs::directory_iterator(dir.path()))
        aside += e.path().filename().string().rfind("prefs.db.corrupt-", 0) == 0;
    EXPECT_EQ(aside, 1) << "the old file is kept";
    Prefs again;
    ASSERT_TRUE(again.Open(dir.str()));
    EXPECT_EQ(again.GetString("USERDATA"), "{\"coin\":42}");
    EXPECT_EQ(again.GetInt("SOUND", 1), 0);
    EXPECT_EQ(again.GetInt("MUSIC", 1), 0);
}

TEST(DateTimeTest, RoundTripFormat) {
    // The last two arguments are the fraction in ticks of 100 ns and the offset in minutes:
    // 1234567 prints as .1234567 and 60 as +01:00.
    DateTime t = DateTime::FromParts(2026, 12, 23, 12, 30, 15, 1234567, 60);
    EXPECT_EQ(t.ToRoundTrip(), "2026-12-23T12:30:15.1234567+01:00");
    auto back = DateTime::ParseRoundTrip(t.ToRoundTrip());
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, t);

    // The minus sign covers the whole offset: -330 minutes is -05:30, five hours and thirty
    // minutes behind.
    DateTime west = DateTime::FromParts(2024, 2, 29, 0, 0, 0, 0, -(5 * 60 + 30));
    EXPECT_EQ(west.ToRoundTrip(), "2024-02-29T00:00:00.0000000-05:30");
    EXPECT_EQ(*DateTime::ParseRoundTrip(west.ToRoundTrip()), west);
    // 31 days of January plus 29 of February make 60, counting from 1.
    EXPECT_EQ(west.DayOfYear(), 60);
}

TEST(DateTimeTest, ParseRejectsJunkAndAcceptsZ) {
    // Each string breaks one rule at least: a missing time, month 13, 30 February, an offset
    // without its colon, or a point with no digits after it.
    const char* bad[] = {"", "2026-12-23", "2026-13-01T00:00:00.0000000+00:00", "2026-02-30T00:00:00+00:00",
                         "2026-12-23T12:30:15.1234567+0100", "not a date", "2026-12-23T12:30:15.+00:00",
                         // offsets past the real time zones, minutes past 59, year 0
                         "2026-12-23T12:30:15.0000000+99:99", "2026-12-23T12:30:15.0000000+14:01",
                         "2026-12-23T12:30:15.0000000-15:00", "2026-12-23T12:30:15.0000000+05:60",
                         "0000-01-01T00:00:00.0000000+00:00"};
    for (const char* s : bad) EXPECT_FALSE(DateTime::ParseRoundTrip(s)) << s;
    // The edges that are real read back as they were written.
    for (const char* s : {"2026-12-23T12:30:15.0000000+14:00", "2026-12-23T12:30:15.0000000-14:00",
                          "0001-01-01T00:00:00.0000000+00:00", "9999-12-31T23:59:59.9999999-12:00"}) {
        auto t = DateTime::ParseRoundTrip(s);
        ASSERT_TRUE(t) << s;
        EXPECT_EQ(t->ToRoundTrip(), s);
    }
    // Z stands for offset zero, and the seconds may come without a fraction.
    auto z = DateTime::ParseRoundTrip("2026-12-23T12:30:15Z");
    ASSERT_TRUE(z);
    EXPECT_EQ(z->offsetMinutes, 0);
    EXPECT_EQ(z->Second(), 15);
}

TEST(DateTimeTest, InstantDifferenceGoesThroughUtc) {
    // The clock readings are an hour apart, but 12:00 at +01:00 is 11:00 UTC, so the difference is
    // zero ticks.
    DateTime a = DateTime::FromParts(2026, 1, 1, 12, 0, 0, 0, 60);  // 11:00 UTC
    DateTime b = DateTime::FromParts(2026, 1, 1, 11, 0, 0, 0, 0);   // 11:00 UTC
    EXPECT_EQ((a - b).ticks, 0);
    EXPECT_EQ(a.Date().Hour(), 0);
    EXPECT_EQ(a.Date().Day(), 1);
}

TEST(DeviceClockTest, SetAndAdvance) {
    DateTime t = DateTime::FromParts(2026, 12, 23, 23, 59, 59, 0, 0);
    DeviceClock::Set(t);
    EXPECT_EQ(DeviceClock::Now(), t);
    // Two seconds after 23:59:59 is 00:00:01 on the 24th, so the carry has to pass through every
    // field up to the day.
    DeviceClock::Advance(TimeSpan::FromSeconds(2));
    EXPECT_EQ(DeviceClock::Now().Day(), 24);
    EXPECT_EQ(DeviceClock::Now().Second(), 1);
    // The clock is shared by the whole process. Left in manual mode, it would hand this December
    // date to later tests.
    DeviceClock::UseSystemClock();
    EXPECT_FALSE(DeviceClock::IsManual());
    EXPECT_GE(DeviceClock::Now().Year(), 2024);
}

TEST(RandomTest, IntRangeExcludesTopFloatRangeIncludesBoth) {
    // The fixed seed gives the same draws on each run, so the check that both ends turn up cannot
    // fail by chance now and then.
    Random r(7);
    bool sawLow = false, sawHigh = false;
    for (int i = 0; i < 20000; ++i) {
        int v = r.Range(0, 3);
        ASSERT_GE(v, 0);
        ASSERT_LT(v, 3);
        sawLow |= v == 0;
        sawHigh |= v == 2;
        float f = r.Range(1.0f, 2.0f);
        ASSERT_GE(f, 1.0f);
        ASSERT_LE(f, 2.0f);
    }
    EXPECT_TRUE(sawLow && sawHigh);
    // Equal bounds give back the bound itself, although the top is otherwise excluded. From 4 to 5
    // leaves 4 as the one possible value.
    EXPECT_EQ(r.Range(5, 5), 5);
    EXPECT_EQ(r.Range(4, 5), 4);
}

TEST(RandomTest, SameSeedSameSequence) {
    Random a(42), b(42), c(43);
    bool differs = false;
    for (int i = 0; i < 100; ++i) {
        uint32_t x = a.NextU32();
        EXPECT_EQ(x, b.NextU32());
        // One mismatch in 100 draws is enough. Two different seeds may agree on a single number
        // now and then.
        differs |= x != c.NextU32();
    }
    EXPECT_TRUE(differs);
}
