#pragma once
// CharacterController: the capsule mover. Move(delta) sweeps an upright
// capsule through the world and slides along what it hits (walls, slopes
// steeper than slopeLimit), climbs steps up to stepOffset and reports
// isGrounded only when walkable ground is under the capsule after the move.
// Triggers are passed through (and see the capsule as a collider).
//
// Each Move reports what it touched to the components of the mover's object
// (OnControllerColliderHit), once per collider, after the move is done.
#include <cstdint>
#include <vector>

#include "engine/physics/Collider.h"

namespace eng {

class GameObject;
class CharacterController;

struct ControllerHit {
    CharacterController* controller = nullptr;
    Collider* collider = nullptr;
    GameObject* gameObject = nullptr;  // the hit collider's object
    Vec3 point{0};                     // contact point, world space
    Vec3 normal{0};                    // surface normal at the point, toward the mover
    Vec3 moveDirection{0};             // normalized delta of the move
    float moveLength = 0;              // distance travelled in the move
};

// Which sides of the capsule touched something during the last move.
enum CollisionFlags : uint8_t {
    kCollidedNone = 0,
    kCollidedSides = 1,
    kCollidedAbove = 2,
    kCollidedBelow = 4,
};

class CharacterController : public Collider {
public:
    CharacterController() {
        hits_.reserve(8);
        deliver_.reserve(8);
    }

    float radius = 0.5f;
    float height = 2.0f;       // end to end, caps included
    float stepOffset = 0.3f;   // highest ledge climbed without a jump
    float slopeLimit = 45;     // steepest walkable slope, degrees
    float skinWidth = 0.02f;   // gap kept between the capsule and surfaces
    float minMoveDistance = 0; // shorter moves are skipped

    Shape shape() const override { return Shape::Capsule; }
    Vec3 Dimensions() const override { return {radius, height, 1}; }

    // Moves by `delta` (world units); returns the collision flags of the move.
    uint8_t Move(const Vec3& delta);
    // Moves by speed * delta time, with gravity; true when grounded.
    bool SimpleMove(const Vec3& speed);

    bool isGrounded() const { return grounded_; }
    // The velocity of the last move: distance travelled / delta time.
    Vec3 velocity() const { return velocity_; }
    uint8_t collisionFlags() const { return flags_; }

    void OnDisable() override;

private:
    bool grounded_ = false;
    Vec3 velocity_{0};
    float fallSpeed_ = 0;  // SimpleMove's gravity
    uint8_t flags_ = 0;
    int delivering_ = 0;
    std::vector<ControllerHit> hits_;
    std::vector<ControllerHit> deliver_;
    friend struct PhysicsImpl;
    friend class Mover;
};

}  // namespace eng
