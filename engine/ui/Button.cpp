/*
 * Keeps the hover and press flags that pointer calls set, and fires onClick through one
 * interactable check shared by real clicks and Press().
 */
#include "engine/ui/Button.h"

namespace eng {

void Button::Press() {
    PointerData e;
    OnPointerClick(e);
}

void Button::OnPointerEnter(const PointerData&) { hovered_ = true; }
void Button::OnPointerExit(const PointerData&) { hovered_ = false; }
void Button::OnPointerDown(const PointerData&) { pressed_ = true; }
void Button::OnPointerUp(const PointerData&) { pressed_ = false; }

void Button::OnPointerClick(const PointerData&) {
    if (IsInteractable()) onClick.Invoke();
}

}  // namespace eng
