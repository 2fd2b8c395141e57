/*
 * Ties a collider to the physics world while it is enabled and answers geometric queries about it.
 * OnEnable registers it and OnDisable unregisters it, with body_ telling whether it is registered.
 * The queries work from the live transform, so they need no physics step first.
 */
#include "engine/physics/Collider.h"

#include <algorithm>
#include <atomic>

#include "engine/core/GameObject.h"
#include "engine/physics/PhysicsImpl.h"

namespace eng {

namespace {
std::atomic<uint64_t> g_nextSerial{1};
}

Collider::Collider() : serial_(g_nextSerial++) {}

void Collider::OnEnable() {
    if (body_) return;
    world_ = PhysicsWorld::Of(world());
    world_->impl().Register(this);
}

void Collider::Refresh() { PhysicsImpl::Touch(body_); }

void Collider::OnDisable() {
    if (world_ && body_) world_->impl().Unregister(this);
}

Rigidbody* Collider::attachedRigidbody() const {
    // A built body already knows its rigidbody. Before that, the nearest live one is looked up
    // from this object towards the root.
    if (body_ && body_->built) return body_->isController ? nullptr : body_->attached;
    if (dynamic_cast<const CharacterController*>(this)) return nullptr;
    for (const Transform* t = &gameObject()->transform(); t; t = t->parent())
        if (auto* rb = t->gameObject()->GetComponent<Rigidbody>(); rb && rb->live()) return rb;
    return nullptr;
}

Vec3 Collider::WorldCenter() const {
    const Transform& t = gameObject()->transform();
    return t.position() + t.rotation() * (center * t.lossyScale());
}

Vec3 Collider::ClosestPoint(const Vec3& point) const {
    if (!isActiveAndEnabled()) return point;
    const Transform& t = gameObject()->transform();
    Vec3 k = glm::abs(t.lossyScale());
    bool upright = dynamic_cast<const CharacterController*>(this) != nullptr;
    // A controller's capsule ignores the object's rotation, though its centre offset still turns
    // with it.
    Quat rot = upright ? Quat(1, 0, 0, 0) : t.rotation();
    Vec3 c = t.position() + t.rotation() * (center * t.lossyScale());
    Vec3 local = glm::inverse(rot) * (point - c);
    Vec3 nearest = local;
    switch (shape()) {
        case Shape::Box: {
            Vec3 half = glm::abs(static_cast<const BoxCollider*>(this)->size * k) * 0.5f;
            nearest = glm::clamp(local, -half, half);
            break;
        }
        case Shape::Sphere: {
            // The largest scale axis sets the radius, so the shape stays round: radius 0.5 at
            // scale (1, 2, 3) gives 1.5.
            float r = static_cast<const SphereCollider*>(this)->radius * std::max(k.x, std::max(k.y, k.z));
            float len = glm::length(local);
            // Points inside stay as they are, which also avoids dividing by a zero length at the
            // centre.
            if (len > r) nearest = local * (r / len);
            break;
        }
        case Shape::Capsule: {
            float radius, height;
            int axis = 1;
            if (auto* cc = dynamic_cast<const CharacterController*>(this)) {
                radius = cc->radius;
                height = cc->height;
            } else {
                auto* cap = static_cast<const CapsuleCollider*>(this);
                radius = cap->radius;
                height = cap->height;
                axis = std::clamp(cap->direction, 0, 2);
            }
            float across = axis == 0 ? std::max(k.y, k.z) : axis == 1 ? std::max(k.x, k.z) : std::max(k.x, k.y);
            float r = radius * across;
            // Half the straight part between the caps; zero when the height is no more than the
            // diameter, which leaves a sphere. Radius 0.5 and height 2 at scale 1 give 0.5, so
            // local point (3, 0.5, 0) has its segment point at (0, 0.5, 0) and lands on (0.5, 0.5,
            // 0).
            float halfSeg = std::max(0.0f, height * k[axis] * 0.5f - r);
            Vec3 seg(0);
            seg[axis] = std::clamp(local[axis], -halfSeg, halfSeg);
            Vec3 d = local - seg;
            float len = glm::length(d);
            if (len > r) nearest = seg + d * (r / len);
            break;
        }
    }
    return c + rot * nearest;
}

}  // namespace eng
