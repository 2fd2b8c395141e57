#include "engine/platform/Url.h"

#include <SDL.h>

#ifdef __EMSCRIPTEN__
#include <emscripten/emscripten.h>
#endif

#include "engine/core/Log.h"

namespace eng {

namespace {
UrlOpener* g_main = nullptr;
}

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

void SdlUrlOpener::Open(std::string_view url) {
    const std::string target = ForDesktop(url);
#ifdef __EMSCRIPTEN__
    // The page opens it in a new tab that cannot reach back into the game's,
    // and offers a link when the browser blocks the tab.
    EM_ASM({ if (Module.openLink) Module.openLink(UTF8ToString($0)); }, target.c_str());
#else
    if (SDL_OpenURL(target.c_str()) != 0) Log::Warning("cannot open %s: %s", target.c_str(), SDL_GetError());
#endif
}

}  // namespace eng
