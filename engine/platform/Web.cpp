#include "engine/platform/Web.h"

#include <sqlite3.h>

#include "engine/platform/AppName.h"

#ifdef __EMSCRIPTEN__
#include <emscripten/emscripten.h>

#include <cstdio>
#include <exception>
#endif

namespace eng::web {

#ifndef __EMSCRIPTEN__

void WatchCommits(sqlite3*) {}

#else

namespace {
std::function<bool()> g_frame;
std::function<int()> g_finish;
std::function<void(bool)> g_visibility;

void OneFrame() {
    bool more = false;
    int code = 0;
    try {
        more = g_frame && g_frame();
        if (!more && g_finish) code = g_finish();
    } catch (const std::exception& e) {
        // Nothing above the frame would catch it: the page says what stopped the game.
        std::fprintf(stderr, "%s: the game stopped: %s\n", app::kId, e.what());
        code = -1;
    }
    if (more) return;
    // Paused, not cancelled: the runtime stays, and with it the game's state.
    emscripten_pause_main_loop();
    g_frame = nullptr;
    g_finish = nullptr;
    std::fflush(stdout);
    std::fflush(stderr);
    EM_ASM({ if (Module.onGameEnded) Module.onGameEnded($0); }, code);
}

int OnCommit(void*) {
    // The commit completes before the page's copy starts (it runs later, on
    // the browser's event loop).
    EM_ASM({ if (Module.storageChanged) Module.storageChanged(); });
    return 0;
}
}  // namespace

void WatchCommits(sqlite3* db) {
    if (db) sqlite3_commit_hook(db, &OnCommit, nullptr);
}

void RunFrames(std::function<bool()> frame, std::function<int()> finish) {
    g_frame = std::move(frame);
    g_finish = std::move(finish);
    EM_ASM({ if (Module.onFramesStart) Module.onFramesStart(); });
    // 0: the browser's animation frames; true: main() is left here, its
    // stack and locals stay as they are for the frames.
    emscripten_set_main_loop(&OneFrame, 0, true);
    __builtin_unreachable();
}

void SetVisibilityHandler(std::function<void(bool hidden)> handler) { g_visibility = std::move(handler); }

bool UserGestured() {
    return EM_ASM_INT({ return (Module.userGestured || (navigator.userActivation && navigator.userActivation.hasBeenActive)) ? 1 : 0; }) != 0;
}

std::string PageQuery() {
    const char* q = emscripten_run_script_string("String(location.search || '')");
    return q ? q : "";
}

extern "C" EMSCRIPTEN_KEEPALIVE void tv_page_visibility(int hidden) {
    if (g_visibility) g_visibility(hidden != 0);
}

#endif

}  // namespace eng::web
