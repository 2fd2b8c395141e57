/*
 * Applies velocity, force and pose calls to the Bullet body held by the object's collider record,
 * and falls back on stored fields or the transform while there is none. Enabling only marks the
 * object for attachment, so these calls can arrive before a body exists. Pose moves and kinematic
 * changes are noted in fields and passed on through PhysicsImpl::Touch, whereas velocities, forces
 * and sleep act on the Bullet body at once.
 */
#include "engine/physics/Rigidbody.h"

#include "engine/core/GameObject.h"
#include "engine/physics/PhysicsImpl.h"

namespace eng {

namespace {
btRigidBody* Body(ColliderBody* r) { return r ? r->body() : nullptr; }
}  // namespace

void Rigidbody::OnEnable() {
    live_ = true;
    PhysicsWorld::Of(world())->impl().MarkAttach(gameObject());
}

void Rigidbody::OnDisable() {
    live_ = false;
    // Asks with GetSystem rather than Of, so that disabling does not add a PhysicsWorld to a world
    // that has none.
    if (auto* p = world().GetSystem<PhysicsWorld>()) p->impl().OnRigidbodyGone(this);
}

void Rigidbody::Refresh() {
    if (body_) {
        body_->needsRebuild = true;
        PhysicsImpl::Touch(body_);
    }
}

void Rigidbody::SetKinematic(bool k) {
    kinematic_ = k;
    PhysicsImpl::Touch(body_);
}

Vec3 Rigidbody::velocity() const {
    btRigidBody* b = Body(body_);
    // A non-null b implies a non-null body_, so the record's own kinematic flag can be read here;
    // a kinematic body reports zero.
    return b ? (body_->kinematic ? Vec3(0) : FromBt(b->getLinearVelocity())) : velocity_;
}

void Rigidbody::SetVelocity(const Vec3& v) {
    velocity_ = v;
    if (btRigidBody* b = Body(body_); b && !body_->kinematic) {
        b->setLinearVelocity(ToBt(v));
        // Setting a zero velocity does not wake a sleeping body.
        if (glm::dot(v, v) > 0) b->activate(true);
    }
}

Vec3 Rigidbody::angularVelocity() const {
    btRigidBody* b = Body(body_);
    return b ? (body_->kinematic ? Vec3(0) : FromBt(b->getAngularVelocity())) : angularVelocity_;
}

void Rigidbody::SetAngularVelocity(const Vec3& w) {
    angularVelocity_ = w;
    if (btRigidBody* b = Body(body_); b && !body_->kinematic) {
        b->setAngularVelocity(ToBt(w));
        if (glm::dot(w, w) > 0) b->activate(true);
    }
}

Vec3 Rigidbody::position() const {
    // A pending move reads back at once, before a step has carried it out.
    if (hasMovePos_) return movePos_;
    btRigidBody* b = Body(body_);
    if (!b) return transform().position();
    const btTransform& w = b->getWorldTransform();
    // The Bullet origin lies offPos away from the object, in body space. With no rotation, origin
    // (0,6,0) and offPos (0,1,0) give position (0,5,0).
    return FromBt(w.getOrigin()) - FromBt(w.getRotation()) * body_->offPos;
}

Quat Rigidbody::rotation() const {
    if (hasMoveRot_) return moveRot_;
    btRigidBody* b = Body(body_);
    return b ? FromBt(b->getWorldTransform().getRotation()) : transform().rotation();
}

void Rigidbody::MovePosition(const Vec3& p) {
    if (!body_) {
        transform().SetPosition(p);
        return;
    }
    movePos_ = p;
    hasMovePos_ = true;
    PhysicsImpl::Touch(body_);
}

void Rigidbody::MoveRotation(const Quat& q) {
    if (!body_) {
        transform().SetRotation(q);
        return;
    }
    moveRot_ = glm::normalize(q);
    hasMoveRot_ = true;
    PhysicsImpl::Touch(body_);
}

void Rigidbody::AddForce(const Vec3& f, ForceMode mode) {
    btRigidBody* b = Body(body_);
    if (!b || body_->kinematic) {
        // Before the body exists, the two instant modes add to the stored velocity (an impulse of
        // 6 on mass 2 adds 3), while Force and Acceleration are dropped.
        if (!b && (mode == ForceMode::VelocityChange || mode == ForceMode::Impulse))
            velocity_ += mode == ForceMode::Impulse ? f / std::max(1e-4f, mass) : f;
        return;
    }
    // Takes the mass the body was built with, since the mass field may have changed without a
    // Refresh. An inverse mass of 0.5 gives m = 2, so an acceleration of 3 becomes a force of 6.
    float m = 1.0f / std::max(1e-8f, float(b->getInvMass()));
    switch (mode) {
        case ForceMode::Force: b->applyCentralForce(ToBt(f)); break;
        case ForceMode::Acceleration: b->applyCentralForce(ToBt(f * m)); break;
        case ForceMode::Impulse: b->applyCentralImpulse(ToBt(f)); break;
        case ForceMode::VelocityChange: b->setLinearVelocity(b->getLinearVelocity() + ToBt(f)); break;
    }
    b->activate(true);
}

void Rigidbody::AddTorque(const Vec3& t, ForceMode mode) {
    btRigidBody* b = Body(body_);
    if (!b || body_->kinematic) return;
    switch (mode) {
        case ForceMode::Force: b->applyTorque(ToBt(t)); break;
        case ForceMode::Acceleration:
            // Torque is inertia times angular acceleration, so the world inverse tensor is
            // inverted back first.
            b->applyTorque(b->getInvInertiaTensorWorld().inverse() * ToBt(t));
            break;
        case ForceMode::Impulse: b->applyTorqueImpulse(ToBt(t)); break;
        case ForceMode::VelocityChange: b->setAngularVelocity(b->getAngularVelocity() + ToBt(t)); break;
    }
    b->activate(true);
}

void Rigidbody::Sleep() {
    if (btRigidBody* b = Body(body_); b && !body_->kinematic) {
        b->setLinearVelocity(btVector3(0, 0, 0));
        b->setAngularVelocity(btVector3(0, 0, 0));
        // Bullet ignores this call on a body in the DISABLE_DEACTIVATION state.
        b->setActivationState(ISLAND_SLEEPING);
    }
}

void Rigidbody::WakeUp() {
    if (btRigidBody* b = Body(body_)) b->activate(true);
}

bool Rigidbody::IsSleeping() const {
    btRigidBody* b = Body(body_);
    return b && !body_->kinematic && b->getActivationState() == ISLAND_SLEEPING;
}

}  // namespace eng
