#pragma once
// SpringArm: a camera boom. Holds its attached object (by default its first
// child: the camera) TargetLength behind its own origin, along its local -z,
// keeping the attached object's rotation. Each LateUpdate a sphere of
// ProbeSize radius is swept from the origin towards the camera against
// ProbeMask; when scenery is in the way the arm shortens at once to the
// hit, so the camera never sits inside a wall, and once the way is clear it
// grows back smoothly (ReturnSpeed), instead of jumping out.
#include <cstdint>

#include "engine/core/Component.h"
#include "engine/core/Layers.h"
#include "engine/core/MathUtil.h"
#include "engine/core/Object.h"

namespace eng {

class GameObject;
class Transform;

class SpringArm : public Component {
public:
    // Distance from the origin to the camera while nothing is in the way.
    float TargetLength = 10;
    // Sweep a probe against the scenery; off holds the camera at TargetLength.
    bool DoCollisionTest = true;
    // Radius of the probe sphere: how far the camera stays off the scenery.
    float ProbeSize = 0.25f;
    // Layers that block the arm: the scenery, never the moving objects (the
    // game adds its other scenery layers).
    uint32_t ProbeMask = 1u << Layers::kDefault;
    // Fraction of the remaining way per second at which a shortened arm grows
    // back (0 or less: at once).
    float ReturnSpeed = 10;
    // The object held at the end; null holds the first child.
    Ref<GameObject> attached;

    // The length the arm has now (after the last update).
    float CurrentLength() const { return length_; }
    // True while an obstacle keeps the arm shorter than TargetLength, or it is
    // still growing back.
    bool IsShortened() const { return shortened_; }
    // Where the end of the arm is in the world now.
    Vec3 SocketPosition() const;

    // One step of the arm: probe, length, place the attached object.
    void UpdateArm(float dt);

    // After everything else has moved the rig.
    int ExecutionOrder() const override { return 1000; }
    void Start() override;
    void LateUpdate() override;

private:
    Transform* Attached() const;

    float length_ = 0;
    bool shortened_ = false;
    bool placed_ = false;
};

}  // namespace eng
