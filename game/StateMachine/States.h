#pragma once
// The actions that run inside animation states: free and scripted movement,
// combo windows, attack checks, attacks, the dash attack, dodges and damage
// checks. Each is a shared asset (content/actions/); per-character data lives
// in CharacterStateData. Per-frame work runs only under the current-state
// guard (the state entered most recently for the character).
#include <vector>

#include "game/Core/Types.h"
#include "game/StateMachine/StateBase.h"

namespace Kovalt::StateMachine {

using Info = eng::AnimatorStateInfo;

// Free locomotion: the brain steers and the motor runs.
class FreeState : public StateBase {
public:
    void OnEnter(CharacterState& cs, eng::Animator& a, const Info& info) override;
    void OnUpdate(CharacterState& cs, eng::Animator& a, const Info& info) override;
};

// One movement window of a scripted move.
struct DirectionConfig {
    bool orientRotationToMovement = true;  // authored, not read
    float speed = 0.5f;
    float begin = 0;  // inclusive
    float end = 0;    // exclusive
    float forwardValue = 0;
    float rightValue = 0;
};

// Scripted movement along the body's own axes during windows of normalized time.
class MoveState : public StateBase {
public:
    bool orientRotationToTarget = false;
    std::vector<DirectionConfig> directions;
    void OnEnter(CharacterState& cs, eng::Animator& a, const Info& info) override;
    void OnUpdate(CharacterState& cs, eng::Animator& a, const Info& info) override;
};

// The combo window of an attack: one queued tap per window starts the next blow.
class CombatState : public StateBase {
public:
    float begin = 0;  // inclusive
    float end = 0;    // exclusive
    int totalCombo = 1;
    void OnEnter(CharacterState& cs, eng::Animator& a, const Info& info) override;
    void OnUpdate(CharacterState& cs, eng::Animator& a, const Info& info) override;
};

// A queued tap starts a random opening attack, or the dash attack at dash distance.
class CheckAttackState : public StateBase {
public:
    void OnEnter(CharacterState& cs, eng::Animator& a, const Info& info) override;
    void OnUpdate(CharacterState& cs, eng::Animator& a, const Info& info) override;
};

// One swing: owns a live attack record from entry to the end of its window.
class AttackState : public StateBase {
public:
    SlashType slash = SlashType::None;
    bool shock = false;
    bool canDodge = true;
    float startAttackTime = 0;  // inclusive
    float endAttackTime = 1;    // inclusive
    float lethalRange = 0;
    bool mustCollide = false;
    int maxHit = 0;
    ReactionPosition pos = ReactionPosition::High;
    ReactionDirection dir = ReactionDirection::Front;
    std::vector<AttackPartEnum> attackParts;

    void OnEnter(CharacterState& cs, eng::Animator& a, const Info& info) override;
    void OnUpdate(CharacterState& cs, eng::Animator& a, const Info& info) override;
    void OnExit(CharacterState& cs, eng::Animator& a, const Info& info) override;

private:
    void ClearRecord(CharacterState& cs) const;
};

// The dash-attack run: toward the target until within sqrAttack, then "Attack".
class DashAttackState : public StateBase {
public:
    float sqrAttack = 2;  // a distance, squared in the test
    void OnEnter(CharacterState& cs, eng::Animator& a, const Info& info) override;
    void OnUpdate(CharacterState& cs, eng::Animator& a, const Info& info) override;
    void OnExit(CharacterState& cs, eng::Animator& a, const Info& info) override;
    bool isDone() const { return done; }

private:
    bool done = false;  // kept in the shared asset itself
};

// A queued flick starts the dodge.
class CheckDodgeState : public StateBase {
public:
    void OnEnter(CharacterState& cs, eng::Animator& a, const Info& info) override;
    void OnUpdate(CharacterState& cs, eng::Animator& a, const Info& info) override;
};

// The dodge: moves along the stick at a boosted speed and cancels own attacks.
class DodgeState : public StateBase {
public:
    void OnEnter(CharacterState& cs, eng::Animator& a, const Info& info) override;
    void OnUpdate(CharacterState& cs, eng::Animator& a, const Info& info) override;
    void OnExit(CharacterState& cs, eng::Animator& a, const Info& info) override;
};

// The body can be hit while this runs.
class CheckDamageState : public StateBase {
public:
    bool ignorePlayer = false;
    void OnEnter(CharacterState& cs, eng::Animator& a, const Info& info) override;
    void OnUpdate(CharacterState& cs, eng::Animator& a, const Info& info) override;
};

}  // namespace Kovalt::StateMachine
