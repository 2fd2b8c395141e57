/*
 * Turns timestamps from the caller into figures for the last frame and running sums for a window
 * of frames. EndWork measures from the start that BeginFrame stored, so BeginFrame has to come
 * first in a frame. TakeWindow reads the sums and clears them.
 */
#include "engine/core/FrameTimer.h"

#include <algorithm>
#include <cstdio>

namespace eng {

FrameTimer& FrameTimer::Main() {
    static FrameTimer timer;
    return timer;
}

void FrameTimer::BeginFrame(double now) {
    if (began_) {
        // The first call has no earlier start to measure from, so lastFrame_ stays 0 until the
        // second.
        lastFrame_ = std::max(0.0, now - frameStart_);
    } else {
        began_ = true;
        windowStart_ = now;
    }
    frameStart_ = now;
}

void FrameTimer::EndWork(double now) {
    if (!began_) return;
    lastWork_ = std::max(0.0, now - frameStart_);
    sumWork_ += lastWork_;
    worstWork_ = std::max(worstWork_, lastWork_);
    ++frames_;
}

FrameTimer::Window FrameTimer::window() const {
    Window w;
    w.frames = frames_;
    w.seconds = began_ ? frameStart_ - windowStart_ : 0;
    if (frames_ > 0) {
        w.meanWork = sumWork_ / frames_;
        w.worstWork = worstWork_;
    }
    if (frames_ > 0) w.meanFrame = w.seconds / frames_;
    return w;
}

FrameTimer::Window FrameTimer::TakeWindow(double now) {
    Window w = window();
    // window() stops at the current frame's start; here the time runs on to now, where the next
    // window begins.
    w.seconds = began_ ? now - windowStart_ : 0;
    if (w.frames > 0) w.meanFrame = w.seconds / w.frames;
    windowStart_ = now;
    frames_ = 0;
    sumWork_ = worstWork_ = 0;
    return w;
}

int FrameTimer::Format(const Window& w, char* out, size_t size) {
    const double fps = w.seconds > 0 ? w.frames / w.seconds : 0;
    return std::snprintf(out, size, "frames: %d in %.2f s (%.1f fps), frame %.2f ms, work %.2f ms mean, %.2f ms worst",
                         w.frames, w.seconds, fps, w.meanFrame * 1000, w.meanWork * 1000, w.worstWork * 1000);
}

}  // namespace eng
