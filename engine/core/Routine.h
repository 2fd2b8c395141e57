/*
 * Lets a coroutine name its own condition for being resumed, and leaves the resuming to whoever
 * holds its handle. Each co_await stores the wait in the promise's RoutineWait and suspends; the
 * holder reads that wait, counts it down or tests it, and resumes. Routine owns the coroutine
 * frame until Release hands out the bare handle, after which the new holder must destroy it.
 */
#pragma once
// Routines: C++20 coroutines that a component starts and the world resumes
// once per frame, after Update. Inside one:
//     co_await NextFrame{};               // resume next frame
//     co_await WaitForSeconds{0.5f};      // scaled game time
//     co_await WaitForSecondsRealtime{1}; // unscaled time
//     co_await WaitUntil{[&] { return done; }};
#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <utility>

namespace eng {

using RoutineId = uint32_t;

struct NextFrame {};
struct WaitForSeconds {
    float seconds;
};
struct WaitForSecondsRealtime {
    float seconds;
};
struct WaitUntil {
    std::function<bool()> condition;
};

// Only the field that goes with kind counts: left for Seconds and Realtime, until for Until. The
// other may still hold a value from an earlier wait.
struct RoutineWait {
    enum class Kind { Frame, Seconds, Realtime, Until };
    Kind kind = Kind::Frame;
    float left = 0;
    std::function<bool()> until;
};

class Routine {
public:
    struct promise_type {
        RoutineWait wait;

        Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        // Stays suspended at the end, so the frame outlives the body and the holder can still ask
        // done() before destroying it.
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { std::terminate(); }

        struct Awaiter {
            bool await_ready() const noexcept { return false; }
            void await_suspend(std::coroutine_handle<>) const noexcept {}
            void await_resume() const noexcept {}
        };
        // Because the promise declares await_transform, a co_await inside a routine must match one
        // of these four overloads to compile.
        Awaiter await_transform(NextFrame) {
            wait.kind = RoutineWait::Kind::Frame;
            return {};
        }
        Awaiter await_transform(WaitForSeconds w) {
            wait.kind = RoutineWait::Kind::Seconds;
            wait.left = w.seconds;
            return {};
        }
        Awaiter await_transform(WaitForSecondsRealtime w) {
            wait.kind = RoutineWait::Kind::Realtime;
            wait.left = w.seconds;
            return {};
        }
        Awaiter await_transform(WaitUntil w) {
            wait.kind = RoutineWait::Kind::Until;
            wait.until = std::move(w.condition);
            return {};
        }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            if (h_) h_.destroy();
            h_ = std::exchange(o.h_, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    ~Routine() {
        // Empty after a move or Release, so the frame is destroyed by one owner only.
        if (h_) h_.destroy();
    }
    Handle Release() { return std::exchange(h_, {}); }

private:
    explicit Routine(Handle h) : h_(h) {}
    Handle h_;
};

}  // namespace eng
