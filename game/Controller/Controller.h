#pragma once
// Controller: the brain base of every character. It queues attack and dodge
// requests that the actions of the animation states consume, holds the
// opponent the character faces, and answers what combat asks of it.
#include <deque>

#include "engine/core/Component.h"
#include "engine/core/MathUtil.h"
#include "game/Core/Types.h"

namespace Kovalt::Controller {

class Character;

class Controller : public eng::Component {
public:
    VoiceType voice = VoiceType::male;
    SoundType weaponFx = SoundType::hand;
    int weaponId = 0;  // weapon animation set; enemies: 4 rockets, 5 knives

    // The body (set by Character when it is created).
    Kovalt::Controller::Character* GetCharacter() const { return character_; }
    void SetCharacter(Kovalt::Controller::Character* c) { character_ = c; }
    // The opponent this character faces and dashes to; null when none, destroyed or dead.
    Kovalt::Controller::Character* ClosestTarget() const;

    virtual void Init() {}
    virtual void OnCharacterUpdate() {}
    virtual void OnCharacterFixedUpdate() {}
    virtual bool HasAttack() const { return !attackBuffer.empty(); }
    // Oldest attack request; call only after HasAttack().
    virtual AttackStateEnum GetAttack();
    virtual void ClearAttack() { attackBuffer.clear(); }
    virtual void RequestAttack() { attackBuffer.push_back(AttackStateEnum::Attack); }
    virtual bool HasAction() const { return !actionBuffer.empty(); }
    // Oldest action request; call only after HasAction().
    virtual ActionStateEnum GetAction();
    virtual void ClearAction() { actionBuffer.clear(); }
    virtual void OnFreeControl() {}
    virtual bool CanDashAttack(float _min) { return false; }
    virtual void GrantTargetPosition(const eng::Vec3& pos, bool canAttack) {}
    virtual eng::Vec3 GetMoveDirection() const { return eng::Vec3(0); }
    virtual bool IsLargeRangeWeapon() const { return weaponId == 4 || weaponId == 5; }
    virtual void FireRocket() {}
    virtual bool IsBuffAttack() const { return false; }

    size_t AttackRequestCount() const { return attackBuffer.size(); }
    size_t ActionRequestCount() const { return actionBuffer.size(); }

protected:
    void SetClosestTarget(Kovalt::Controller::Character* c);

    std::deque<AttackStateEnum> attackBuffer;
    std::deque<ActionStateEnum> actionBuffer;

private:
    Kovalt::Controller::Character* character_ = nullptr;
    eng::Ref<eng::Component> closestTarget_;  // a Character
};

}  // namespace Kovalt::Controller
