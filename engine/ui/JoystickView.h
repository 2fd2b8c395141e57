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
    // The atlas sprite of the handle ("disc": a filled circle; "ring": a
    // hollow one, which leaves what is under the finger in sight).
    const char* handleSprite = "disc";
    // When visible, a thin line of this colour on both edges of the handle,
    // so a light handle still reads on a light background.
    Color handleEdgeColor{0, 0, 0, 0};
    void Draw(const UIDrawContext& ctx) override;

private:
    const Sprite* ring_ = nullptr;
    const Sprite* handle_ = nullptr;
};

}  // namespace eng
