#pragma once
// UIButton: the game's push button: the engine button plus the click sound
// on every press and small scale animations on hover and press (unscaled
// time, so they play while the game is paused).
#include "engine/core/MathUtil.h"
#include "engine/core/Object.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"

class UIButton : public eng::Button {
public:
    bool isScale = true;
    eng::Ref<eng::Image> hover;  // optional highlight shown while the pointer is over the button
    eng::Vec3 vec3Default{1, 1, 1};

    void Awake() override;
    void OnPointerEnter(const eng::PointerData& e) override;
    void OnPointerExit(const eng::PointerData& e) override;
    void OnPointerDown(const eng::PointerData& e) override;
    void OnPointerUp(const eng::PointerData& e) override;
    void OnPointerClick(const eng::PointerData& e) override;
    // Half alpha for a disabled look (the first image on the button or its
    // children keeps its colour), and the interactable state.
    void OnSetButtonColor(bool isInteractable);

private:
    bool Active() const { return isScale && interactable; }
};
