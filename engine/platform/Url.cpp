#include "engine/platform/Url.h"

#include <cctype>
#include <cstdlib>

#ifdef __EMSCRIPTEN__
#include <emscripten/emscripten.h>
#endif

#include "engine/core/Log.h"
#include "engine/platform/Program.h"

namespace eng {

namespace {
UrlOpener* g_main = nullptr;

// The browsers xdg-open tries by name when the desktop names none.
constexpr const char* kKnownBrowsers[] = {"x-www-browser", "firefox",  "iceweasel",       "seamonkey",     "mozilla",
                                          "epiphany",      "konqueror", "chromium",       "chromium-browser",
                                          "google-chrome", "www-browser", "links2",       "elinks",        "links",
                                          "lynx",          "w3m"};

// The scheme of an address ("https" of "https://..."), or "https".
std::string SchemeOf(std::string_view url) {
    const size_t colon = url.find(':');
    if (colon == 0 || colon == std::string_view::npos) return "https";
    for (char c : url.substr(0, colon))
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return "https";
    return std::string(url.substr(0, colon));
}
}  // namespace

UrlOpener& UrlOpener::Main() {
    static UrlRecorder recorder;
    return g_main ? *g_main : recorder;
}

void UrlOpener::SetMain(UrlOpener* o) { g_main = o; }

std::string SdlUrlOpener::ForDesktop(std::string_view url) {
    constexpr std::string_view kMarket = "market://details?id=";
    if (url.substr(0, kMarket.size()) == kMarket)
        return "https://play.google.com/store/apps/details?id=" + std::string(url.substr(kMarket.size()));
    return std::string(url);
}

bool SdlUrlOpener::HasHandler(std::string_view url) {
    if (const char* browser = std::getenv("BROWSER"); browser && *browser) return true;
    for (const char* name : kKnownBrowsers)
        if (!FindOnPath(name).empty()) return true;
    // The desktop's own choice (a .desktop file for the scheme).
    const std::string mime = FindOnPath("xdg-mime");
    std::string handler;
    if (mime.empty() || !RunProgram(mime, {"query", "default", "x-scheme-handler/" + SchemeOf(url)}, &handler))
        return false;
    return handler.find_first_not_of(" \t\r\n") != std::string::npos;
}

void SdlUrlOpener::Open(std::string_view url) {
    const std::string target = ForDesktop(url);
#ifdef __EMSCRIPTEN__
    // The page opens it in a new tab that cannot reach back into the game's,
    // and offers a link when the browser blocks the tab.
    EM_ASM({ if (Module.openLink) Module.openLink(UTF8ToString($0)); }, target.c_str());
#else
    // xdg-open tries a dozen browsers in turn when there is none, each with a
    // line on stderr, and SDL_OpenURL reports success before it has tried:
    // look for a handler first, then let xdg-open run with its output
    // silenced and say in one line if it fails after all.
    const std::string opener = FindOnPath("xdg-open");
    const char* why = nullptr;
    if (opener.empty())
        why = "xdg-open is not installed (the xdg-utils package)";
    else if (!HasHandler(target))
        why = "no web browser is set up (install one, or set BROWSER)";
    else if (!StartProgram(opener, {target}, false, [target](int code) {
                 // A handler named but not there any more, and the like.
                 if (code != 0) Log::Warning("cannot open %s: xdg-open failed (exit %d)", target.c_str(), code);
             }))
        why = "xdg-open could not be started";
    if (why) Log::Warning("cannot open %s: %s", target.c_str(), why);
#endif
}

}  // namespace eng
