// tarnvale: the game in a window, or headless for tests, benchmarks and the
// bot. See app/CommandLine.h for the options and docs/architecture.md.
#include "app/CommandLine.h"
#include "app/Runner.h"

#ifdef __EMSCRIPTEN__
#include <cstdio>
#include <string>
#include <vector>

#include "engine/platform/Web.h"

namespace {
// In a web page the address is the command line: ?autoplay=1&levels=3.
int ParseAddress(tv::RunOptions& opt) {
    std::vector<std::string> words{"tarnvale"};
    std::string error;
    if (!tv::QueryArguments(eng::web::PageQuery(), words, &error)) {
        std::fprintf(stderr, "tarnvale: %s\n", error.c_str());
        return 2;
    }
    std::vector<const char*> args;
    for (const std::string& w : words) args.push_back(w.c_str());
    return tv::ParseCommandLine(int(args.size()), args.data(), opt);
}
}  // namespace

int main() {
    // The browser calls the frames after main() has been left, on the stack
    // Run() left behind (eng::web::RunFrames): the options outlive this frame,
    // and nothing here may clean up after Run (that would hand its stack
    // back), so main() keeps no local that needs destroying.
    static tv::RunOptions opt;
    if (int code = ParseAddress(opt); code >= 0) return code;
    return tv::Run(opt);
}

#else

#ifdef __SANITIZE_ADDRESS__
// libdbus, which SDL's video start-up loads on X11, keeps a buffer until the
// process ends (SDL leaves dbus_shutdown to the application, and calling it
// could pull the library from under other users of it): LeakSanitizer is
// told to leave that one alone in a sanitizer build, so a windowed run's
// leak report holds only the game's own.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }
// Quietly: the run's last line on stderr stays its own.
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }
#endif

int main(int argc, char** argv) {
    tv::RunOptions opt;
    if (int code = tv::ParseCommandLine(argc, argv, opt); code >= 0) return code;
    return tv::Run(opt);
}

#endif
