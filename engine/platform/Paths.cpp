#include "engine/platform/Paths.h"

#include <SDL.h>

#include <cstdlib>

namespace eng {

std::string DefaultDataDir() {
    char* p = SDL_GetPrefPath("Kovalt", "Tarnvale");
    if (!p) return {};
    std::string s = p;
    SDL_free(p);
    return s;
}

std::string DefaultDataDirPath() {
    // SDL's rule on Linux: $XDG_DATA_HOME, else ~/.local/share, then org/app.
    std::string base;
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) base = xdg;
    else if (const char* home = std::getenv("HOME"); home && *home) base = std::string(home) + "/.local/share";
    else return {};
    if (base.back() != '/') base += '/';
    return base + "Kovalt/Tarnvale/";
}

std::string ContentDir() {
    if (const char* env = std::getenv("TARNVALE_CONTENT"); env && *env) return env;
    return TV_CONTENT_DIR;
}

}  // namespace eng
