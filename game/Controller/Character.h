#pragma once
// Character: the body of every fighter, hero and enemy alike. The brain
// (a Controller on the same object) says what it wants; the actions of the
// current animation state call the motor step here, which turns the movement
// input into speeds, moves the capsule, turns the body, tracks the ground and
// feeds the animation bridge. Also the body's side of death and revive.
#include "engine/core/Component.h"
#include "engine/core/MathUtil.h"
#include "game/Controller/Controller.h"

namespace eng {
class CharacterController;
}

namespace Kovalt::Controller {

class CharacterAnimator;
class CharacterStateData;
class DamageDetector;

struct MovementSettings {
    float Acceleration = 25;
    float Decceleration = 25;
    float MaxHorizontalSpeed = 8;
    float JumpSpeed = 10;
    float JumpAbortSpeed = 10;
};

struct GravitySettings {
    float Gravity = 20;
    float GroundedGravity = 5;
    float MaxFallSpeed = 40;
};

struct RotationSettings {
    float MinPitchAngle = -45;
    float MaxPitchAngle = 75;
    bool _useControlRotation = false;
    bool _orientRotationToMovement = true;
    float MinRotationSpeed = 600;
    float MaxRotationSpeed = 1200;

    bool UseControlRotation() const { return _useControlRotation; }
    void SetUseControlRotation(bool v) {
        _useControlRotation = v;
        _orientRotationToMovement = !v;
    }
    bool OrientRotationToMovement() const { return _orientRotationToMovement; }
    void SetOrientRotationToMovement(bool v) {
        _orientRotationToMovement = v;
        _useControlRotation = !v;
    }
};

class Character : public eng::Component {
public:
    bool IsDied = false;
    MovementSettings movementSettings;
    GravitySettings gravitySettings;
    RotationSettings rotationSettings;
    int Id = 0;  // hero id (heroes only)

    // The brain on the same object.
    Kovalt::Controller::Controller* GetController() const { return controller_; }
    eng::CharacterController* characterController() const { return characterController_; }
    CharacterAnimator* characterAnimator() const { return characterAnimator_; }
    DamageDetector* damageDetector() const { return damageDetector_; }
    CharacterStateData* characterStateData() const { return characterStateData_; }
    bool IsGrounded() const { return isGrounded_; }
    bool IsPlayer() const { return isPlayer_; }
    void SetController(Kovalt::Controller::Controller* c) { controller_ = c; }

    eng::Vec3 Velocity() const;
    eng::Vec3 HorizontalVelocity() const;
    eng::Vec3 VerticalVelocity() const;
    float Hor() const;
    float Ver() const;

    void SetMovementInput(const eng::Vec3& movementInput);
    void SetJumpInput(bool jumpInput);
    void OnFreeControl();
    // One motor step (the actions of the current state call it).
    void OnFixedUpdate(float boostSpeed, bool orientRotationToTarget);
    eng::Vec2 GetControlRotation() const { return _controlRotation; }
    void SetControlRotation(const eng::Vec2& controlRotation);
    void OnDeath(const eng::Vec3& velocity);
    void OnRevive();
    void SetIdAndUpdateData(int id);
    // A crate item was picked up: its aura rides on the body, then the buff or the stat.
    void PickUpItem(ItemType type);

    // Motor state, readable for the animation bridge, tools and tests.
    float horizontalSpeed() const { return _horizontalSpeed; }
    float verticalSpeed() const { return _verticalSpeed; }
    float targetHorizontalSpeed() const { return _targetHorizontalSpeed; }
    bool onlyForwardFlight() const { return onlyForward; }

    void Awake() override;
    void Start() override;
    void Update() override;
    void FixedUpdate() override;

private:
    void UpdateState(float boost, bool orientRotationToTarget);
    void UpdateHorizontalSpeed();
    void UpdateVerticalSpeed();
    eng::Vec3 GetMovementDirection() const;
    void OrientToTargetRotation(const eng::Vec3& horizontalMovement, float boost, bool orientRotationToTarget);

    Kovalt::Controller::Controller* controller_ = nullptr;
    eng::CharacterController* characterController_ = nullptr;
    CharacterAnimator* characterAnimator_ = nullptr;
    DamageDetector* damageDetector_ = nullptr;
    CharacterStateData* characterStateData_ = nullptr;

    float _targetHorizontalSpeed = 0;
    float _horizontalSpeed = 0;
    float _verticalSpeed = 0;
    eng::Vec2 _controlRotation{0};
    eng::Vec3 _movementInput{0};
    eng::Vec3 _lastMovementInput{0};
    bool _hasMovementInput = false;
    bool _jumpInput = false;
    bool isGrounded_ = false;
    bool isPlayer_ = false;
    bool onlyForward = false;
    float boostSpeed = 1;
};

}  // namespace Kovalt::Controller
