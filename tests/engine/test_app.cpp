// The command line contract of the tarnvale binary.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>

namespace {
int RunApp(const std::string& args) {
    const char* bin = std::getenv("TV_TEST_BIN");
    if (!bin) return -1;
    std::string cmd = std::string(bin) + " " + args + " >/dev/null 2>&1";
    int status = std::system(cmd.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
}  // namespace

TEST(App, BadOptionsExitWithTwo) {
    if (!std::getenv("TV_TEST_BIN")) GTEST_SKIP() << "run through ctest";
    const char* bad[] = {"--no-such-flag", "--max-seconds banana", "--frames 3", "--headless --screenshot x.png",
                         "--max-seconds -1"};
    for (const char* a : bad) EXPECT_EQ(RunApp(a), 2) << a;
}

TEST(App, HeadlessRunStopsAtMaxSeconds) {
    if (!std::getenv("TV_TEST_BIN")) GTEST_SKIP() << "run through ctest";
    char tmpl[] = "/tmp/tarnvale-app-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    EXPECT_EQ(RunApp(std::string("--headless --max-seconds 2 --data-dir ") + tmpl), 0);
    std::system((std::string("rm -rf ") + tmpl).c_str());
}

TEST(App, ArenaBotFightsHeadless) {
    if (!std::getenv("TV_TEST_BIN")) GTEST_SKIP() << "run through ctest";
    char tmpl[] = "/tmp/tarnvale-bot-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    EXPECT_EQ(RunApp(std::string("--headless --autoplay-arena --max-seconds 20 --seed 3 --data-dir ") + tmpl), 0);
    std::system((std::string("rm -rf ") + tmpl).c_str());
}
