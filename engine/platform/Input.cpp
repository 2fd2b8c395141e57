/*
 * Holds one shared set of input state that feeding calls write and the game reads. A feeding call
 * first offers itself to the hook, which can drop it before anything changes; what passes updates
 * the held state and, for keys and buttons, the edges of this frame. BeginFrame has to run before
 * the frame's events are fed, because run later it would wipe the presses, pointer events and
 * mouse motion just collected.
 */
#include "engine/platform/Input.h"

#include <cmath>

namespace eng {

void Input::BeginFrame() {
    pressed_.fill(false);
    released_.fill(false);
    padPressed_.fill(false);
    events_.clear();
    mouseDelta_ = Vec2(0);
}

void Input::SetKey(Key k, bool down) {
    size_t i = size_t(k);
    // Tested before the hook, so a key without a slot is never recorded either.
    if (i >= down_.size() || k == Key::Unknown) return;
    if (hook_) {
        InputFeed f{InputFeed::Kind::Key};
        f.key = k;
        f.down = down;
        if (!hook_->OnFeed(f)) return;
    }
    // Edges come from comparing with the held state, so a repeated down of a held key is no second
    // press. A tap within one frame sets both edges, though down_ ends false.
    if (down && !down_[i]) pressed_[i] = true;
    if (!down && down_[i]) released_[i] = true;
    down_[i] = down;
}

void Input::PushPointer(PointerEvent::Type type, int pointerId, Vec2 p) {
    if (hook_) {
        InputFeed f{InputFeed::Kind::Pointer};
        f.pointer = {type, pointerId, p};
        if (!hook_->OnFeed(f)) return;
    }
    // clear() in BeginFrame keeps the capacity, so this runs once and frames of up to 64 events
    // allocate nothing more.
    if (events_.capacity() == 0) events_.reserve(64);
    events_.push_back({type, pointerId, p});
}

void Input::AddMouseDelta(Vec2 d) {
    if (hook_) {
        InputFeed f{InputFeed::Kind::MouseDelta};
        f.value = d;
        if (!hook_->OnFeed(f)) return;
    }
    mouseDelta_ += d;
}

void Input::SetWindowSize(int w, int h) {
    const Vec2 size{float(w), float(h)};
    // A dropped change leaves windowSize_ as it was, so the next report of the same size is
    // offered to the hook again.
    if (hook_ && size != windowSize_) {  // the window reports its size every frame; changes only
        InputFeed f{InputFeed::Kind::WindowSize};
        f.value = size;
        if (!hook_->OnFeed(f)) return;
    }
    windowSize_ = size;
}

void Input::SetPadButton(PadButton b, bool down) {
    size_t i = size_t(b);
    if (i >= padDown_.size()) return;
    if (hook_) {
        InputFeed f{InputFeed::Kind::PadButton};
        f.button = b;
        f.down = down;
        if (!hook_->OnFeed(f)) return;
    }
    if (down && !padDown_[i]) padPressed_[i] = true;
    padDown_[i] = down;
}

void Input::SetPadStick(Vec2 v) {
    if (hook_) {
        InputFeed f{InputFeed::Kind::PadStick};
        f.value = v;
        if (!hook_->OnFeed(f)) return;
    }
    padStick_ = glm::clamp(v, Vec2(-1), Vec2(1));
}

void Input::SetPadCount(int count) {
    if (hook_) {
        InputFeed f{InputFeed::Kind::PadCount};
        f.count = count;
        if (!hook_->OnFeed(f)) return;
    }
    padCount_ = count < 0 ? 0 : count;
    // padPressed_ stays, so a press from earlier in this frame can still be read.
    if (padCount_ == 0) {  // nothing left to let go of the buttons
        padDown_.fill(false);
        padStick_ = Vec2(0);
    }
}

void Input::SetFocus(bool foreground) {
    // focus_ starts true, so a first report of being in the foreground does nothing and reaches no
    // hook.
    if (foreground == focus_) return;  // changes only
    if (hook_) {
        InputFeed f{InputFeed::Kind::Focus};
        f.down = foreground;
        if (!hook_->OnFeed(f)) return;
    }
    focus_ = foreground;
}

bool Input::GetPadButton(PadButton b) { return padDown_[size_t(b)]; }
bool Input::GetPadButtonDown(PadButton b) { return padPressed_[size_t(b)]; }
void Input::ConsumePadButtonDown(PadButton b) { padPressed_[size_t(b)] = false; }
void Input::ConsumeKeyDown(Key k) { pressed_[size_t(k)] = false; }

Vec2 Input::PadStick() {
    const float m = glm::length(padStick_);
    // Also keeps a stick at rest from dividing by zero below.
    if (m <= kPadDeadZone) return Vec2(0);
    // A tilt of 0.6 gives (0.6 - 0.2) / 0.8 = 0.5, in the same direction. The corner (1, 1) has
    // length 1.41 and is capped at 1, so it reads about (0.71, 0.71).
    const float scaled = std::min(1.0f, (m - kPadDeadZone) / (1 - kPadDeadZone));
    return padStick_ * (scaled / m);
}

bool Input::GetKey(Key k) { return down_[size_t(k)]; }
bool Input::GetKeyDown(Key k) { return pressed_[size_t(k)]; }
bool Input::GetKeyUp(Key k) { return released_[size_t(k)]; }

float Input::GetAxis(std::string_view name) {
    // Pointer motion in the same scale desktop engines use: a tenth of a pixel.
    if (name == "Mouse X") return mouseDelta_.x * 0.1f;
    // Window y grows downwards and this axis upwards: moving 30 pixels up is a delta of -30 and
    // reads as 3.
    if (name == "Mouse Y") return -mouseDelta_.y * 0.1f;
    // Keys and the d-pad give whole steps; the stick counts where they are idle.
    if (name == "Horizontal") {
        // Right and D together still count as one step. Opposite directions cancel to 0, and then
        // the stick decides.
        float keys = float((GetKey(Key::Right) || GetKey(Key::D) || GetPadButton(PadButton::DPadRight)) -
                           (GetKey(Key::Left) || GetKey(Key::A) || GetPadButton(PadButton::DPadLeft)));
        return keys != 0 ? keys : PadStick().x;
    }
    if (name == "Vertical") {
        float keys = float((GetKey(Key::Up) || GetKey(Key::W) || GetPadButton(PadButton::DPadUp)) -
                           (GetKey(Key::Down) || GetKey(Key::S) || GetPadButton(PadButton::DPadDown)));
        return keys != 0 ? keys : PadStick().y;
    }
    return 0;
}

bool Input::GetButton(std::string_view name) {
    if (name == "Jump") return GetKey(Key::Space);
    if (name == "Fire1") return GetKey(Key::J) || GetKey(Key::Space) || GetPadButton(PadButton::South);
    return false;
}

const std::vector<PointerEvent>& Input::PointerEvents() { return events_; }
Vec2 Input::WindowSize() { return windowSize_; }

// The window size and the hook survive a reset; BeginFrame at the end clears the edges and events.
void Input::Reset() {
    down_.fill(false);
    padDown_.fill(false);
    padStick_ = Vec2(0);
    padCount_ = 0;
    focus_ = true;
    BeginFrame();
}

}  // namespace eng
