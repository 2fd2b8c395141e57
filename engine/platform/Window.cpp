/*
 * Owns the SDL window and its OpenGL ES 3.0 context, and turns SDL events into Input calls.
 * Opening brings up video and controllers, then the window, then the context, and last registers
 * the pads for rumble; closing undoes the registration first and the window last. Each pump drains
 * the whole event queue, and the pads found there share one stick value kept in the window.
 * Drawing sizes are in pixels, while pointer positions are in window units. Pixel capture, PNG
 * writing and the clock helpers stand beside this.
 */
#include "engine/platform/Window.h"

#include <GLES3/gl3.h>
#include <SDL.h>
#include <stb/stb_image_write.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string_view>
#include <utility>

#include "engine/core/File.h"
#include "engine/core/Log.h"
#include "engine/platform/Haptics.h"
#include "engine/platform/Input.h"
#include <thread>

namespace eng {

Window::~Window() { Close(); }

// Needs no window, and Open calls it too. Each subsystem is started only when it is not running
// yet, so a second call adds nothing to SDL's reference counts. Only a video failure returns
// false.
bool Window::InitInput(std::string* error) {
    if (!(SDL_WasInit(SDL_INIT_VIDEO) & SDL_INIT_VIDEO)) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
            if (error) *error = std::string("cannot start video: ") + SDL_GetError();
            return false;
        }
    }
    // Game controllers are a bonus: without them the keyboard and mouse still play.
    // Pads plugged in already arrive as "added" events at the first pump.
    if (!(SDL_WasInit(SDL_INIT_GAMECONTROLLER) & SDL_INIT_GAMECONTROLLER)) {
        // SDL would read the mapping file itself, silently; it is read here
        // instead, so that a file that cannot be used is said.
        const char* file = std::getenv("SDL_GAMECONTROLLERCONFIG_FILE");
        const std::string mappings = file ? file : "";
        // Must come before the controller subsystem starts, because SDL loads the file during that
        // start. Override priority is needed: SDL lets the environment variable win over a hint of
        // lower priority.
        SDL_SetHintWithPriority(SDL_HINT_GAMECONTROLLERCONFIG_FILE, "", SDL_HINT_OVERRIDE);
        if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
            Log::Warning("game controllers unavailable: %s", SDL_GetError());
        } else if (!mappings.empty()) {
            // Read through the checked reader: a folder, a pipe or a huge
            // file in its place is said, and SDL parses the text.
            std::string text, why;
            // -2 stands for a file that could not be read, whose reason is in why; SDL's own
            // failure is -1 and its reason is in SDL_GetError. Empty text counts as 0 mappings
            // without asking SDL, which refuses a zero-length memory stream. The last argument, 1,
            // makes SDL free the stream.
            const int added =
                !ReadFile(mappings, text, &why, 16u << 20) ? -2
                : text.empty()                              ? 0
                    : SDL_GameControllerAddMappingsFromRW(SDL_RWFromConstMem(text.data(), int(text.size())), 1);
            if (added == -2) Log::Warning("controller mappings %s", why.c_str());
            else if (added < 0) Log::Warning("controller mappings %s not loaded: %s", mappings.c_str(), SDL_GetError());
            else if (added == 0) Log::Warning("controller mappings %s: no mapping for this platform", mappings.c_str());
            else Log::Info("controller mappings: %d from %s", added, mappings.c_str());
        }
    }
    return true;
}

namespace {
constexpr const char* kNoDisplay = "no display: run it in a desktop session, or use --headless";

// Without a desktop, SDL falls back to a driver that draws nowhere: the game
// would run unseen and never end. A driver named in SDL_VIDEODRIVER is the
// caller's choice and is taken as it is.
bool DriverChosen() {
    const char* d = std::getenv("SDL_VIDEODRIVER");
    // A variable that is set but empty counts as no choice.
    return d && *d;
}
// The desktop drivers whose display is named in the environment, in SDL's
// order ("x11,wayland"), or empty.
std::string DesktopDrivers() {
    std::string list;
    for (auto [var, driver] : {std::pair{"DISPLAY", "x11"}, std::pair{"WAYLAND_DISPLAY", "wayland"}}) {
        const char* v = std::getenv(var);
        if (!v || !*v) continue;
        if (!list.empty()) list += ',';
        list += driver;
    }
    return list;
}
bool DrawsNowhere(const char* driver) {
    return driver && (std::string_view(driver) == "offscreen" || std::string_view(driver) == "dummy");
}
}  // namespace

// The members are set only once both window and context exist, so a failed call leaves nothing for
// Close to destroy. Each failure fills error when it is given.
bool Window::Open(const WindowDesc& d, std::string* error) {
#ifndef __EMSCRIPTEN__
    // Skipped when video already runs, since the driver was picked at that start and a hint would
    // come too late.
    if (!DriverChosen() && !(SDL_WasInit(SDL_INIT_VIDEO) & SDL_INIT_VIDEO)) {
        // Only the desktops that are named; no probing of the others.
        const std::string drivers = DesktopDrivers();
        if (drivers.empty()) {
            if (error) *error = kNoDisplay;
            return false;
        }
        SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
        if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
            // The message stays the same; what SDL saw goes on a line before it.
            Log::Info("the display named in the environment did not answer (%s)", SDL_GetError());
            if (error) *error = kNoDisplay;
            return false;
        }
    }
#endif
    if (!InitInput(error)) return false;
    // Checked again here because video may have been running before this call, in which case the
    // block above was skipped.
    if (!DriverChosen() && DrawsNowhere(SDL_GetCurrentVideoDriver())) {
        // A display was named but none answered.
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        if (error) *error = kNoDisplay;
        return false;
    }
    // SDL reads these when it creates the window and the context, so they must be set before both.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    if (d.hidden) flags |= SDL_WINDOW_HIDDEN;
    if (d.resizable) flags |= SDL_WINDOW_RESIZABLE;
    if (d.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    SDL_Window* w = SDL_CreateWindow(d.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, d.width,
                                     d.height, flags);
    if (!w) {
        if (error) *error = std::string("cannot open a window: ") + SDL_GetError();
        return false;
    }
    SDL_GLContext ctx = SDL_GL_CreateContext(w);
    if (!ctx) {
        if (error) *error = std::string("cannot create an OpenGL ES 3.0 context: ") + SDL_GetError();
        SDL_DestroyWindow(w);
        return false;
    }
    SDL_GL_MakeCurrent(w, ctx);
    // The swap interval belongs to the current context, so this has to follow SDL_GL_MakeCurrent.
    SDL_GL_SetSwapInterval(d.vsync ? 1 : 0);
    window_ = w;
    context_ = ctx;
    fullscreen_ = d.fullscreen;
    // The backend is given this object's address, so the window must not move in memory until
    // Close clears it.
    Haptics::SetBackend(&Window::RumblePads, this);
    return true;
}

void Window::RumblePads(void* user, float low, float high, int milliseconds) {
    auto* self = static_cast<Window*>(user);
    // Both strengths must lie in 0 to 1, or the conversion to 16 bits is undefined. The fraction
    // is cut off: 0.5 gives 32767.
    const auto lo = Uint16(low * 65535.0f), hi = Uint16(high * 65535.0f);
    for (void* pad : self->pads_)
        SDL_GameControllerRumble(static_cast<SDL_GameController*>(pad), lo, hi, Uint32(milliseconds));
}

// Can be called again, as the destructor does after an explicit close: the handles are null and
// the pad list empty by then. The rumble backend goes first, so that no rumble can reach a closed
// pad, and the context goes before its window. An object that never opened a window leaves the
// backend alone, as it may be another's.
void Window::Close() {
    if (window_) Haptics::SetBackend(nullptr, nullptr);
    for (void* pad : pads_) SDL_GameControllerClose(static_cast<SDL_GameController*>(pad));
    pads_.clear();
    Input::SetPadCount(0);
    if (context_) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
    if (window_) SDL_DestroyWindow(static_cast<SDL_Window*>(window_));
    context_ = window_ = nullptr;
}

void Window::SwapBuffers() {
    if (window_) SDL_GL_SwapWindow(static_cast<SDL_Window*>(window_));
}

// On failure the flag keeps its old value, so the next F11 tries the same switch again. Without a
// window only the flag changes, and Open overwrites it.
void Window::SetFullscreen(bool on) {
    if (window_ && SDL_SetWindowFullscreen(static_cast<SDL_Window*>(window_), on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
        Log::Warning("cannot switch fullscreen %s: %s", on ? "on" : "off", SDL_GetError());
        return;
    }
    fullscreen_ = on;
}

void Window::SetIcon(const std::vector<uint8_t>& rgba, int w, int h) {
    // Widened to size_t before multiplying, so large sizes cannot overflow int. A 64 by 64 icon
    // needs 16384 bytes.
    if (!window_ || w <= 0 || h <= 0 || rgba.size() < size_t(w) * size_t(h) * 4) return;
    // The surface borrows the pixels of rgba and does not copy them; freeing it below leaves the
    // vector's memory alone.
    SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(rgba.data()), w, h, 32, w * 4,
                                                           SDL_PIXELFORMAT_RGBA32);
    if (!icon) return;
    SDL_SetWindowIcon(static_cast<SDL_Window*>(window_), icon);  // SDL keeps its own copy
    SDL_FreeSurface(icon);
}

// Works on keycodes, which follow the keyboard layout: W is the key that types w, wherever it
// sits. Keys not listed become Key::Unknown.
static Key MapKey(SDL_Keycode k) {
    switch (k) {
        case SDLK_LEFT: return Key::Left;
        case SDLK_RIGHT: return Key::Right;
        case SDLK_UP: return Key::Up;
        case SDLK_DOWN: return Key::Down;
        case SDLK_w: return Key::W;
        case SDLK_a: return Key::A;
        case SDLK_s: return Key::S;
        case SDLK_d: return Key::D;
        case SDLK_j: return Key::J;
        case SDLK_k: return Key::K;
        case SDLK_p: return Key::P;
        case SDLK_F3: return Key::F3;
        case SDLK_SPACE: return Key::Space;
        case SDLK_LSHIFT: return Key::LeftShift;
        case SDLK_RSHIFT: return Key::RightShift;
        case SDLK_ESCAPE: return Key::Escape;
        case SDLK_RETURN:
        case SDLK_KP_ENTER: return Key::Return;
        default: return Key::Unknown;
    }
}

// Writes out only when it returns true. Shoulder buttons, stick clicks and the guide button are
// among those that return false.
static bool MapPadButton(Uint8 b, PadButton& out) {
    switch (b) {
        case SDL_CONTROLLER_BUTTON_A: out = PadButton::South; return true;
        case SDL_CONTROLLER_BUTTON_B: out = PadButton::East; return true;
        case SDL_CONTROLLER_BUTTON_X: out = PadButton::West; return true;
        case SDL_CONTROLLER_BUTTON_Y: out = PadButton::North; return true;
        case SDL_CONTROLLER_BUTTON_START: out = PadButton::Start; return true;
        case SDL_CONTROLLER_BUTTON_BACK: out = PadButton::Back; return true;
        case SDL_CONTROLLER_BUTTON_DPAD_UP: out = PadButton::DPadUp; return true;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN: out = PadButton::DPadDown; return true;
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT: out = PadButton::DPadLeft; return true;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: out = PadButton::DPadRight; return true;
        default: return false;
    }
}

// Takes a device index, which is what SDL's "added" event carries; the "removed" event carries an
// instance id instead, and the two must not be mixed.
void Window::OnPadAdded(int deviceIndex) {
    if (!SDL_IsGameController(deviceIndex)) return;
    SDL_GameController* pad = SDL_GameControllerOpen(deviceIndex);
    if (!pad) return;
    for (void* p : pads_)
        if (p == pad) return;  // the same pad reported twice
    pads_.push_back(pad);
    Input::SetPadCount(int(pads_.size()));
    const char* name = SDL_GameControllerName(pad);
    Log::Info("game controller connected: %s", name ? name : "unnamed");
}

void Window::OnPadRemoved(int instanceId) {
    SDL_GameController* pad = SDL_GameControllerFromInstanceID(instanceId);
    auto it = std::find(pads_.begin(), pads_.end(), static_cast<void*>(pad));
    // An unknown id gives a null pad, and a pad that was never listed is not ours to close.
    if (!pad || it == pads_.end()) return;
    SDL_GameControllerClose(pad);
    pads_.erase(it);
    // What the pad held goes up with it: no button or stick stays stuck.
    for (size_t b = 0; b < size_t(PadButton::Count); ++b)
        if (Input::GetPadButton(PadButton(b))) Input::SetPadButton(PadButton(b), false);
    // The stored stick is cleared along with the one in Input. Axis events carry one axis each, so
    // a leftover x would be sent again with the next y.
    if (padStick_ != Vec2(0)) Input::SetPadStick(padStick_ = Vec2(0));
    Input::SetPadCount(int(pads_.size()));
}

// Returns false once a quit event is seen, but still handles the rest of the queue. The window
// size is read once, before the loop, and scales the finger positions below; without a window it
// stays 0, which puts every finger at the origin.
bool Window::PumpEvents() {
    bool keep = true;
    int ww = 0, wh = 0;
    if (window_) {
        SDL_GetWindowSize(static_cast<SDL_Window*>(window_), &ww, &wh);
        Input::SetWindowSize(ww, wh);
    }
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
            case SDL_QUIT: keep = false; break;
            case SDL_WINDOWEVENT:
                switch (e.window.event) {
                    case SDL_WINDOWEVENT_FOCUS_LOST: focused_ = false; break;
                    case SDL_WINDOWEVENT_FOCUS_GAINED: focused_ = true; break;
                    case SDL_WINDOWEVENT_MINIMIZED: minimized_ = true; break;
                    case SDL_WINDOWEVENT_RESTORED:
                    case SDL_WINDOWEVENT_MAXIMIZED: minimized_ = false; break;
                    default: break;
                }
                break;
            case SDL_KEYDOWN:
            case SDL_KEYUP: {
                const SDL_Keycode sym = e.key.keysym.sym;
                const bool enter = sym == SDLK_RETURN || sym == SDLK_KP_ENTER;
                // The window's own keys: F11 and Alt+Enter switch fullscreen (on
                // the press; neither is the game's Enter).
                if (sym == SDLK_F11 || (enter && (e.key.keysym.mod & KMOD_ALT))) {
                    // Auto-repeat is ignored, or holding the key would flip the mode back and
                    // forth. The break below applies to the release as well, so Input hears
                    // neither.
                    if (e.type == SDL_KEYDOWN && !e.key.repeat) SetFullscreen(!fullscreen_);
                    break;
                }
                // Input gets one press per physical press, without the system's auto-repeat.
                if (e.key.repeat) break;
                Input::SetKey(MapKey(sym), e.type == SDL_KEYDOWN);
                break;
            }
            case SDL_CONTROLLERDEVICEADDED: OnPadAdded(e.cdevice.which); break;
            case SDL_CONTROLLERDEVICEREMOVED: OnPadRemoved(e.cdevice.which); break;
            case SDL_CONTROLLERBUTTONDOWN:
            case SDL_CONTROLLERBUTTONUP: {
                PadButton b;
                if (MapPadButton(e.cbutton.button, b)) Input::SetPadButton(b, e.type == SDL_CONTROLLERBUTTONDOWN);
                break;
            }
            case SDL_CONTROLLERAXISMOTION:
                // One axis changes per event, so padStick_ holds the other one. SDL's y grows
                // downwards and is negated to make up positive. Raw values run from -32768 to
                // 32767, so full up comes out slightly above 1; no dead zone is applied here.
                if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX) padStick_.x = float(e.caxis.value) / 32767.0f;
                else if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY) padStick_.y = -float(e.caxis.value) / 32767.0f;
                else break;
                Input::SetPadStick(padStick_);
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
                // SDL also reports touches as mouse events under this id. They are dropped because
                // the finger events below already deliver them, and one touch would otherwise act
                // as two pointers. The mouse is pointer 0.
                if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
                Input::PushPointer(e.type == SDL_MOUSEBUTTONDOWN ? PointerEvent::Type::Down : PointerEvent::Type::Up,
                                   0, Vec2(float(e.button.x), float(e.button.y)));
                break;
            case SDL_MOUSEMOTION:
                if (e.motion.which == SDL_TOUCH_MOUSEID) break;
                // The relative movement is passed on with or without a button held, but a pointer
                // move is sent only while the left button is down.
                Input::AddMouseDelta(Vec2(float(e.motion.xrel), float(e.motion.yrel)));
                if (e.motion.state & SDL_BUTTON_LMASK)
                    Input::PushPointer(PointerEvent::Type::Move, 0, Vec2(float(e.motion.x), float(e.motion.y)));
                break;
            case SDL_FINGERDOWN:
            case SDL_FINGERUP:
            case SDL_FINGERMOTION: {
                auto type = e.type == SDL_FINGERDOWN ? PointerEvent::Type::Down
                            : e.type == SDL_FINGERUP ? PointerEvent::Type::Up
                                                     : PointerEvent::Type::Move;
                // Finger ids become pointer ids from 1 up, clear of the mouse's 0: finger 0 is
                // pointer 1 and finger 1005 is pointer 6. SDL gives finger positions as fractions
                // of the window, so 0.5 in a 1280-wide window is 640, the same units as the mouse.
                Input::PushPointer(type, int(e.tfinger.fingerId % 1000) + 1,
                                   Vec2(e.tfinger.x * float(ww), e.tfinger.y * float(wh)));
                break;
            }
            default: break;
        }
    }
    // Going to the background and back is input like any other: it reaches
    // the game (and a recording) through Input.
    if (IsForeground() != reportedForeground_) {
        // Compared once, after the queue is empty, so changes that cancel out within one call are
        // not reported.
        reportedForeground_ = IsForeground();
        Input::SetFocus(reportedForeground_);
    }
    return keep;
}

// The viewport stays set for the drawing that follows. Colour and depth are cleared; the stencil
// buffer keeps its contents.
void Window::Clear(float r, float g, float b) {
    glViewport(0, 0, width(), height());
    glClearColor(r, g, b, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

// In drawable pixels, which can exceed the window's size: an 800-wide window on a display scaled
// by 2 gives 1600. Returns 0 without a window.
int Window::width() const {
    int w = 0, h = 0;
    if (window_) SDL_GL_GetDrawableSize(static_cast<SDL_Window*>(window_), &w, &h);
    return w;
}

int Window::height() const {
    int w = 0, h = 0;
    if (window_) SDL_GL_GetDrawableSize(static_cast<SDL_Window*>(window_), &w, &h);
    return h;
}

// Asks for the diagonal density of the display the window is on. Without a window, or when SDL has
// no positive answer, the result is 96.
float Window::DisplayDpi() const {
    float ddpi = 0;
    if (window_) {
        int index = SDL_GetWindowDisplayIndex(static_cast<SDL_Window*>(window_));
        if (index >= 0 && SDL_GetDisplayDPI(index, &ddpi, nullptr, nullptr) == 0 && ddpi > 0) return ddpi;
    }
    return 96.0f;
}

// Reads the framebuffer bound at the time, so the context must be current. Past the window check,
// rgba, w and h are overwritten even when the result is false.
bool Window::ReadPixels(std::vector<uint8_t>& rgba, int& w, int& h) const {
    if (!window_) return false;
    w = width();
    h = height();
    rgba.assign(size_t(w) * size_t(h) * 4, 0);
    // Rows are packed without padding, to match the w * 4 stride used in the flip. The setting
    // stays in force afterwards.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    if (glGetError() != GL_NO_ERROR) return false;
    // GL reads bottom row first; flip.
    std::vector<uint8_t> row(size_t(w) * 4);
    // Stops at half the height, as going on would swap the rows back. With h = 5, rows 0 and 4
    // then 1 and 3 trade places, and row 2 stays.
    for (int y = 0; y < h / 2; ++y) {
        uint8_t* a = rgba.data() + size_t(y) * w * 4;
        uint8_t* b = rgba.data() + size_t(h - 1 - y) * w * 4;
        std::copy(a, a + row.size(), row.begin());
        std::copy(b, b + row.size(), a);
        std::copy(row.begin(), row.end(), b);
    }
    return true;
}

// Expects four bytes per pixel with the top row first, the order ReadPixels leaves. A 2 by 2
// picture needs 16 bytes; a longer buffer is accepted and its tail ignored.
bool WritePng(const std::string& path, const std::vector<uint8_t>& rgba, int w, int h, std::string* error) {
    if (w <= 0 || h <= 0 || rgba.size() < size_t(w) * size_t(h) * 4) {
        if (error) *error = "no pixels to write";
        return false;
    }
    if (!stbi_write_png(path.c_str(), w, h, 4, rgba.data(), w * 4)) {
        if (error) *error = "cannot write " + path;
        return false;
    }
    return true;
}

double PlatformSeconds() {
    using namespace std::chrono;
    // Set by the first call, so time counts from there and that call returns nearly 0. The steady
    // clock does not jump when the system time is changed.
    static const auto start = steady_clock::now();
    return duration<double>(steady_clock::now() - start).count();
}

void PlatformSleep(double s) {
    // Zero, negative and NaN durations return at once; others sleep for at least the time given.
    if (s > 0) std::this_thread::sleep_for(std::chrono::duration<double>(s));
}

}  // namespace eng
