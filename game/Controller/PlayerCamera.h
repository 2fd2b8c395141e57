#pragma once
// PlayerCamera: the scene's camera rig. Rig (follows the hero, smoothed) ->
// Pivot (height and turn) -> a SpringArm holding the Camera. On the main menu
// the rig circles the hero slowly with a short boom, on the hero selection
// menu it turns to face the hero, and once the fight starts and the hero
// stands on the ground it pulls back and up into the fight view.
//
// The rig reads the game through three accessors: the two menu flags of the
// GameplayManager and whether the registry's hero stands on the ground. The
// game hands the rig its hero through `heroSource`; tests override the
// accessors.
#include <functional>

#include "engine/core/Component.h"
#include "engine/core/MathUtil.h"
#include "engine/core/Object.h"

namespace eng {
class Camera;
class GameObject;
class SpringArm;
}

namespace Kovalt::Controller {

class Character;

class PlayerCamera : public eng::Component {
public:
    // Fight view: boom length and pivot height, reached at `startSpeed`.
    static constexpr float kFightBoomLength = 40;
    static constexpr float kFightPivotHeight = 5;
    // Main menu: boom length, the rig's height and the circling rate.
    static constexpr float kMenuBoomLength = 25;
    static constexpr float kMenuRigHeight = 0.49f;
    static constexpr float kMenuYawPerSecond = -8;
    // Hero selection: the pivot yaw that faces the hero, and the turn rate.
    static constexpr float kSkinMenuYaw = 180;
    static constexpr float kSkinMenuTurnRate = 5;
    // A body that drops this far below the floor it last stood on is no
    // longer followed: the view stays on the place of the fall.
    static constexpr float kFallStopDepth = 1.5f;
    // Once the level has ended the camera tilts down this far (degrees), so
    // the hero, or where it fell, shows above the end screen's panel.
    static constexpr float kEndTilt = 11;
    static constexpr float kEndTiltRate = 3;  // fraction per second
    // Shake: the camera's tilt and turn jitter by up to kShakeDegrees at a
    // weight of 1; the weight wears off at kShakeDecay per second.
    static constexpr float kShakeDegrees = 0.9f;
    static constexpr float kShakeDecay = 2.5f;

    eng::Vec3 offset{0};           // authored; nothing reads it
    float RotationSpeed = 0;       // turning rate of SetControlRotation; 0 turns at once
    float PositionSmoothDamp = 0;  // smoothing time of the follow, seconds
    float startSpeed = 15;         // rate of the pull-back into the fight view
    eng::Ref<eng::GameObject> Rig;
    eng::Ref<eng::GameObject> Pivot;  // child of Rig
    eng::Ref<eng::Camera> Camera;     // under the boom
    eng::Ref<eng::SpringArm> springArm;

    // The registry's hero (none while dead or not placed). The game scene sets
    // it; unset, the rig sees no hero and keeps the fight view as it is.
    std::function<Character*()> heroSource;

    // Each physics step, from the hero's brain, with the hero's position.
    void SetPosition(const eng::Vec3& position);
    // Turns Rig to the yaw v.y and Pivot to the pitch v.x (degrees).
    void SetControlRotation(const eng::Vec2& controlRotation);

    const eng::Vec3& cameraVelocity() const { return _cameraVelocity; }

    // A heavy blow shakes the view briefly, the more the heavier (weight up
    // to 1; several add up, capped at 1). Looks only: nothing of the game
    // reads the camera's jitter, and no game random numbers are drawn.
    void Shake(float weight);
    float shakeWeight() const { return shake_; }
    // The last one made (the game has one rig).
    static PlayerCamera* Instance() { return instance_.get(); }

    void Awake() override;
    void Update() override;

protected:
    // The GameplayManager's flags; false when there is no manager.
    virtual bool OnMainMenu() const;
    virtual bool OnSkinMenu() const;
    // True while the registry has a hero and it stands on the ground.
    virtual bool HeroGrounded() const;
    // The level is over (win, revive offer or loss): the end screens show.
    virtual bool LevelEnded() const;

private:
    // The camera's own tilt and turn on the boom: its authored tilt, the
    // end tilt and the shake.
    void UpdateCameraAngles();
    static inline eng::Ref<PlayerCamera> instance_;
    eng::Vec3 _cameraVelocity{0};
    float floorY_ = 0;
    bool hasFloor_ = false;
    float endTilt_ = 0;  // 0..1 of kEndTilt
    float shake_ = 0;
    float shakeTime_ = 0;
    float basePitch_ = 0;
    bool hasBasePitch_ = false;
    bool anglesChanged_ = false;
};

}  // namespace Kovalt::Controller
