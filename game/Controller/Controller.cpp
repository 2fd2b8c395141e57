/*
 * Hands out queued attack and action requests oldest first, one per call, with None for an empty
 * queue. The opponent is kept as a plain component reference, so reading it back needs a cast.
 */
#include "game/Controller/Controller.h"

#include "game/Controller/Character.h"

namespace Kovalt::Controller {

// A fallen opponent is no target: the dash stops, the facing lets go.
Character* Controller::ClosestTarget() const {
    // The cast holds because SetClosestTarget, the setter, takes only characters.
    auto* c = static_cast<Character*>(closestTarget_.get());
    return c && !c->IsDied ? c : nullptr;
}

void Controller::SetClosestTarget(Character* c) { closestTarget_ = eng::Ref<eng::Component>(c); }

AttackStateEnum Controller::GetAttack() {
    if (attackBuffer.empty()) return AttackStateEnum::None;
    AttackStateEnum a = attackBuffer.front();
    attackBuffer.pop_front();
    return a;
}

ActionStateEnum Controller::GetAction() {
    if (actionBuffer.empty()) return ActionStateEnum::None;
    ActionStateEnum a = actionBuffer.front();
    actionBuffer.pop_front();
    return a;
}

}  // namespace Kovalt::Controller
