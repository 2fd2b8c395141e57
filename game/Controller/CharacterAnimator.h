#pragma once
// CharacterAnimator: the bridge from the motor to the animation state
// machine: writes the locomotion parameters after every motor step, plays hit
// reactions and the dodge, switches the animation off at death and on at
// revive, and receives the clips' events.
#include "engine/core/Component.h"
#include "engine/core/MathUtil.h"
#include "game/Core/Types.h"

namespace eng {
class Animator;
}

namespace Kovalt::Controller {

class Character;

class CharacterAnimator : public eng::Component {
public:
    bool applyReaction = true;
    float normalizedTime = 0.05f;  // seconds of the reaction and dodge cross-fades

    eng::Animator* animator() const { return _animator; }

    void UpdateState();
    void PlayReaction(ReactionPosition rPos, ReactionDirection rDir);
    void OnDodge();
    void OnDeath();
    void OnRevive();
    eng::Vec3 GetFootPosition() const;
    eng::Vec3 GetLeftFootPosition() const;
    eng::Vec3 GetRightFootPosition() const;

    // Clip event receivers.
    void FootL() {}
    void FootR() {}
    void Hit() {}
    void BeginWeaponTrail_Event();
    void EndWeaponTrail_Event();
    void BeginShadowTrail_Event();
    void EndShadowTrail_Event();
    void Shoot();
    void Landing_Event();
    void Land() { Landing_Event(); }
    bool OnAnimationEvent(std::string_view name, float f, int i, std::string_view s) override;

    void Awake() override;
    void OnEnable() override;

    // The reaction index of the table for a blow (random between the two back reactions).
    static int ReactionIndex(ReactionPosition rPos, ReactionDirection rDir);

private:
    bool DrivesTrail() const;
    void StopHeroTrail();
    void WriteWeapon();
    eng::Animator* _animator = nullptr;
    Character* _character = nullptr;
    bool first = true;
};

}  // namespace Kovalt::Controller
