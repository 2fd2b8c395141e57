/*
 * Keeps one current screen for the whole program and turns a requested resolution into a render
 * scale measured against that screen; the window-backed screen asks the window for its size on
 * each call and passes its sleep setting on to SDL.
 */
#include "engine/platform/Display.h"

#include <SDL.h>

#include <algorithm>

#include "engine/platform/Window.h"

namespace eng {

namespace {
FixedDisplay g_default;
// Must be reset with SetMain(nullptr) before the installed display is destroyed, or Main() hands
// out a dangling reference.
Display* g_main = nullptr;
}  // namespace

Display& Display::Main() { return g_main ? *g_main : g_default; }
void Display::SetMain(Display* d) { g_main = d; }

void Display::SetResolution(int width, int height, bool fullScreen, int preferredRefreshRate) {
    resWidth_ = width;
    resHeight_ = height;
    fullScreen_ = fullScreen;
    refreshRate_ = preferredRefreshRate;
    // On a 1080 x 1920 screen a request for 540 x 1200 gives ratios 0.5 and 0.625, so the scale is
    // 0.5. A zero or negative side on either leaves it at 1.
    const int w = Width(), h = Height();
    float scale = 1;
    if (w > 0 && h > 0 && width > 0 && height > 0)
        scale = std::min(float(width) / float(w), float(height) / float(h));
    // Never above the screen, and never so small that nothing is left to see.
    renderScale_ = std::clamp(scale, 0.1f, 1.0f);
}

int WindowDisplay::Width() const { return window_.width(); }
int WindowDisplay::Height() const { return window_.height(); }
float WindowDisplay::Dpi() const { return window_.DisplayDpi(); }

void WindowDisplay::SetSleepTimeout(int timeout) {
    Display::SetSleepTimeout(timeout);
    if (timeout == kNeverSleep) SDL_DisableScreenSaver();
    else SDL_EnableScreenSaver();
}

}  // namespace eng
