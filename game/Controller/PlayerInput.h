#pragma once
// The hero's input. PlayerInput samples the on-screen joystick
// (TouchJoystick) once a frame for the hero's brain; the keyboard and game
// controllers drive the same requests for desktop play (arrows/WASD, the
// d-pad or the left stick steer; Space, J or the South button attack; Shift,
// K or the East button dodge).
#include "engine/core/Event.h"
#include "engine/core/MathUtil.h"
#include "engine/core/Object.h"
#include "game/Controller/TouchJoystick.h"

namespace Kovalt::Controller {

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
