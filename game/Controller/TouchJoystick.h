#pragma once
// The on-screen dynamic joystick of the game: a short tap raises PointerUp
// (an attack), a fast flick leaves a large v_difference (a dodge), and every
// touch-down may start the level.
//
// The start of a touch is judged by the time since touch-down, not by how
// many drag events arrived, so touch feels the same at 10 fps as at 60: for
// the first kTapWindow seconds drags are held back; a release in that time,
// or of a finger that never moved, is a tap. When the window closes, a
// finger that moved in it takes effect where it rests, whether or not it
// moves again, and from then on every drag steers. The window closes at the
// first frame that starts kTapWindow or more after the touch-down; events of
// that frame still count as inside it.
#include "engine/core/Event.h"
#include "engine/core/MathUtil.h"
#include "engine/ui/DynamicJoystick.h"

namespace Kovalt::Controller {

class TouchJoystick : public eng::DynamicJoystick {
public:
    float moveThreshold = 1;  // ring radii beyond which the ring follows the finger
    float time = 0;           // tap timer: what is left of the tap window
    static constexpr float kTapWindow = 0.05f;  // seconds
    eng::Event<eng::Vec2> PointerUp;  // a tap was released

    eng::Vec2 v_difference() const { return v_difference_; }
    // Replaces Direction while set (the keyboard steers through this).
    void SetDirectionOverride(bool on, eng::Vec2 d = eng::Vec2(0));
    eng::Vec2 Direction() const { return overrideOn_ ? override_ : eng::DynamicJoystick::Direction(); }

    void Start() override;
    void OnPointerDown(const eng::PointerData& e) override;
    void OnPointerUp(const eng::PointerData& e) override;
    void OnPointerHeld(const eng::PointerData& e) override;
    void OnPointerCancel(const eng::PointerData& e) override;

protected:
    void HandleInput(float m, eng::Vec2 n, float r) override;

private:
    eng::Vec2 v_difference_{0};
    double downAt_ = 0;         // unscaled clock at touch-down
    bool windowOpen_ = false;   // the tap window of the current touch
    bool inDown_ = false;       // the touch-down's own first drag is running
    bool movedInWindow_ = false;
    bool dragged_ = false;      // a drag of this touch took effect
    bool overrideOn_ = false;
    eng::Vec2 override_{0};
};

}  // namespace Kovalt::Controller
