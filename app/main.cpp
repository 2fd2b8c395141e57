// tarnvale: the game in a window, or headless for tests, benchmarks and the
// bot. See app/CommandLine.h for the options and docs/architecture.md.
#include "app/CommandLine.h"
#include "app/Runner.h"

#ifdef __EMSCRIPTEN__
#include <cstdio>
#include <string>
#include <vector>

#include "engine/platform/Web.h"
#endif

int main(int argc, char** argv) {
    tv::RunOptions opt;
#ifdef __EMSCRIPTEN__
    // In a web page the address is the command line: ?autoplay=1&levels=3.
    std::vector<std::string> words{"tarnvale"};
    std::string error;
    if (!tv::QueryArguments(eng::web::PageQuery(), words, &error)) {
        std::fprintf(stderr, "tarnvale: %s\n", error.c_str());
        return 2;
    }
    std::vector<const char*> args;
    for (const std::string& w : words) args.push_back(w.c_str());
    if (int code = tv::ParseCommandLine(int(args.size()), args.data(), opt); code >= 0) return code;
#else
    if (int code = tv::ParseCommandLine(argc, argv, opt); code >= 0) return code;
#endif
    return tv::Run(opt);
}
