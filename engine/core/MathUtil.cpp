/*
 * Implements the engine's rotation, vector and easing helpers on top of glm, taking and returning
 * angles in degrees and converting to radians only around the trigonometry. Much of the code
 * guards the edges: cosines are clamped before acos, and near-zero lengths are caught before a
 * division. The interpolating functions limit t to [0, 1] through Clamp01.
 */
#include "engine/core/MathUtil.h"

#include <algorithm>
#include <cmath>

namespace eng::math {

Quat AngleAxis(float degrees, const Vec3& axis) {
    return glm::angleAxis(degrees * kDeg2Rad, Normalized(axis));
}

Quat Euler(const Vec3& d) {
    Quat qx = glm::angleAxis(d.x * kDeg2Rad, Vec3(1, 0, 0));
    Quat qy = glm::angleAxis(d.y * kDeg2Rad, Vec3(0, 1, 0));
    Quat qz = glm::angleAxis(d.z * kDeg2Rad, Vec3(0, 0, 1));
    // The rightmost factor acts first. ToEuler takes its matrix apart in this same order, so the
    // two must change together.
    return glm::normalize(qy * qx * qz);
}

static float Wrap360(float a) {
    a = std::fmod(a, 360.0f);
    if (a < 0) a += 360.0f;
    // A tiny negative angle such as -1e-6 rounds to exactly 360 after the addition; snapping to 0
    // keeps the result below 360.
    if (a >= 360.0f - 1e-4f) a = 0;
    return a;
}

Vec3 ToEuler(const Quat& qIn) {
    // R = Ry * Rx * Rz; m[col][row] in glm.
    glm::mat3 m = glm::mat3_cast(glm::normalize(qIn));
    float r12 = m[2][1];  // row 1, col 2 = -sin(x)
    // Rounding can push the sine just past 1, where asin gives NaN.
    float sx = std::clamp(-r12, -1.0f, 1.0f);
    float x = std::asin(sx);
    float y, z;
    // Near x = 90 or -90 degrees both arguments of each atan2 shrink towards zero, and y and z
    // turn about the same line.
    if (std::fabs(sx) < 0.99999f) {
        y = std::atan2(m[2][0], m[2][2]);   // r02, r22
        z = std::atan2(m[0][1], m[1][1]);   // r10, r11
    } else {
        // Gimbal lock: fold z into y.
        y = std::atan2(-m[0][2], m[0][0]);  // -r20, r00
        z = 0;
    }
    return {Wrap360(x * kRad2Deg), Wrap360(y * kRad2Deg), Wrap360(z * kRad2Deg)};
}

Quat LookRotation(const Vec3& forwardIn, const Vec3& upIn) {
    Vec3 f = Normalized(forwardIn);
    // A forward too short to normalise gives the identity rotation.
    if (SqrMagnitude(f) < 1e-12f) return Quat(1, 0, 0, 0);
    Vec3 r = glm::cross(upIn, f);
    if (SqrMagnitude(r) < 1e-12f) {
        // Forward is parallel to up: pick any right.
        r = glm::cross(std::fabs(f.y) < 0.9f ? Vec3(0, 1, 0) : Vec3(1, 0, 0), f);
    }
    r = glm::normalize(r);
    Vec3 u = glm::cross(f, r);
    // The columns are where the x, y and z axes end up, so their order has to be right, up,
    // forward.
    glm::mat3 m(r, u, f);
    return glm::normalize(glm::quat_cast(m));
}

float Angle(const Quat& a, const Quat& b) {
    // q and -q are the same rotation, hence fabs. The dot product is the cosine of half the angle:
    // for 90 degrees apart it is 0.707, acos gives 45, doubled to 90.
    float d = std::min(std::fabs(glm::dot(glm::normalize(a), glm::normalize(b))), 1.0f);
    // Rotations closer than about 0.16 degrees count as equal, so RotateTowards goes straight to
    // its target there.
    return d > 1.0f - 1e-6f ? 0.0f : std::acos(d) * 2.0f * kRad2Deg;
}

float Angle(const Vec3& a, const Vec3& b) {
    float den = std::sqrt(SqrMagnitude(a) * SqrMagnitude(b));
    if (den < 1e-15f) return 0;
    float d = std::clamp(glm::dot(a, b) / den, -1.0f, 1.0f);
    return std::acos(d) * kRad2Deg;
}

float SignedAngle(const Vec3& from, const Vec3& to, const Vec3& axis) {
    float u = Angle(from, to);
    Vec3 c = glm::cross(from, to);
    // From forward to right about up, the cross product points along up, so the result is +90.
    float s = glm::dot(axis, c) < 0 ? -1.0f : 1.0f;
    return u * s;
}

Quat Slerp(const Quat& a, const Quat& b, float t) {
    return glm::normalize(glm::slerp(a, b, Clamp01(t)));
}

Quat RotateTowards(const Quat& from, const Quat& to, float maxDegrees) {
    float angle = Angle(from, to);
    if (angle == 0) return to;
    return glm::normalize(glm::slerp(from, to, std::min(1.0f, maxDegrees / angle)));
}

Vec3 MoveTowards(const Vec3& c, const Vec3& t, float maxDelta) {
    Vec3 d = t - c;
    float len = Magnitude(d);
    if (len <= maxDelta || len == 0) return t;
    return c + d / len * maxDelta;
}

float MoveTowards(float c, float t, float maxDelta) {
    if (std::fabs(t - c) <= maxDelta) return t;
    return c + (t > c ? maxDelta : -maxDelta);
}

float Clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }
float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
// floor makes negative values wrap upwards: Repeat(-30, 360) is 330. The clamp catches rounding at
// the ends.
float Repeat(float t, float length) { return std::clamp(t - std::floor(t / length) * length, 0.0f, length); }
float DeltaAngle(float current, float target) {
    float d = Repeat(target - current, 360.0f);
    // Picks the shorter way round: from 350 to 10 gives 20, from 10 to 350 gives 340 and then -20.
    if (d > 180.0f) d -= 360.0f;
    return d;
}

Vec3 Normalized(const Vec3& v) {
    float l = Magnitude(v);
    return l > 1e-5f ? v / l : Vec3(0);
}
float Magnitude(const Vec3& v) { return std::sqrt(SqrMagnitude(v)); }
float SqrMagnitude(const Vec3& v) { return glm::dot(v, v); }
float Distance(const Vec3& a, const Vec3& b) { return Magnitude(a - b); }
Vec3 ProjectOnPlane(const Vec3& v, const Vec3& n) {
    float sq = glm::dot(n, n);
    if (sq < 1e-15f) return v;
    // Dividing by the squared length lets n have any length.
    return v - n * glm::dot(v, n) / sq;
}

Vec3 SmoothDamp(const Vec3& current, const Vec3& target, Vec3& velocity, float smoothTime, float dt) {
    if (dt <= 0) return current;
    smoothTime = std::max(0.0001f, smoothTime);
    const float omega = 2.0f / smoothTime;
    const float x = omega * dt;
    const float e = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    const Vec3 change = current - target;
    const Vec3 temp = (velocity + omega * change) * dt;
    velocity = (velocity - omega * temp) * e;
    Vec3 out = target + (change + temp) * e;
    if (glm::dot(target - current, out - target) > 0) {  // passed the target: stop on it
        out = target;
        velocity = Vec3(0);
    }
    return out;
}

Vec3 Slerp(const Vec3& a, const Vec3& b, float t) {
    t = Clamp01(t);
    const float la = Magnitude(a), lb = Magnitude(b);
    // A near-zero vector has no direction to turn, so blend in a straight line.
    if (la < 1e-6f || lb < 1e-6f) return a + (b - a) * t;
    const Vec3 ua = a / la, ub = b / lb;
    const float d = std::clamp(glm::dot(ua, ub), -1.0f, 1.0f);
    const float length = la + (lb - la) * t;
    // Nearly parallel directions give a cross product too small for an axis; a straight blend is
    // close enough.
    if (d > 1.0f - 1e-6f) return Normalized(ua + (ub - ua) * t) * length;
    const float angle = std::acos(d) * t;
    Vec3 axis = glm::cross(ua, ub);
    if (SqrMagnitude(axis) < 1e-12f) {
        // Opposite directions: turn about any axis at right angles to a.
        axis = glm::cross(ua, std::fabs(ua.x) < 0.9f ? Vec3(1, 0, 0) : Vec3(0, 1, 0));
    }
    return glm::angleAxis(angle, glm::normalize(axis)) * ua * length;
}

}  // namespace eng::math
