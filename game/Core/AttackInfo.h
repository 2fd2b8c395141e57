#pragma once
// AttackInfo: one live swing. Taken from the pool when an attack state is
// entered, armed (Register) when the swing's window opens, finished and
// turned off when it closes. Defenders test armed records against the limbs
// that touch their body.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/World.h"
#include "game/Core/Types.h"

namespace Kovalt::Controller {
class Character;
class DamageDetector;
}
namespace Kovalt::StateMachine {
class AttackState;
}

namespace Kovalt {

class AttackInfo : public eng::Component {
public:
    // Room for the defenders one swing can reach in a crowd, so a hit
    // mid-fight books its target without allocating.
    AttackInfo() { registeredTargers.reserve(8); }
    Kovalt::Controller::Character* attacker() const;
    const Kovalt::StateMachine::AttackState* attack() const { return attack_; }
    float lethalRange = 0;
    int maxHit = 0;
    int currentHit = 0;
    bool isRegistered = false;
    bool isFinished = false;
    bool mustCollide = false;
    bool Shock = false;
    bool canDodge = false;
    ReactionPosition reactionPosition = ReactionPosition::High;
    ReactionDirection reactionDirection = ReactionDirection::Front;
    std::vector<Kovalt::Controller::DamageDetector*> registeredTargers;
    // Game time after which the swing's window is over. A swing cut short by a
    // combo or a reaction keeps its record live until then (its own state no
    // longer updates it); the attack manager then finishes it.
    double liveUntil = 0;
    // The owning action's own list once armed (shared, not copied).
    const std::vector<AttackPartEnum>* attackParts() const { return attackParts_ ? attackParts_ : &noParts_; }

    void ResetInfo(const Kovalt::StateMachine::AttackState* _atState, Kovalt::Controller::Character* _attacker);
    void Register(const Kovalt::StateMachine::AttackState* _atState);

private:
    eng::Ref<eng::Component> attacker_;  // a Character
    const Kovalt::StateMachine::AttackState* attack_ = nullptr;
    const std::vector<AttackPartEnum>* attackParts_ = nullptr;
    std::vector<AttackPartEnum> noParts_;
};

}  // namespace Kovalt
