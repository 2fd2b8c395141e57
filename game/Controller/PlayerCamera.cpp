/*
 * Drives a camera rig of three nested concerns: the rig follows a position and carries the yaw,
 * the pivot carries the pitch and the height, and the camera itself carries the end-of-level tilt
 * and the shake. SetPosition and SetControlRotation take their targets from the caller, while
 * Update advances tilt and shake and then chooses between the menu view and the fight view.
 * Keeping the parts on separate transforms lets the shake play without disturbing the aim.
 */
#include "game/Controller/PlayerCamera.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/render/Camera.h"
#include "engine/render/SpringArm.h"
#include "game/Controller/Character.h"
#include "game/Manager/GameplayManager.h"

namespace Kovalt::Controller {

using eng::Vec3;
namespace math = eng::math;

bool PlayerCamera::OnMainMenu() const {
    const auto* gm = Kovalt::Manager::GameplayManager::Instance();
    return gm && gm->OnMainMenu;
}

bool PlayerCamera::OnSkinMenu() const {
    const auto* gm = Kovalt::Manager::GameplayManager::Instance();
    return gm && gm->OnSkinMenu;
}

bool PlayerCamera::HeroGrounded() const {
    // With no source set, or no hero, the answer is false, which also holds back the fight view in
    // Update.
    const Character* hero = heroSource ? heroSource() : nullptr;
    return hero && hero->IsGrounded();
}

bool PlayerCamera::LevelEnded() const {
    const auto* gm = Kovalt::Manager::GameplayManager::Instance();
    return gm && gm->isEnded;
}

void PlayerCamera::Awake() { instance_ = eng::Ref<PlayerCamera>(this); }

void PlayerCamera::Shake(float weight) {
    if (weight <= 0) return;
    // Blows add up but stop at 1: 0.5 followed by 0.7 gives 1, not 1.2.
    shake_ = math::Clamp01(shake_ + weight);
}

void PlayerCamera::SetPosition(const Vec3& positionIn) {
    eng::GameObject* rig = Rig.get();
    if (!rig) return;
    Vec3 position = positionIn;
    if (OnMainMenu()) {
        position.y = kMenuRigHeight;
        // Forgets the floor, so a height from an earlier fight can't stop the view when the next
        // one starts.
        hasFloor_ = false;
    } else if (HeroGrounded()) {
        // Remembers the last height at which the hero stood. Jumps and short drops are still
        // followed; the view stops when the position sinks more than kFallStopDepth below this.
        floorY_ = position.y;
        hasFloor_ = true;
    } else if (hasFloor_ && position.y < floorY_ - kFallStopDepth) {
        // Fallen off the floor: the view stays where the body went over.
        _cameraVelocity = Vec3(0);
        return;
    }
    eng::Transform& t = rig->transform();
    t.SetPosition(math::SmoothDamp(t.position(), position, _cameraVelocity, PositionSmoothDamp,
                                   eng::Time::DeltaTime()));
}

void PlayerCamera::SetControlRotation(const eng::Vec2& v) {
    // v.y is the yaw and turns the rig; v.x is the pitch and turns the pivot. With RotationSpeed
    // at zero or less both snap to the target.
    const eng::Quat yaw = math::AngleAxis(v.y, math::Up());
    const eng::Quat pitch = math::AngleAxis(v.x, math::Right());
    eng::GameObject* rig = Rig.get();
    eng::GameObject* pivot = Pivot.get();
    if (RotationSpeed > 0) {
        const float f = RotationSpeed * eng::Time::DeltaTime();
        if (rig) rig->transform().SetLocalRotation(math::Slerp(rig->transform().localRotation(), yaw, f));
        if (pivot) pivot->transform().SetLocalRotation(math::Slerp(pivot->transform().localRotation(), pitch, f));
    } else {
        if (rig) rig->transform().SetLocalRotation(yaw);
        if (pivot) pivot->transform().SetLocalRotation(pitch);
    }
}

void PlayerCamera::UpdateCameraAngles() {
    eng::Camera* cam = Camera.get();
    if (!cam) return;
    eng::Transform& t = cam->transform();
    // The pitch is read once, before the first tilt or jitter is written. Reading it again later
    // would take those in and make the camera drift.
    if (!hasBasePitch_) {
        basePitch_ = t.localEulerAngles().x;
        hasBasePitch_ = true;
    }
    // Unscaled time keeps the tilt and the shake running when the game's time is slowed or
    // stopped.
    const float dt = eng::Time::UnscaledDeltaTime();
    endTilt_ += ((LevelEnded() ? 1.0f : 0.0f) - endTilt_) * math::Clamp01(dt * kEndTiltRate);
    // The easing shrinks the tilt by a fraction each frame and might never reach zero, so a tiny
    // rest is cut off to let the early return below take effect.
    if (endTilt_ < 1e-3f) endTilt_ = 0;
    shake_ = std::max(0.0f, shake_ - dt * kShakeDecay);
    // anglesChanged_ allows one more write after both effects have ended, and that write puts the
    // camera back at exactly its base pitch.
    if (endTilt_ == 0 && shake_ == 0 && !anglesChanged_) return;
    // The jitter: two sums of sines at unrelated rates, smooth and never
    // repeating in a way one could see.
    shakeTime_ += dt;
    // The square makes weak shakes fade quickly: a shake of 0.5 has a quarter of the full swing.
    // The sine weights, 0.6 and 0.4, add up to 1, so neither axis exceeds this angle.
    const float a = kShakeDegrees * shake_ * shake_;
    const float tx = shakeTime_ * 37.0f, ty = shakeTime_ * 29.0f;
    const float pitch = a * (0.6f * std::sin(tx) + 0.4f * std::sin(tx * 2.3f + 1.7f));
    const float yaw = a * (0.6f * std::sin(ty + 0.9f) + 0.4f * std::sin(ty * 1.9f + 4.1f));
    t.SetLocalEulerAngles(Vec3(basePitch_ + kEndTilt * endTilt_ + pitch, yaw, 0));
    anglesChanged_ = endTilt_ != 0 || shake_ != 0;
}

void PlayerCamera::Update() {
    UpdateCameraAngles();
    const float dt = eng::Time::DeltaTime();
    eng::SpringArm* arm = springArm.get();
    eng::GameObject* pivotObject = Pivot.get();

    if (OnMainMenu()) {
        if (arm) arm->TargetLength = kMenuBoomLength;
        if (!pivotObject) return;
        eng::Transform& pivot = pivotObject->transform();
        Vec3 p = pivot.localPosition();
        p.y = 0;
        pivot.SetLocalPosition(p);
        Vec3 e = pivot.localEulerAngles();
        if (!OnSkinMenu()) {
            e.y += dt * kMenuYawPerSecond;  // a slow circle around the hero
            pivot.SetLocalEulerAngles(e);
        } else {
            pivot.SetLocalEulerAngles(math::Slerp(e, Vec3(e.x, kSkinMenuYaw, e.z), dt * kSkinMenuTurnRate));
        }
        return;
    }

    // The fight view, while the hero stands on the ground (not mid-jump, not dead).
    if (!HeroGrounded()) return;
    // Clamped so that a long frame lands on the target instead of passing it.
    const float f = math::Clamp01(dt * startSpeed);
    if (arm) arm->TargetLength = math::Lerp(arm->TargetLength, kFightBoomLength, f);
    if (!pivotObject) return;
    eng::Transform& pivot = pivotObject->transform();
    const Vec3 p = pivot.localPosition();
    pivot.SetLocalPosition(p + (Vec3(p.x, kFightPivotHeight, p.z) - p) * f);
    Vec3 e = pivot.localEulerAngles();
    // Drops the turn the menu left on the pivot; in the fight the yaw belongs to the rig.
    e.y = 0;
    pivot.SetLocalEulerAngles(e);
}

}  // namespace Kovalt::Controller
