#pragma once
// Button: a push button of the UI tree. Its presses come from the graphics of
// its object and children (an Image with raycastTarget, usually). It gets
// pointer enter, exit, down, up and click; `onClick` runs on a click (press
// and release over the button) while it is interactable. A non-interactable
// button still takes its presses (they never fall through to what lies
// under it) and is drawn with its whole subtree at disabledAlpha.
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/ui/EventSystem.h"

namespace eng {

class Button : public Component, public PointerHandler {
public:
    bool interactable = true;
    float disabledAlpha = 0.5f;
    Event<> onClick;

    bool IsInteractable() const { return interactable && isActiveAndEnabled(); }
    bool hovered() const { return hovered_; }
    bool pressed() const { return pressed_; }

    // Runs the click as a tap would (keyboard shortcuts use this).
    void Press();

    void OnPointerEnter(const PointerData& e) override;
    void OnPointerExit(const PointerData& e) override;
    void OnPointerDown(const PointerData& e) override;
    void OnPointerUp(const PointerData& e) override;
    void OnPointerClick(const PointerData& e) override;

private:
    bool hovered_ = false, pressed_ = false;
};

}  // namespace eng
