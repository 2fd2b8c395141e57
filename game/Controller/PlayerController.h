#pragma once
// PlayerController: the hero's brain. Samples the touch input each frame,
// queues attack and dodge requests from it, steers free locomotion with the
// joystick, chooses the hero's target when a dash attack is considered, and
// starts the jump-pad flight when the capsule touches a "JumpUp" surface.
#include "engine/core/Object.h"
#include "game/Controller/Controller.h"

namespace Kovalt::Controller {

class PlayerCamera;
class PlayerInput;

class PlayerController : public Controller {
public:
    float minDashRadiusSqr = 1;  // a distance, squared in the test
    float maxDashRadiusSqr = 3;  // a distance, squared in the test
    float ControlRotationSensitivity = 3;
    PlayerInput* _playerInput = nullptr;  // authored, else found in the scene
    eng::Ref<PlayerCamera> _playerCamera;  // the scene's follow camera, found at Init

    void Init() override;
    void OnCharacterUpdate() override;
    void OnCharacterFixedUpdate() override;
    void OnFreeControl() override;
    bool CanDashAttack(float _min) override;
    eng::Vec3 GetMoveDirection() const override;

    void OnEnable() override;
    void OnDisable() override;
    void OnControllerColliderHit(const eng::ControllerHit& hit) override;

private:
    void RequestDodge() { actionBuffer.push_back(ActionStateEnum::Dodge); }
    void FindInput();
    void FindCamera();
    uint32_t attackHandle_ = 0, dodgeHandle_ = 0;
    eng::Ref<eng::Component> subscribed_;  // the PlayerInput subscribed to
};

}  // namespace Kovalt::Controller
