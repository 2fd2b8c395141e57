#pragma once
// Runs the tarnvale binary the way a player's shell would, for tests of its
// command line. ctest names the binary in TV_TEST_BIN; tests skip without it.
#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "TempDir.h"

namespace testutil {

struct AppRun {
    int code = -1;      // exit status; -1 when the binary did not exit normally
    std::string err;    // everything it wrote on stderr
};

// Runs the binary with `args` (after `env`, "NAME=value ..." when given);
// stdout is dropped, stderr kept.
inline AppRun RunApp(const std::string& args, const std::string& env = "") {
    AppRun r;
    const char* bin = std::getenv("TV_TEST_BIN");
    if (!bin) return r;
    TempDir tmp("app");
    const std::string log = tmp / "stderr.txt";
    const std::string cmd = env + " " + std::string(bin) + " " + args + " >/dev/null 2>'" + log + "'";
    const int status = std::system(cmd.c_str());
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.err = ReadAll(log);
    return r;
}

}  // namespace testutil

#define NEED_BINARY() \
    if (!std::getenv("TV_TEST_BIN")) GTEST_SKIP() << "run through ctest"
