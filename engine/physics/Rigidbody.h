#pragma once
// Rigidbody: puts the collider on the same object under simulation (gravity,
// velocity, contacts, joints). A dynamic body writes its pose back to the
// transform after each physics step; moving the transform from outside
// teleports the body (its velocity is kept). A kinematic body follows its
// transform or MovePosition / MoveRotation and pushes dynamic bodies.
//
// The body is simulated with the first enabled collider on its own object;
// colliders on children without a body of their own ride along with the
// transform and report this body as their attachedRigidbody.
#include "engine/core/Component.h"
#include "engine/core/MathUtil.h"

namespace eng {

struct ColliderBody;
class PhysicsWorld;

enum class ForceMode {
    Force,           // mass * distance / time^2, applied over the step
    Acceleration,    // distance / time^2, applied over the step, mass ignored
    Impulse,         // mass * distance / time, applied at once
    VelocityChange,  // distance / time, applied at once, mass ignored
};

enum class RigidbodyInterpolation { None, Interpolate };

class Rigidbody : public Component {
public:
    // Read when the body is (re)built; change them before the first step or
    // call Refresh() afterwards.
    float mass = 1;
    float drag = 0;           // linear damping per second (0 = none)
    float angularDrag = 0.05f;
    bool useGravity = true;
    RigidbodyInterpolation interpolation = RigidbodyInterpolation::None;

    bool isKinematic() const { return kinematic_; }
    void SetKinematic(bool k);

    Vec3 velocity() const;
    void SetVelocity(const Vec3& v);
    Vec3 angularVelocity() const;  // radians per second
    void SetAngularVelocity(const Vec3& w);

    // The simulated pose (the transform may show an interpolated one).
    Vec3 position() const;
    Quat rotation() const;
    // Moves the body to the pose in the next physics step (through it, for a
    // kinematic body, pushing what is in the way).
    void MovePosition(const Vec3& p);
    void MoveRotation(const Quat& q);

    void AddForce(const Vec3& f, ForceMode mode = ForceMode::Force);
    void AddTorque(const Vec3& t, ForceMode mode = ForceMode::Force);

    void Sleep();
    void WakeUp();
    bool IsSleeping() const;

    // Rebuilds the body from the fields above (mass, drag, gravity).
    void Refresh();

    // True while enabled on an active object (the body takes part).
    bool live() const { return live_; }

    void OnEnable() override;
    void OnDisable() override;

private:
    bool kinematic_ = false;
    bool live_ = false;
    // Kept until the body exists.
    Vec3 velocity_{0}, angularVelocity_{0};
    bool hasMovePos_ = false, hasMoveRot_ = false;
    Vec3 movePos_{0};
    Quat moveRot_{1, 0, 0, 0};
    ColliderBody* body_ = nullptr;
    friend class PhysicsWorld;
    friend struct PhysicsImpl;
    friend class Collider;
};

}  // namespace eng
