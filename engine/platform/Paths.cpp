/*
 * Works out where the game reads its content and font and where it keeps the user's data. For
 * content, the executable's folder goes through FindContentDir, and the folder that comes out goes
 * on to FindFontFile. A path returned here may not exist: the last fallbacks are named without a
 * check, so the miss shows when the caller opens something there.
 */
#include "engine/platform/Paths.h"

#include <SDL.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "engine/platform/AppName.h"

namespace eng {

std::string DefaultDataDir() {
#ifdef __EMSCRIPTEN__
    return "/data/";  // the page keeps this folder in the browser's storage (web/page/)
#endif
    // SDL allocates this string, so it is copied and then released with SDL_free.
    char* p = SDL_GetPrefPath(app::kOrg, app::kName);
    if (!p) return {};
    std::string s = p;
    SDL_free(p);
    return s;
}

std::string DefaultDataDirPath() {
#ifdef __EMSCRIPTEN__
    return "/data/ (the browser's storage for this page)";
#endif
    // SDL's rule on Linux: $XDG_DATA_HOME, else ~/.local/share, then org/app.
    std::string base;
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) base = xdg;
    else if (const char* home = std::getenv("HOME"); home && *home) base = std::string(home) + "/.local/share";
    else return {};
    // Both branches above demand a non-empty variable, so back() has a character to read. /srv and
    // /srv/ both give /srv/ here.
    if (base.back() != '/') base += '/';
    return base + app::kOrg + "/" + app::kName + "/";
}

namespace {
bool IsDir(const std::filesystem::path& p) {
    // The error_code overload returns false for a missing or unreadable path instead of throwing.
    std::error_code ec;
    return std::filesystem::is_directory(p, ec);
}
bool IsFile(const std::filesystem::path& p) {
    std::error_code ec;
    return std::filesystem::is_regular_file(p, ec);
}
}  // namespace

std::string ExecutableDir() {
    char* p = SDL_GetBasePath();  // needs no SDL_Init; "/" on the web
    if (!p) return {};
    std::string s = p;
    SDL_free(p);
    return s;
}

std::string FindContentDir(const std::string& envValue, const std::string& exeDir) {
    if (!envValue.empty()) return envValue;
    const std::filesystem::path exe(exeDir.empty() ? "." : exeDir);
    // For /usr/bin/ this is /usr/bin/../share/ID/content, which lexically_normal turns into
    // /usr/share/ID/content by text alone, without following links.
    const std::filesystem::path installed = exe / ".." / "share" / app::kId / "content";
    if (IsDir(installed)) return installed.lexically_normal().string();
    const std::filesystem::path beside = exe / "content";
    if (IsDir(beside)) return beside.lexically_normal().string();
    return installed.lexically_normal().string();
}

std::string ContentDir() {
    std::string d;
    static const std::string variable = app::EnvName("_CONTENT");
    if (const char* env = std::getenv(variable.c_str()); env && *env) {
        d = env;
    } else {
        // The search runs once per process, while the environment variable above is read on each
        // call.
        static const std::string found = FindContentDir("", ExecutableDir());
        d = found;
    }
    while (d.size() > 1 && d.back() == '/') d.pop_back();
    return d;
}

std::string FindFontFile(const std::string& contentDir) {
    const std::filesystem::path own = std::filesystem::path(contentDir) / "fonts" / "DejaVuSans-Bold.ttf";
    // An empty folder would make the path relative to the working directory, so it is ruled out
    // first.
    if (!contentDir.empty() && IsFile(own)) return own.string();
    return "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
}

std::string FontFile() { return FindFontFile(ContentDir()); }

bool IsPlainName(std::string_view name) {
    if (name.empty()) return false;
    for (char c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return false;
    return true;
}

}  // namespace eng
