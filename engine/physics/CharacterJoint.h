#pragma once
// CharacterJoint: a ball-and-socket joint with a swing cone and a twist
// limit, for ragdolls. Put it on a body's object and name the body it hangs
// from; the two bodies do not collide with each other.
#include "engine/core/Component.h"
#include "engine/core/MathUtil.h"
#include "engine/core/Object.h"

namespace eng {

class Rigidbody;
struct JointRecord;

class CharacterJoint : public Component {
public:
    Ref<Rigidbody> connectedBody;  // none: hangs from a fixed point in the world
    Vec3 anchor{0};                // in this object's local space
    Vec3 axis{1, 0, 0};            // twist axis, local
    // The joint's frame: x = `axis`, z = axis cross up (axis cross forward
    // when the axis is near vertical), y = z cross x.
    float swingLimit1 = 45;        // degrees of swing about the frame's z
    float swingLimit2 = 45;        // degrees of swing about the frame's y
    float twistLimit = 30;         // degrees of twist either way
    bool enableCollision = false;  // let the joined bodies collide

    void OnEnable() override;
    void OnDisable() override;

private:
    JointRecord* record_ = nullptr;
    friend struct PhysicsImpl;
};

}  // namespace eng
