#include "engine/ui/KeyTarget.h"

#include <algorithm>

#include "engine/platform/Application.h"
#include "engine/platform/Input.h"

namespace eng {

namespace {
// Enabled targets; a handful at most, so a scan is the cheapest lookup.
std::vector<Ref<KeyTarget>>& Targets() {
    static std::vector<Ref<KeyTarget>> t;
    return t;
}
uint64_t g_enableCount = 0;
}  // namespace

void KeyTarget::OnEnable() {
    enabledAt_ = ++g_enableCount;
    auto& t = Targets();
    if (t.capacity() == 0) t.reserve(16);
    t.push_back(Ref<KeyTarget>(this));
}

void KeyTarget::OnDisable() {
    auto& t = Targets();
    t.erase(std::remove_if(t.begin(), t.end(), [this](const Ref<KeyTarget>& r) { return !r || r.get() == this; }),
            t.end());
}

KeyTarget* KeyTarget::Focused() {
    KeyTarget* best = nullptr;
    for (const Ref<KeyTarget>& r : Targets()) {
        KeyTarget* k = r.get();
        if (!k || !k->isActiveAndEnabled()) continue;
        if (!best || k->layer > best->layer || (k->layer == best->layer && k->enabledAt_ > best->enabledAt_))
            best = k;
    }
    return best;
}

namespace {
bool PressShown(const Ref<Button>& b) {
    Button* button = b.get();
    if (!button || !button->isActiveAndEnabled()) return false;
    button->Press();
    return true;
}
}  // namespace

bool KeyTarget::Back() {
    if (onBack) {
        onBack();
        return true;
    }
    return PressShown(backButton);
}

bool KeyTarget::Submit() {
    if (onSubmit) {
        onSubmit();
        return true;
    }
    return PressShown(mainButton);
}

void KeyTarget::OnApplicationPause(bool paused) {
    if (paused && backOnPause && Focused() == this) Back();
}

void KeyRouter::BeginFrame(World&) { Route(); }

void KeyRouter::Route() {
    const bool back = Input::GetKeyDown(Key::Escape) || Input::GetPadButtonDown(PadButton::Start) ||
                      Input::GetPadButtonDown(PadButton::Back);
    const bool submit = Input::GetKeyDown(Key::Return) || Input::GetPadButtonDown(PadButton::South);
    if (!back && !submit) return;
    KeyTarget* focus = KeyTarget::Focused();
    if (back) {
        if (!focus) {
            if (Input::GetKeyDown(Key::Escape)) Application::RequestQuit();
            Input::ConsumeKeyDown(Key::Escape);
        } else if (focus->Back()) {
            Input::ConsumeKeyDown(Key::Escape);
            Input::ConsumePadButtonDown(PadButton::Start);
            Input::ConsumePadButtonDown(PadButton::Back);
        }
    }
    // The back action may have moved the focus (a popup opened or closed).
    if (submit && (focus = KeyTarget::Focused()) && (focus->Submit() || focus->modal)) {
        Input::ConsumeKeyDown(Key::Return);
        Input::ConsumePadButtonDown(PadButton::South);
    }
}

}  // namespace eng
