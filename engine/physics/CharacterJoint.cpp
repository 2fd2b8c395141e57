/*
 * Enters the joint into its world's physics on enable and withdraws it on disable; a set record_
 * prevents double entry.
 */
#include "engine/physics/CharacterJoint.h"

#include "engine/physics/PhysicsImpl.h"

namespace eng {

void CharacterJoint::OnEnable() {
    if (!record_) PhysicsWorld::Of(world())->impl().AddJoint(this);
}

void CharacterJoint::OnDisable() {
    if (!record_) return;
    if (auto* p = world().GetSystem<PhysicsWorld>()) p->impl().RemoveJoint(this);
}

}  // namespace eng
