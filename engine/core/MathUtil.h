#pragma once
// Math conventions of the engine: y is up, +z is forward, +x is right, angles
// are in degrees. Euler angles apply z, then x, then y (yaw last), so
// Euler(0, 90, 0) turns forward (0,0,1) into right (1,0,0).
#include <cmath>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtx/quaternion.hpp>

namespace eng {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat4 = glm::mat4;
using Color = glm::vec4;  // r, g, b, a

namespace math {

constexpr float kDeg2Rad = 0.017453292519943295f;
constexpr float kRad2Deg = 57.29577951308232f;

inline Vec3 Forward() { return {0, 0, 1}; }
inline Vec3 Up() { return {0, 1, 0}; }
inline Vec3 Right() { return {1, 0, 0}; }

Quat Euler(const Vec3& degrees);
inline Quat Euler(float x, float y, float z) { return Euler(Vec3(x, y, z)); }
// Euler angles in [0, 360) of a rotation, in the convention above.
Vec3 ToEuler(const Quat& q);
Quat AngleAxis(float degrees, const Vec3& axis);
// Rotation whose forward is `forward` and whose up is as close to `up` as it can be.
Quat LookRotation(const Vec3& forward, const Vec3& up = Vec3(0, 1, 0));
// Angle in degrees between two rotations / two vectors.
float Angle(const Quat& a, const Quat& b);
float Angle(const Vec3& a, const Vec3& b);
float SignedAngle(const Vec3& from, const Vec3& to, const Vec3& axis);
Quat RotateTowards(const Quat& from, const Quat& to, float maxDegrees);
Quat Slerp(const Quat& a, const Quat& b, float t);
// Normalized lerp along the shorter arc: the speed along the arc is not
// constant, but between nearby rotations (animation keys, pose blends) it
// lands within a fraction of a degree of Slerp for a fraction of its cost.
inline Quat Nlerp(const Quat& a, const Quat& b, float t) {
    t = t < 0 ? 0.0f : t > 1 ? 1.0f : t;
    const float sign = (a.w * b.w + a.x * b.x + a.y * b.y + a.z * b.z) < 0 ? -1.0f : 1.0f;
    const float s = 1 - t, u = t * sign;
    Quat q(a.w * s + b.w * u, a.x * s + b.x * u, a.y * s + b.y * u, a.z * s + b.z * u);
    const float len2 = q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z;
    if (len2 < 1e-12f) return a;
    const float inv = 1.0f / std::sqrt(len2);
    return Quat(q.w * inv, q.x * inv, q.y * inv, q.z * inv);
}
Vec3 MoveTowards(const Vec3& current, const Vec3& target, float maxDelta);
float MoveTowards(float current, float target, float maxDelta);
float Clamp01(float v);
float Lerp(float a, float b, float t);
float DeltaAngle(float current, float target);
float Repeat(float t, float length);
// Length-safe normalisation: zero stays zero.
Vec3 Normalized(const Vec3& v);
float Magnitude(const Vec3& v);
float SqrMagnitude(const Vec3& v);
float Distance(const Vec3& a, const Vec3& b);
Vec3 ProjectOnPlane(const Vec3& v, const Vec3& normal);
// Critically damped approach of `current` to `target` over about `smoothTime`
// seconds; `velocity` carries the state from call to call. Never overshoots.
Vec3 SmoothDamp(const Vec3& current, const Vec3& target, Vec3& velocity, float smoothTime, float dt);
// Spherical interpolation of two vectors: the direction turns along the arc
// by t (clamped to [0, 1]) while the length goes linearly.
Vec3 Slerp(const Vec3& a, const Vec3& b, float t);

}  // namespace math
}  // namespace eng
