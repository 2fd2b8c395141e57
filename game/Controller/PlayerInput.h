#pragma once
// The hero's touch input. TouchJoystick is the on-screen dynamic joystick of
// the game: a short tap raises PointerUp (an attack), a fast flick leaves a
// large v_difference (a dodge), and every touch-down may start the level.
// PlayerInput samples it once a frame for the hero's brain; the keyboard and
// game controllers drive the same requests for desktop play (arrows/WASD,
// the d-pad or the left stick steer; Space, J or the South button attack;
// Shift, K or the East button dodge).
#include "engine/core/Event.h"
#include "engine/core/MathUtil.h"
#include "engine/core/Object.h"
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

class PlayerInput : public eng::Component {
public:
    eng::Ref<TouchJoystick> dynamicJoystick;
    float MoveAxisDeadZone = 0.2f;
    bool keyboard = true;  // desktop keys and game controllers feed the same requests

    eng::Vec2 MoveInput() const { return moveInput_; }
    eng::Vec2 LastMoveInput() const { return lastMoveInput_; }
    eng::Vec2 CameraInput() const { return cameraInput_; }
    bool JumpInput() const { return jumpInput_; }
    bool HasMoveInput() const { return hasMoveInput_; }

    eng::Event<> RequestAttack;
    eng::Event<> RequestDodge;

    void UpdateInput();
    void PointerUpFunc(eng::Vec2 input);

    void OnEnable() override;
    void OnDisable() override;

private:
    void UpdateKeyboard();
    eng::Vec2 moveInput_{0}, lastMoveInput_{0}, cameraInput_{0};
    bool jumpInput_ = false, hasMoveInput_ = false;
    bool keySteering_ = false;
    eng::Event<eng::Vec2>::Handle pointerUpHandle_ = 0;
    eng::Ref<TouchJoystick> subscribed_;
};

}  // namespace Kovalt::Controller
