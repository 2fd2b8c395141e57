#include "engine/platform/Input.h"

namespace eng {

void Input::BeginFrame() {
    pressed_.fill(false);
    released_.fill(false);
    events_.clear();
    mouseDelta_ = Vec2(0);
}

void Input::SetKey(Key k, bool down) {
    size_t i = size_t(k);
    if (i >= down_.size() || k == Key::Unknown) return;
    if (hook_) {
        InputFeed f{InputFeed::Kind::Key};
        f.key = k;
        f.down = down;
        if (!hook_->OnFeed(f)) return;
    }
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
    if (hook_ && size != windowSize_) {  // the window reports its size every frame; changes only
        InputFeed f{InputFeed::Kind::WindowSize};
        f.value = size;
        if (!hook_->OnFeed(f)) return;
    }
    windowSize_ = size;
}

bool Input::GetKey(Key k) { return down_[size_t(k)]; }
bool Input::GetKeyDown(Key k) { return pressed_[size_t(k)]; }
bool Input::GetKeyUp(Key k) { return released_[size_t(k)]; }

float Input::GetAxis(std::string_view name) {
    // Pointer motion in the same scale desktop engines use: a tenth of a pixel.
    if (name == "Mouse X") return mouseDelta_.x * 0.1f;
    if (name == "Mouse Y") return -mouseDelta_.y * 0.1f;
    if (name == "Horizontal")
        return float((GetKey(Key::Right) || GetKey(Key::D)) - (GetKey(Key::Left) || GetKey(Key::A)));
    if (name == "Vertical") return float((GetKey(Key::Up) || GetKey(Key::W)) - (GetKey(Key::Down) || GetKey(Key::S)));
    return 0;
}

bool Input::GetButton(std::string_view name) {
    if (name == "Jump") return GetKey(Key::Space);
    if (name == "Fire1") return GetKey(Key::J) || GetKey(Key::Space);
    if (name == "Dodge") return GetKey(Key::K) || GetKey(Key::LeftShift) || GetKey(Key::RightShift);
    return false;
}

const std::vector<PointerEvent>& Input::PointerEvents() { return events_; }
Vec2 Input::WindowSize() { return windowSize_; }

void Input::Reset() {
    down_.fill(false);
    BeginFrame();
}

}  // namespace eng
