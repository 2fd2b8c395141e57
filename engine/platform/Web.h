#pragma once
// Web: the browser's side of the platform, for the build made with
// emscripten (see web/ and docs/web.md). On the desktop WatchCommits does
// nothing and the rest is not there.
//
// - RunFrames hands the frame loop to the browser: it calls `frame` once per
//   animation frame until it returns false, then `finish` (its result is the
//   run's exit code, told to the page, which keeps the last picture and the
//   game's state for its scripts). It never returns: main() is left
//   by a JavaScript throw and the frames run on the stack below the caller,
//   whose locals stay valid only while no function between main() and it
//   cleans up on the way out (app/main.cpp keeps none).
// - WatchCommits makes every commit of an SQLite store ask the page to copy
//   the data folder to IndexedDB (the page coalesces the copies).
// - SetVisibilityHandler is called when the page is hidden (true) or shown
//   again (false), from the browser's event itself: no frame runs while a
//   page is hidden, so waiting for one would pause too late.
// - UserGestured: the page has had a touch, a click or a key (browsers start
//   sound only after one).
// - PageQuery is the page address's query ("?autoplay=1&levels=3", or empty).
#include <functional>
#include <string>

struct sqlite3;

namespace eng::web {

void WatchCommits(sqlite3* db);

#ifdef __EMSCRIPTEN__
[[noreturn]] void RunFrames(std::function<bool()> frame, std::function<int()> finish);
void SetVisibilityHandler(std::function<void(bool hidden)> handler);
std::string PageQuery();
bool UserGestured();
#endif

}  // namespace eng::web
