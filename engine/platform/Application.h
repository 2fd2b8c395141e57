#pragma once
// Application: what the running program as a whole is asked to do. The game
// asks to quit (the main menu's back key), and so do SIGINT and SIGTERM; the
// loop ends the frame, lets the world go down in order and exits with code 0.
// Long work before the loop (loading content, reading a recording) checks
// QuitRequested too and stops early.
#include <atomic>

namespace eng {

class Application {
public:
    // Safe to call from a signal handler (a lock-free atomic).
    static void RequestQuit() { quit_.store(true, std::memory_order_relaxed); }
    static bool QuitRequested() { return quit_.load(std::memory_order_relaxed); }
    static void ClearQuit() { quit_ = false; }  // tests

private:
    static inline std::atomic<bool> quit_{false};
    static_assert(std::atomic<bool>::is_always_lock_free);
};

}  // namespace eng
