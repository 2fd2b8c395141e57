#pragma once
#include "engine/ui/Graphic.h"

namespace eng {

struct Sprite;

// Draws a DynamicJoystick on the same object: its ring and handle, only
// while the ring shows (under the finger).
class JoystickView : public Graphic {
public:
    JoystickView();
    Color ringColor{1, 1, 1, 0.35f};
    Color handleColor{1, 1, 1, 0.7f};
    float handleRadius = 60;
    void Draw(const UIDrawContext& ctx) override;

private:
    const Sprite* ring_ = nullptr;
    const Sprite* disc_ = nullptr;
};

}  // namespace eng
