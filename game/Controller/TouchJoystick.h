#pragma once
// The on-screen dynamic joystick of the game: a short tap raises PointerUp
// (an attack), a fast flick leaves a large v_difference (a dodge), and every
// touch-down may start the level.
#include "engine/core/Event.h"
#include "engine/core/MathUtil.h"
#include "engine/ui/DynamicJoystick.h"

namespace Kovalt::Controller {

class TouchJoystick : public eng::DynamicJoystick {
public:
    float moveThreshold = 1;  // ring radii beyond which the ring follows the finger
    float time = 0;           // tap timer
    eng::Event<eng::Vec2> PointerUp;  // a tap was released

    eng::Vec2 v_difference() const { return v_difference_; }
    // Replaces Direction while set (the keyboard steers through this).
    void SetDirectionOverride(bool on, eng::Vec2 d = eng::Vec2(0));
    eng::Vec2 Direction() const { return overrideOn_ ? override_ : eng::DynamicJoystick::Direction(); }

    void Start() override;
    void OnPointerDown(const eng::PointerData& e) override;
    void OnPointerUp(const eng::PointerData& e) override;

protected:
    void HandleInput(float m, eng::Vec2 n, float r) override;

private:
    eng::Vec2 v_difference_{0};
    bool overrideOn_ = false;
    eng::Vec2 override_{0};
};

}  // namespace Kovalt::Controller
