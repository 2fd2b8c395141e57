// What --help and --version print.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/CommandLine.h"

namespace {
// Runs the parser with one flag and returns what it wrote to standard output. The exit code comes
// back through `code`.
std::string Output(const char* flag, int* code) {
    std::vector<const char*> argv = {"tarnvale", flag};
    tv::RunOptions opt;
    testing::internal::CaptureStdout();
    *code = tv::ParseCommandLine(2, argv.data(), opt);
    return testing::internal::GetCapturedStdout();
}
size_t Count(const std::string& s, const std::string& what) {
    size_t n = 0;
    for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) ++n;
    return n;
}
}  // namespace

TEST(CommandHelp, ShowsPlaceholdersNotTypesAndListsTheScreensOnce) {
    // Starts at -1 so that the 0 expected below has to come from the parser.
    int code = -1;
    const std::string out = Output("--help", &code);
    EXPECT_EQ(code, 0);
    for (const char* clutter : {"TEXT", "FLOAT", "UINT", "INT:", "Excludes", "Needs", "{"})
        EXPECT_EQ(out.find(clutter), std::string::npos) << clutter << " in\n" << out;
    // Exactly one match: a screen name printed both in the option's text and in a separate list
    // would count twice.
    EXPECT_EQ(Count(out, "pause-confirm"), 1u) << out;
    for (const char* shown : {"--ui-demo SCREEN", "--data-dir DIR", "--screenshot FILE", "--version", "TARNVALE_CONTENT"})
        EXPECT_NE(out.find(shown), std::string::npos) << shown << " missing from\n" << out;
    EXPECT_NE(out.find("Usage: tarnvale "), std::string::npos) << out;
}

TEST(CommandHelp, VersionIsTheProjects) {
    int code = -1;
    const std::string out = Output("--version", &code);
    EXPECT_EQ(code, 0);
    // The whole output is compared, so an extra line fails. TV_VERSION must be a string literal,
    // as it is joined to its neighbours at compile time.
    EXPECT_EQ(out, "tarnvale " TV_VERSION "\n");
}
