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

    void Update() override;

protected:
    // The GameplayManager's flags; false when there is no manager.
    virtual bool OnMainMenu() const;
    virtual bool OnSkinMenu() const;
    // True while the registry has a hero and it stands on the ground.
    virtual bool HeroGrounded() const;

private:
    eng::Vec3 _cameraVelocity{0};
};

}  // namespace Kovalt::Controller
