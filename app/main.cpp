// tarnvale: the game in a window, or headless for tests, benchmarks and the
// bot. See app/CommandLine.h for the options and docs/architecture.md.
#include "app/CommandLine.h"
#include "app/Runner.h"

int main(int argc, char** argv) {
    tv::RunOptions opt;
    if (int code = tv::ParseCommandLine(argc, argv, opt); code >= 0) return code;
    return tv::Run(opt);
}
