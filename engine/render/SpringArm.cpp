/*
 * Sweeps a sphere backwards from the arm's origin, derives the length for this frame and places
 * the held object there. Start resets the state and runs one step with dt 0; LateUpdate repeats
 * the step with the frame time.
 */
#include "engine/render/SpringArm.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/physics/Physics.h"

namespace eng {

Transform* SpringArm::Attached() const {
    if (GameObject* go = attached.get()) return &go->transform();
    const Transform& t = transform();
    return t.childCount() > 0 ? t.GetChild(0) : nullptr;
}

Vec3 SpringArm::SocketPosition() const {
    return transform().position() + transform().rotation() * Vec3(0, 0, -length_);
}

void SpringArm::Start() {
    length_ = std::max(0.0f, TargetLength);
    shortened_ = false;
    placed_ = true;
    UpdateArm(0);
}

void SpringArm::LateUpdate() { UpdateArm(Time::DeltaTime()); }

void SpringArm::UpdateArm(float dt) {
    // Covers a call made before Start, which would otherwise begin at length 0.
    if (!placed_) {
        length_ = std::max(0.0f, TargetLength);
        placed_ = true;
    }
    const float target = std::max(0.0f, TargetLength);
    const Vec3 origin = transform().position();
    const Vec3 back = transform().rotation() * Vec3(0, 0, -1);

    // The longest the arm may be this frame.
    float free = target;
    if (DoCollisionTest && target > 0) {
        RaycastHit hit;
        if (Physics::SphereCast(origin, ProbeSize, back, hit, target, ProbeMask, QueryTriggers::Ignore))
            free = std::clamp(hit.distance, 0.0f, target);
    }

    if (free <= length_ || !shortened_ || ReturnSpeed <= 0) {
        // Shorter at once; longer at once unless coming back from an obstacle.
        length_ = free;
        shortened_ = free < target;
    } else {
        // From 4 towards 10 at speed 10 and dt 0.016, the arm covers 0.16 of the gap and reaches
        // 4.96.
        length_ = math::Lerp(length_, free, ReturnSpeed * dt);
        // The blend alone would only creep closer, so the last centimetre snaps.
        if (free - length_ <= 0.01f) {
            length_ = free;
            shortened_ = free < target;
        }
    }

    if (Transform* end = Attached()) end->SetPosition(origin + back * length_);
}

}  // namespace eng
