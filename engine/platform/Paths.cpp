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

std::string ContentDir() {
    if (const char* env = std::getenv("TARNVALE_CONTENT"); env && *env) return env;
    return TV_CONTENT_DIR;
}

}  // namespace eng
