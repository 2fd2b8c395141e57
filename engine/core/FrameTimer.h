#pragma once
// FrameTimer: how long frames take, measured in one place. The frame loop
// marks the start of each frame and the end of its work (simulation, drawing
// and the buffer swap handed over, before any hold for a steady frame rate);
// the timer keeps the last frame's figures for overlays and gathers a window
// of frames for a periodic report:
//
//     "frames: 300 in 5.00 s (60.0 fps), frame 16.67 ms, work 2.31 ms mean, 4.02 ms worst"
//
// "frame" is start to start (what the player sees), "work" is what the game
// spent of it (what it would cost without the hold). Main thread only; no
// allocation.
#include <cstddef>

namespace eng {

class FrameTimer {
public:
    static FrameTimer& Main();

    void BeginFrame(double now);
    void EndWork(double now);

    // Seconds, of the last finished frame.
    double lastFrame() const { return lastFrame_; }
    double lastWork() const { return lastWork_; }

    struct Window {
        int frames = 0;
        double seconds = 0;     // wall time the window covers
        double meanFrame = 0, meanWork = 0, worstWork = 0;
    };
    // The frames since the window began (the first BeginFrame, or the last
    // TakeWindow), up to the start of the current frame; meanFrame is the
    // window's wall time over its frames.
    Window window() const;
    // Whether the window spans at least `seconds` of wall time.
    bool WindowDue(double now, double seconds) const { return began_ && now - windowStart_ >= seconds; }
    // The window's figures, starting a new window at `now`.
    Window TakeWindow(double now);
    // The report line of a window, without a newline.
    static int Format(const Window& w, char* out, size_t size);

    void Reset() { *this = FrameTimer(); }

private:
    bool began_ = false;
    double frameStart_ = 0, lastFrame_ = 0, lastWork_ = 0;
    double windowStart_ = 0;
    int frames_ = 0;
    double sumWork_ = 0, worstWork_ = 0;
};

}  // namespace eng
