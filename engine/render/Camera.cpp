/*
 * Turns a camera's pose and lens settings into matrices, and converts points between world,
 * viewport and window pixels. The way out runs through the matrices and then pixelRect; the way
 * back uses no matrix but rebuilds the point from the field of view and the transform, so the two
 * must agree on frame and aspect. Enabled cameras share one registry, which Main searches.
 */
#include "engine/render/Camera.h"

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/GameObject.h"
#include "engine/render/RenderRegistry.h"

namespace eng {

namespace {
detail::Registry<Camera>& Reg() {
    static detail::Registry<Camera> r;
    return r;
}
}  // namespace

Camera::~Camera() { Reg().Remove(registrySlot_); }
void Camera::OnEnable() { Reg().Add(this, registrySlot_); }
void Camera::OnDisable() { Reg().Remove(registrySlot_); }
const std::vector<Camera*>& Camera::All() { return Reg().items(); }

Camera* Camera::Main() {
    Camera* best = nullptr;
    bool bestTagged = false;
    for (Camera* c : Reg().items()) {
        bool tagged = c->gameObject()->CompareTag("MainCamera");
        // A tag beats any depth: an untagged camera at depth 5 loses to a tagged one at depth 0.
        // On equal tag and depth the earlier one in the registry stays.
        if (!best || (tagged && !bestTagged) || (tagged == bestTagged && c->depth > best->depth)) {
            best = c;
            bestTagged = tagged;
        }
    }
    return best;
}

Mat4 Camera::viewMatrix() const {
    // The camera's frame without scale is already x right, y up, z forward;
    // the view is its inverse.
    Mat4 m = glm::mat4_cast(transform().rotation());
    m[3] = Vec4(transform().position(), 1);
    return glm::inverse(m);
}

Mat4 Camera::projectionMatrix() const {
    float a = aspect > 0 ? aspect : 1.0f;
    return glm::perspectiveLH_NO(fieldOfView * math::kDeg2Rad, a, nearClipPlane, farClipPlane);
}

Vec3 Camera::WorldToViewportPoint(const Vec3& world) const {
    Vec4 view = viewMatrix() * Vec4(world, 1);
    Vec4 clip = projectionMatrix() * view;
    // w is the distance along the view axis, 0 in the camera's own plane. Behind the camera it is
    // negative and mirrors x and y, so the sign of the returned z matters.
    float w = std::abs(clip.w) > 1e-7f ? clip.w : 1e-7f;
    return Vec3(clip.x / w * 0.5f + 0.5f, clip.y / w * 0.5f + 0.5f, view.z);
}

Vec3 Camera::ViewportToWorldPoint(const Vec3& vp) const {
    // A point at distance vp.z along the view axis.
    float t = std::tan(fieldOfView * 0.5f * math::kDeg2Rad);
    float a = aspect > 0 ? aspect : 1.0f;
    // At 60 degrees t is 0.577, so with aspect 0.5625 viewport (1, 0.5) at distance 10 lies 3.25
    // to the right and 0 up.
    Vec3 local((vp.x * 2 - 1) * t * a * vp.z, (vp.y * 2 - 1) * t * vp.z, vp.z);
    return transform().position() + transform().rotation() * local;
}

Vec3 Camera::WorldToScreenPoint(const Vec3& world) const {
    Vec3 v = WorldToViewportPoint(world);
    return Vec3(pixelRect.x + v.x * pixelRect.width, pixelRect.y + v.y * pixelRect.height, v.z);
}

Vec3 Camera::ScreenToWorldPoint(const Vec3& s) const {
    return ViewportToWorldPoint(
        Vec3((s.x - pixelRect.x) / pixelRect.width, (s.y - pixelRect.y) / pixelRect.height, s.z));
}

Ray Camera::ViewportPointToRay(const Vec2& vp) const {
    // Two points one unit of depth apart give the direction; the ray starts on the near plane, not
    // at the camera.
    Vec3 nearPoint = ViewportToWorldPoint(Vec3(vp, nearClipPlane));
    Vec3 farPoint = ViewportToWorldPoint(Vec3(vp, nearClipPlane + 1));
    return Ray{nearPoint, math::Normalized(farPoint - nearPoint)};
}

Ray Camera::ScreenPointToRay(const Vec2& s) const {
    return ViewportPointToRay(Vec2((s.x - pixelRect.x) / pixelRect.width, (s.y - pixelRect.y) / pixelRect.height));
}

}  // namespace eng
