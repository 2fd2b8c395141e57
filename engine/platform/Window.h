#pragma once
// Window: the SDL2 window with its OpenGL ES 3.0 context, input pumping and
// frame-buffer read-back. The game sees no SDL type.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/MathUtil.h"
#include "engine/platform/AppName.h"

namespace eng {

struct WindowDesc {
    std::string title = app::kName;
    int width = 540;   // portrait 9:16
    int height = 960;
    bool hidden = false;
    bool vsync = true;
    bool resizable = true;
    bool fullscreen = false;  // the whole screen (the desktop's mode), with the picture letterboxed
};

class Window {
public:
    Window() = default;
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    bool Open(const WindowDesc& desc, std::string* error);
    // Starts SDL's events and game controllers (Open does this first), so that
    // PumpEvents feeds Input with or without a window; extra controller
    // mappings come from the file SDL_GAMECONTROLLERCONFIG_FILE names, and a
    // file that cannot be used is reported once.
    bool InitInput(std::string* error);
    void Close();
    bool IsOpen() const { return window_ != nullptr; }
    void SwapBuffers();
    // The icon of the window (the title bar, the task switcher): RGBA pixels,
    // top row first.
    void SetIcon(const std::vector<uint8_t>& rgba, int width, int height);
    // Drains pending window events into Input (keys, mouse, touches, game
    // controllers, plugged in or out at any time); false once the user closed
    // the window. F11 and Alt+Enter toggle fullscreen here and never reach
    // Input; the keypad's Enter is Enter. Unplugging a controller lets go of
    // its buttons and stick.
    bool PumpEvents();
    // Fullscreen on the desktop's mode, or back to the window.
    void SetFullscreen(bool on);
    bool fullscreen() const { return fullscreen_; }
    // The window has the keyboard focus and is not minimised (the game pauses
    // while it is not).
    bool IsForeground() const { return focused_ && !minimized_; }
    // Clears the whole drawable to a colour (frames with nothing else to draw).
    void Clear(float r, float g, float b);
    // Drawable size in pixels.
    int width() const;
    int height() const;
    // Diagonal dots per inch of the window's display (96 when unknown).
    float DisplayDpi() const;
    // Reads the back buffer as RGBA rows, top row first.
    bool ReadPixels(std::vector<uint8_t>& rgba, int& w, int& h) const;

private:
    void OnPadAdded(int deviceIndex);
    // Haptics' backend while the window is open: every open pad rumbles.
    static void RumblePads(void* user, float low, float high, int milliseconds);
    void OnPadRemoved(int instanceId);

    void* window_ = nullptr;   // SDL_Window*
    void* context_ = nullptr;  // SDL_GLContext
    std::vector<void*> pads_;  // SDL_GameController*, open ones
    Vec2 padStick_{0};
    bool focused_ = true, minimized_ = false;
    bool reportedForeground_ = true;  // what Input was last told
    bool fullscreen_ = false;
};

// Writes RGBA pixels (top row first) as a PNG file.
bool WritePng(const std::string& path, const std::vector<uint8_t>& rgba, int w, int h, std::string* error);

// Milliseconds since start-up, and a sleep, from the platform layer.
double PlatformSeconds();
void PlatformSleep(double seconds);

}  // namespace eng
