#pragma once
// StateBase: an action that runs inside an animation state. Actions are
// shared authored assets (content/actions/), so they hold configuration only;
// per-character data lives in CharacterStateData.
//
// CharacterState is the per-state, per-character behaviour the animator
// calls; it runs its actions in list order on enter, every frame while the
// state plays (also while fading away from it) and on exit.
#include <memory>
#include <string>
#include <vector>

#include "engine/anim/AnimatorController.h"

namespace Kovalt::Controller {
class Character;
}

namespace Kovalt::StateMachine {

class CharacterState;

class StateBase {
public:
    virtual ~StateBase() = default;
    // Base: writes the state's full-path hash into CharacterStateData.currentHash.
    virtual void OnEnter(CharacterState& characterState, eng::Animator& animator, const eng::AnimatorStateInfo& info);
    virtual void OnUpdate(CharacterState& characterState, eng::Animator& animator, const eng::AnimatorStateInfo& info) {}
    virtual void OnExit(CharacterState& characterState, eng::Animator& animator, const eng::AnimatorStateInfo& info) {}

    std::string id;  // the asset's id in content/actions/

protected:
    // The current-state guard: true while `info` is the state whose actions
    // were entered most recently for this character.
    static bool IsCurrent(CharacterState& characterState, const eng::AnimatorStateInfo& info);
};

class CharacterState : public eng::StateMachineBehaviour {
public:
    std::vector<std::shared_ptr<StateBase>> ExecuteActions;

    Kovalt::Controller::Character* GetCharacter() const { return character_; }

    void OnStateEnter(eng::Animator& animator, const eng::AnimatorStateInfo& info) override;
    void OnStateUpdate(eng::Animator& animator, const eng::AnimatorStateInfo& info) override;
    void OnStateExit(eng::Animator& animator, const eng::AnimatorStateInfo& info) override;

private:
    Kovalt::Controller::Character* character_ = nullptr;
};

}  // namespace Kovalt::StateMachine
