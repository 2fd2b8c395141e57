#pragma once
// Haptics: the rumble of game controllers. The window routes requests to its
// open pads (SDL's rumble); without a window, or with no pad, a request only
// updates what Last() reports (tests look at it).
#include <cstdint>

namespace eng {

class Haptics {
public:
    struct Request {
        float low = 0;      // the low-frequency (heavy) motor, 0..1
        float high = 0;     // the high-frequency (light) motor, 0..1
        int milliseconds = 0;
        int count = 0;      // requests since Reset
    };
    using Backend = void (*)(void* user, float low, float high, int milliseconds);

    // Rumbles every open controller for `milliseconds`; a newer request
    // replaces one still running.
    static void Rumble(float low, float high, int milliseconds);
    static const Request& Last() { return last_; }
    static void Reset() { last_ = Request{}; }

    // The platform's pads (the window sets it while open; null: none).
    static void SetBackend(Backend backend, void* user);

private:
    static Request last_;
    static Backend backend_;
    static void* user_;
};

}  // namespace eng
