// The capsule mover's component; its moves are worked out in Mover.cpp.
#include "engine/physics/CharacterController.h"

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/physics/PhysicsImpl.h"

namespace eng {

uint8_t CharacterController::Move(const Vec3& delta) {
    if (!isActiveAndEnabled() || !world_ || !body_) return 0;
    // A skipped move returns the flags of the last move that ran and leaves the grounded state as
    // it was.
    if (minMoveDistance > 0 && glm::length(delta) < minMoveDistance) return flags_;
    return world_->impl().Move(this, delta);
}

bool CharacterController::SimpleMove(const Vec3& speed) {
    float dt = Time::DeltaTime();
    if (grounded_)
        fallSpeed_ = 0;
    else
        fallSpeed_ += 9.81f * dt;
    // Fall speed is positive downward and replaces speed.y. From rest in the air with dt 0.02 it
    // becomes 0.196, a drop of about 0.004.
    Move(Vec3(speed.x, -fallSpeed_, speed.z) * dt);
    return grounded_;
}

void CharacterController::OnDisable() {
    Collider::OnDisable();
    grounded_ = false;
    velocity_ = Vec3(0);
}

}  // namespace eng
