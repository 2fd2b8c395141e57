/*
 * Prepares a swing record for reuse in two steps: ResetInfo ties it to an attack state and an
 * attacker and clears its flags and booked targets, then Register copies the state's hit rules and
 * arms it. The part list is only pointed to, so the attack state must outlive that use.
 */
#include "game/Core/AttackInfo.h"

#include <limits>

#include "game/Controller/Character.h"
#include "game/StateMachine/States.h"

namespace Kovalt {

using Kovalt::Controller::Character;

Character* AttackInfo::attacker() const { return static_cast<Character*>(attacker_.get()); }

void AttackInfo::ResetInfo(const Kovalt::StateMachine::AttackState* _atState, Character* _attacker) {
    isRegistered = false;
    isFinished = false;
    attack_ = _atState;
    attacker_ = eng::Ref<eng::Component>(_attacker);
    registeredTargers.clear();
}

void AttackInfo::Register(const Kovalt::StateMachine::AttackState* _atState) {
    isRegistered = true;
    // Infinity keeps the manager's expiry sweep away until a real end is written.
    liveUntil = std::numeric_limits<double>::infinity();  // the owning state sets the real end
    if (!_atState) return;
    lethalRange = _atState->lethalRange;
    maxHit = _atState->maxHit;
    mustCollide = _atState->mustCollide;
    Shock = _atState->shock;
    currentHit = 0;
    attackParts_ = &_atState->attackParts;
    reactionPosition = _atState->pos;
    reactionDirection = _atState->dir;
    canDodge = _atState->canDodge;
}

}  // namespace Kovalt
