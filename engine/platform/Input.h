#pragma once
// Input: the frame's keyboard, mouse/touch and axis state. The window feeds
// it from SDL events; headless runs and the autoplay bot feed it by hand
// through the same calls, so every input takes the same path into the game.
//
// Pointers are in window pixels with the origin at the top left; the UI
// converts them to canvas units.
#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/core/MathUtil.h"

namespace eng {

enum class Key : uint8_t {
    Unknown, Left, Right, Up, Down, W, A, S, D, J, K, Space, LeftShift, RightShift, Escape, Return, P, F3,
    Count
};

// The buttons of a game controller, by position (SDL's layout: South is A on
// an Xbox pad, Cross on a PlayStation one).
enum class PadButton : uint8_t {
    South, East, West, North, Start, Back, DPadUp, DPadDown, DPadLeft, DPadRight,
    Count
};

struct PointerEvent {
    enum class Type : uint8_t { Down, Move, Up };
    Type type;
    int pointerId;  // 0 for the mouse, 1.. for fingers
    Vec2 position;  // window pixels, origin top left
};

// One feeding call into Input, as a hook sees it.
struct InputFeed {
    enum class Kind : uint8_t { Key, Pointer, MouseDelta, WindowSize, PadButton, PadStick, PadCount, Focus };
    Kind kind;
    Key key = Key::Unknown;  // Key
    bool down = false;       // Key, PadButton; Focus: the application is in the foreground
    PointerEvent pointer{PointerEvent::Type::Down, 0, Vec2(0)};  // Pointer
    Vec2 value{0};           // MouseDelta: pixels; WindowSize: width, height; PadStick: the stick
    PadButton button = PadButton::South;  // PadButton
    int count = 0;                        // PadCount
};

// Sees every feeding call before it lands: a recorder writes it down, a
// replay holds live calls back while it feeds its own (InputTape.h).
class InputFeedHook {
public:
    virtual ~InputFeedHook() = default;
    // False drops the call.
    virtual bool OnFeed(const InputFeed& feed) = 0;
};

class Input {
public:
    // ---- feeding (window events, bot) ----------------------------------------
    static void BeginFrame();  // clears the per-frame edges and the event list
    static void SetKey(Key k, bool down);
    static void PushPointer(PointerEvent::Type type, int pointerId, Vec2 windowPosition);
    static void AddMouseDelta(Vec2 pixels);
    static void SetWindowSize(int width, int height);
    // Game controllers: buttons, the left stick (-1..1 each axis, +y up) and
    // how many are plugged in. Unplugging the last one releases everything.
    static void SetPadButton(PadButton b, bool down);
    static void SetPadStick(Vec2 stick);
    static void SetPadCount(int count);
    // Whether the application is in the foreground (focused and not
    // minimised). The window reports changes; the game pauses while it is
    // not, so a replay sees the pause where the run had it.
    static void SetFocus(bool foreground);
    // At most one hook; null removes it.
    static void SetFeedHook(InputFeedHook* hook) { hook_ = hook; }

    // ---- reading -------------------------------------------------------------
    static bool GetKey(Key k);
    static bool GetKeyDown(Key k);  // went down this frame
    static bool GetKeyUp(Key k);
    // Takes back this frame's press, so that later readers do not see it (a
    // screen that answered Enter keeps the game from also acting on it).
    static void ConsumeKeyDown(Key k);
    static bool GetPadButton(PadButton b);
    static bool GetPadButtonDown(PadButton b);
    static void ConsumePadButtonDown(PadButton b);
    // The left stick with its dead zone taken out: zero inside kPadDeadZone,
    // then rising from 0 to 1 at full tilt.
    static Vec2 PadStick();
    static int PadCount() { return padCount_; }
    static bool HasFocus() { return focus_; }
    static constexpr float kPadDeadZone = 0.2f;
    // Named axes: "Mouse X", "Mouse Y" (pointer motion this frame, scaled),
    // "Horizontal", "Vertical" (arrows/WASD, the d-pad and the left stick, -1..1).
    static float GetAxis(std::string_view name);
    // Named buttons: "Jump" (Space), "Fire1" (J, Space or the South button).
    static bool GetButton(std::string_view name);
    static const std::vector<PointerEvent>& PointerEvents();
    static Vec2 WindowSize();
    static void Reset();

private:
    static inline std::array<bool, size_t(Key::Count)> down_{};
    static inline std::array<bool, size_t(Key::Count)> pressed_{};
    static inline std::array<bool, size_t(Key::Count)> released_{};
    static inline std::vector<PointerEvent> events_;
    static inline Vec2 mouseDelta_{0};
    static inline Vec2 windowSize_{1080, 1920};
    static inline std::array<bool, size_t(PadButton::Count)> padDown_{};
    static inline std::array<bool, size_t(PadButton::Count)> padPressed_{};
    static inline Vec2 padStick_{0};
    static inline int padCount_ = 0;
    static inline bool focus_ = true;
    static inline InputFeedHook* hook_ = nullptr;
};

}  // namespace eng
