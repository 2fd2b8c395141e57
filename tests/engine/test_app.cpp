// The command line contract of the tarnvale binary.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "tests/RunApp.h"

// Checks the command line at two levels: the CommandLine tests call ParseCommandLine inside the
// test process and look at its return code, its stderr and the filled RunOptions, while the App
// tests run the real binary and look at its exit code and stderr. In process, Parse builds the
// argument array and captures the output, and a table of bad inputs or a few good command lines
// goes through it. The App tests mostly go through RunApp, each normal run on a temporary data
// folder. The stop signal test spawns the binary itself, because it needs control over the child's
// signal mask, and hands this environment on to it.
extern char** environ;

namespace {

using testutil::AppRun;
using testutil::RunApp;

// What one parse gave. In code, -1 means the options were taken and the game should run, 0 that
// the program is done (as after --help), and 2 that the command line was refused.
struct Parsed {
    int code = 0;
    std::string err;
    tv::RunOptions opt;
};

// Parses a command line in process, catching what it prints on stderr.
Parsed Parse(std::vector<std::string> args) {
    // The name goes in before any pointer is taken, since an insert may move the strings and leave
    // earlier c_str() pointers dangling. args is a copy, so the caller's list, such as a table
    // row, stays as it was.
    args.insert(args.begin(), "tarnvale");
    std::vector<const char*> argv;
    for (auto& a : args) argv.push_back(a.c_str());
    Parsed p;
    // gtest allows one capture per stream at a time, so both are ended before returning or the
    // next Parse would abort. The stdout text is dropped just to keep the test log quiet.
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    p.code = tv::ParseCommandLine(int(argv.size()), argv.data(), p.opt);
    testing::internal::GetCapturedStdout();
    p.err = testing::internal::GetCapturedStderr();
    return p;
}

// Counts overlapping matches, because each search resumes one character after the last hit: "aa"
// is found twice in "aaa".
size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

}  // namespace

TEST(CommandLine, BadOptionsSayWhatIsWrongAndExitWithTwo) {
    // message is a fragment that must occur somewhere in stderr, not the whole text, so rows can
    // leave out the option name or the range.
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    // Several rows sit just outside a limit: 18446744073709551616 is one more than an unsigned
    // 64-bit seed can hold, so a parser that wraps or clamps fails there. The row of 400 nines
    // expects the quoted value to be cut short with dots.
    const Case cases[] = {
        {{"--no-such-flag"}, "--no-such-flag"},
        {{"--max-seconds", "banana"}, "--max-seconds: 'banana' is not a number from 0 to 10000000"},
        {{"--max-seconds", "nan"}, "'nan' is not a number"},
        {{"--max-seconds", "inf"}, "'inf' is not a number"},
        {{"--max-seconds", "-1"}, "'-1' is not a number from 0"},
        {{"--max-seconds", "1e309"}, "'1e309' is not a number"},
        {{"--max-seconds", std::string(400, '9')}, "'999999999999999999999999...' is not a number"},
        {{"--max-seconds", "5s"}, "'5s' is not a number"},
        // Plain decimal only: what strtod and strtoll would also take is refused.
        {{"--max-seconds", " 5"}, "' 5' is not a number from 0 to 10000000"},
        {{"--max-seconds", "0x10"}, "'0x10' is not a number"},
        {{"--max-seconds", "1e3"}, "'1e3' is not a number"},
        {{"--max-seconds", "+5"}, "'+5' is not a number"},
        {{"--max-seconds", ".5"}, "'.5' is not a number"},
        {{"--levels", " 5"}, "--levels: ' 5' is not a whole number from 1 to 1000000"},
        {{"--levels", "0x10"}, "'0x10' is not a whole number"},
        {{"--levels", "+3"}, "'+3' is not a whole number"},
        {{"--levels", "2.0"}, "'2.0' is not a whole number"},
        {{"--seed", " 5"}, "' 5' is not a whole number from 0"},
        // What is typed is quoted with its control bytes shown, not sent to the terminal.
        {{"--ads", "a\x1b[2J"}, "'a\\x1b[2J' is not one of instant, never or simulated"},
        {{"--frames", "3"}, "--frames requires --screenshot"},
        {{"--screenshot", "x.png", "--frames", "0"}, "--frames: '0' is not a whole number from 1 to 1000000"},
        {{"--screenshot", "x.png", "--frames", "abc"}, "'abc' is not a whole number"},
        {{"--screenshot", ""}, "--screenshot: needs a file name"},
        {{"--screenshot", "shots/"}, "'shots/' is a folder, not a file name"},
        {{"--headless", "--screenshot", "x.png"}, "--screenshot needs a window"},
        {{"--seed", "-3"}, "--seed: '-3' is not a whole number from 0 to 18446744073709551615"},
        {{"--seed", "18446744073709551616"}, "is not a whole number"},
        {{"--data-dir", ""}, "--data-dir: needs a folder"},
        {{"--ads", "sometimes"}, "--ads: 'sometimes' is not one of instant, never or simulated"},
        {{"--ui-demo", "credits"}, "--ui-demo: 'credits' is not one of loading, main"},
    };
    for (const Case& c : cases) {
        // Names the failing row by its first two arguments. args[0] is read unchecked, so a row
        // needs at least one argument.
        SCOPED_TRACE(c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : ""));
        Parsed p = Parse(c.args);
        EXPECT_EQ(p.code, 2);
        EXPECT_NE(p.err.find(c.message), std::string::npos) << p.err;
        EXPECT_NE(p.err.find("Run 'tarnvale --help'"), std::string::npos) << p.err;
        // The bound covers all of stderr, hint line included. Echoing the 400 nines in full would
        // break it.
        EXPECT_LT(p.err.size(), 200u) << "a short message: " << p.err;
    }
}

TEST(CommandLine, GoodOptionsAreTaken) {
    // The seed is the largest unsigned 64-bit value, the last one accepted before the overflow row
    // of the bad options.
    Parsed p = Parse({"--headless", "--max-seconds", "0", "--seed", "18446744073709551615", "--data-dir", "d"});
    EXPECT_EQ(p.code, -1) << p.err;
    EXPECT_EQ(p.opt.maxSeconds, 0) << "0 means no limit";
    EXPECT_EQ(p.opt.seed, 18446744073709551615ull);
    EXPECT_TRUE(p.opt.seedGiven);
    EXPECT_EQ(p.opt.dataDir, "d");

    // Each Parse starts from fresh RunOptions, so the false flags checked below are defaults and
    // not leftovers of the command line before.
    p = Parse({"--max-seconds", "2.5", "--max-seconds", "1", "--screenshot", "a.png", "--frames", "7"});
    EXPECT_EQ(p.code, -1) << p.err;
    EXPECT_EQ(p.opt.maxSeconds, 1) << "the last one given wins";
    EXPECT_EQ(p.opt.frames, 7);
    EXPECT_FALSE(p.opt.seedGiven);
    EXPECT_FALSE(p.opt.uncapped);
    EXPECT_FALSE(p.opt.fps);

    // -1 must be read as the value of --bot-revives although it starts with a dash. Read as octal,
    // 010 would give 8 instead of 10.
    p = Parse({"--autoplay", "--bot-revives", "-1", "--max-seconds", "0.25", "--levels", "010", "--seed", "010"});
    EXPECT_EQ(p.code, -1) << p.err;
    EXPECT_EQ(p.opt.botRevives, -1);
    EXPECT_EQ(p.opt.maxSeconds, 0.25);
    EXPECT_EQ(p.opt.levels, 10) << "decimal, not octal";
    EXPECT_EQ(p.opt.seed, 10u) << "decimal, not octal";
    p = Parse({"--max-seconds", "010"});
    EXPECT_EQ(p.opt.maxSeconds, 10);

    p = Parse({"--uncapped", "--fps"});
    EXPECT_EQ(p.code, -1) << p.err;
    EXPECT_TRUE(p.opt.uncapped);
    EXPECT_TRUE(p.opt.fps);
}

TEST(CommandLine, HelpShowsTheDataFolderAndTheControls) {
    const char* home = std::getenv("HOME");
    if (!home) GTEST_SKIP() << "no HOME";
    std::vector<const char*> argv = {"tarnvale", "--help"};
    tv::RunOptions opt;
    testing::internal::CaptureStdout();
    const int code = tv::ParseCommandLine(2, argv.data(), opt);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(code, 0);
    EXPECT_NE(out.find("Kovalt/Tarnvale/"), std::string::npos) << out;
    for (const char* control : {"drag", "tap attacks", "flick", "WASD", "Escape"})
        EXPECT_NE(out.find(control), std::string::npos) << control;
    EXPECT_NE(out.find("a --headless run without --data-dir plays on a temporary profile and touches nothing of yours"),
              std::string::npos)
        << out;
}

// Shows that the parser's 2 and its message get out of the real process as exit status and stderr.
TEST(App, BadCommandLineExitsWithTwo) {
    NEED_BINARY();
    AppRun r = RunApp("--max-seconds nan");
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.err.find("'nan' is not a number"), std::string::npos) << r.err;
}

TEST(App, HeadlessRunStopsAtMaxSecondsAndSaysWhatRan) {
    NEED_BINARY();
    testutil::TempDir data("app-data");
    AppRun r = RunApp("--headless --max-seconds 2 --seed 11 --data-dir " + data.str());
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.err.find("seed 11 "), std::string::npos) << r.err;
    // Simulated time advances by a fixed step of 1/60 s, so 2 seconds are exactly 120 frames
    // however fast the machine is.
    EXPECT_NE(r.err.find("ran 120 frames, 2.00 simulated seconds"), std::string::npos) << r.err;
}

TEST(App, WithoutASeedEachRunDrawsItsOwnAndPrintsIt) {
    NEED_BINARY();
    testutil::TempDir data("app-seed");
    // Cuts out what stands between "--seed " (7 characters) and the next closing bracket: "--seed
    // 42)" gives "42". Without the marker it gives an empty string, which the ASSERT below turns
    // into a failure.
    auto seedOf = [&](const AppRun& r) {
        const size_t at = r.err.find("--seed ");
        return at == std::string::npos ? std::string() : r.err.substr(at + 7, r.err.find(')', at) - at - 7);
    };
    AppRun a = RunApp("--headless --max-seconds 0.05 --data-dir " + data.str());
    AppRun b = RunApp("--headless --max-seconds 0.05 --data-dir " + data.str());
    ASSERT_FALSE(seedOf(a).empty()) << a.err;
    EXPECT_NE(seedOf(a), seedOf(b));
    EXPECT_NE(seedOf(a), "1");
}

TEST(App, AFolderThatCannotHoldTheProfileIsSaidOnceAndTheGamePlaysOn) {
    NEED_BINARY();
    struct Case {
        const char* what;
        std::string args, env;
    };
    // Neither path depends on permissions, so both fail even for root: /proc takes no new folders,
    // and /dev/null is not a directory that could contain one.
    const Case cases[] = {
        {"--data-dir that cannot be made", "--data-dir /proc/tarnvale-nowhere", ""},
        {"--data-dir inside a file", "--data-dir /dev/null/tarnvale", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AppRun r = RunApp("--headless --max-seconds 0.5 " + c.args, c.env);
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(Count(r.err, "playing without saving"), 1u) << r.err;
    }
}

// One fight is chaotic: a slight change anywhere moves every blow, and a
// single short fight can miss them all. Four minute-long fights on different
// seeds together must land blows, so the bot's taps really reach the combat.
TEST(App, AStopSignalWhileLoadingEndsTheGameBeforeItPlays) {
    NEED_BINARY();
    // The signal is sent before the game has started loading: it waits,
    // blocked, until the game takes it, so the stop lands in the loading.
    for (int sig : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(sig);
        testutil::TempDir tmp("stop-loading");
        const std::string errFile = tmp / "stderr.txt";
        const std::string data = tmp / "data";
        const char* bin = std::getenv("TV_TEST_BIN");
        // The 5 second limit is a backstop: if the stop were missed, the game would still end,
        // waitpid would return, and the "ran" line would fail the test.
        std::vector<std::string> args = {bin, "--headless", "--max-seconds", "5", "--data-dir", data};
        std::vector<char*> argv;
        // posix_spawn wants writable char pointers and a null at the end. They point into args,
        // which must not change until the spawn is done.
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
        // stderr goes to a file and not a pipe, so the child can't block on a full pipe while the
        // test sits in waitpid.
        posix_spawn_file_actions_addopen(&files, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawnattr_t attr;
        posix_spawnattr_init(&attr);
        sigset_t blocked;
        sigemptyset(&blocked);
        sigaddset(&blocked, sig);
        posix_spawnattr_setsigmask(&attr, &blocked);
        // Without this flag the mask set above is ignored. The child would then start with the
        // signal unblocked, and one arriving before the game is ready for it would kill the
        // process.
        posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK);
        pid_t pid = 0;
        ASSERT_EQ(posix_spawn(&pid, bin, &files, &attr, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy(&files);
        posix_spawnattr_destroy(&attr);
        // A blocked signal stays pending across exec, so sending it right after the spawn can't
        // lose it.
        kill(pid, sig);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        const std::string err = testutil::ReadAll(errFile);
        // WEXITSTATUS means something only after a normal exit, so this has to stop the test if it
        // fails.
        ASSERT_TRUE(WIFEXITED(status)) << "it ends by itself, not by the signal: " << err;
        EXPECT_EQ(WEXITSTATUS(status), 0) << err;
        EXPECT_NE(err.find("tarnvale: stopped while loading"), std::string::npos) << err;
        EXPECT_EQ(err.find("tarnvale: ran "), std::string::npos) << "no frame was played: " << err;
    }
}

TEST(App, ArenaBotFightsHeadless) {
    NEED_BINARY();
    int taps = 0, blows = 0;
    for (int seed : {1, 2, 3, 4}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        testutil::TempDir data("app-bot");
        AppRun r = RunApp("--headless --autoplay-arena --max-seconds 60 --seed " + std::to_string(seed) +
                          " --data-dir " + data.str());
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_NE(r.err.find("ran 3600 frames"), std::string::npos) << r.err;
        const size_t at = r.err.find("bot: ");
        ASSERT_NE(at, std::string::npos) << r.err;
        int t = 0, flicks = 0, b = 0, kills = 0;
        // sscanf returns the number of fields converted, so 4 proves the whole summary was there.
        // kills is read for that alone and has no minimum.
        ASSERT_EQ(std::sscanf(r.err.c_str() + at, "bot: %d taps, %d flicks, %d blows landed, %d kills", &t, &flicks,
                              &b, &kills),
                  4)
            << r.err;
        // Taps and flicks are required of each fight, but blows only of the sum, since a single
        // fight may land none.
        EXPECT_GE(t, 1) << "every fight taps";
        EXPECT_GE(flicks, 1) << "every fight dodges";
        taps += t;
        blows += b;
    }
    EXPECT_GT(taps, 40);
    EXPECT_GE(blows, 2) << "taps in reach land blows";
}
