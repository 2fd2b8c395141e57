/*
 * Forwards an animation state's enter, update and exit calls to its list of shared actions and
 * tracks which state the character entered last. OnStateEnter has to find a Character through the
 * animator first; until it does, all three calls pass nothing on. StateBase::OnEnter stores the
 * state's hash, and IsCurrent compares against it.
 */
#include "game/StateMachine/StateBase.h"

#include "engine/anim/Animator.h"
#include "engine/core/GameObject.h"
#include "game/Controller/Character.h"
#include "game/Controller/CharacterStateData.h"

namespace Kovalt::StateMachine {

using Kovalt::Controller::Character;
using Kovalt::Controller::CharacterStateData;

void StateBase::OnEnter(CharacterState& cs, eng::Animator&, const eng::AnimatorStateInfo& info) {
    if (Character* c = cs.GetCharacter())
        if (CharacterStateData* d = c->characterStateData()) d->currentHash = info.fullPathHash;
}

bool StateBase::IsCurrent(CharacterState& cs, const eng::AnimatorStateInfo& info) {
    Character* c = cs.GetCharacter();
    CharacterStateData* d = c ? c->characterStateData() : nullptr;
    // While state A fades into B, B's enter has already stored its hash, so this is false for A's
    // remaining updates.
    return d && d->currentHash == info.fullPathHash;
}

void CharacterState::OnStateEnter(eng::Animator& animator, const eng::AnimatorStateInfo& info) {
    if (!character_) character_ = animator.GetComponent<Character>();
    if (!character_) return;
    for (auto& a : ExecuteActions) a->OnEnter(*this, animator, info);
}

void CharacterState::OnStateUpdate(eng::Animator& animator, const eng::AnimatorStateInfo& info) {
    if (!character_) return;
    for (auto& a : ExecuteActions) a->OnUpdate(*this, animator, info);
}

void CharacterState::OnStateExit(eng::Animator& animator, const eng::AnimatorStateInfo& info) {
    if (!character_) return;
    for (auto& a : ExecuteActions) a->OnExit(*this, animator, info);
}

}  // namespace Kovalt::StateMachine
