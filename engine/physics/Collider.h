#pragma once
// Colliders: the shapes the physics world knows. A collider follows its
// object's transform (or, on an object with a Rigidbody, drives it). Shape
// fields are plain public fields, read when the collider enters the world;
// after changing one of a collider already in it, call Refresh(). Moves,
// scale and layer changes of the object are picked up by themselves. The
// physics world looks at them at its next sync.
//
// Units are world units, y up, +z forward; `center` is in the object's local
// space and is scaled with it.
#include <cstdint>

#include "engine/core/Component.h"
#include "engine/core/MathUtil.h"

namespace eng {

class Rigidbody;
class PhysicsWorld;
struct ColliderBody;  // the world's record of a collider (physics internals)

class Collider : public Component {
public:
    enum class Shape { Box, Sphere, Capsule };

    Vec3 center{0};
    // A trigger reports overlaps (OnTriggerEnter / OnTriggerExit) and is
    // passed through by bodies and movers. May be switched at run time.
    bool isTrigger = false;

    virtual Shape shape() const = 0;
    // The shape's own sizes: box (size); sphere (radius, 0, 0); capsule
    // (radius, height, direction).
    virtual Vec3 Dimensions() const = 0;

    // The live Rigidbody on this object or its nearest ancestor, if any.
    Rigidbody* attachedRigidbody() const;
    // The point of this collider nearest to `point` (world space); the point
    // itself when it is inside. A disabled collider answers `point`.
    Vec3 ClosestPoint(const Vec3& point) const;
    // The collider's centre in world space.
    Vec3 WorldCenter() const;
    // Unique per run and increasing with creation: the tie-break of every
    // ordered result (queries, trigger callbacks).
    uint64_t serial() const { return serial_; }
    // True while the collider takes part in the physics world.
    bool InWorld() const { return body_ != nullptr; }
    // The shape fields (center, the sizes, isTrigger) changed: the physics
    // world reads them again at its next sync.
    void Refresh();

    void OnEnable() override;
    void OnDisable() override;

protected:
    Collider();

private:
    uint64_t serial_;
    ColliderBody* body_ = nullptr;
    PhysicsWorld* world_ = nullptr;
    friend class PhysicsWorld;
    friend struct PhysicsImpl;
    friend class CharacterController;
};

class BoxCollider : public Collider {
public:
    Vec3 size{1};  // full extents along the local axes
    Shape shape() const override { return Shape::Box; }
    Vec3 Dimensions() const override { return size; }
};

class SphereCollider : public Collider {
public:
    float radius = 0.5f;
    Shape shape() const override { return Shape::Sphere; }
    Vec3 Dimensions() const override { return {radius, 0, 0}; }
};

class CapsuleCollider : public Collider {
public:
    float radius = 0.5f;
    float height = 2.0f;  // end to end, caps included
    int direction = 1;    // the long axis: 0 = x, 1 = y, 2 = z
    Shape shape() const override { return Shape::Capsule; }
    Vec3 Dimensions() const override { return {radius, height, float(direction < 0 ? 0 : direction > 2 ? 2 : direction)}; }
};

}  // namespace eng
