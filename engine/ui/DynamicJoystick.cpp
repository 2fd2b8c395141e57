/*
 * Turns a touch into a stick vector: the press places the ring, drags measure the finger from it,
 * and release zeroes the input and handle.
 */
#include "engine/ui/DynamicJoystick.h"

#include <cmath>

namespace eng {

void DynamicJoystick::BaseDown(const PointerData& e) {
    pressed_ = true;
    ring_ = e.position;
    ringVisible_ = true;
    BaseDrag(e);
}

void DynamicJoystick::BaseDrag(const PointerData& e) {
    float r = ringRadius;
    Vec2 offset = (e.position - ring_) / r;
    offset.y = -offset.y;  // up the screen is +y
    float m = glm::length(offset);
    // The press itself lands on the ring centre, so m is 0 and dividing would give NaN.
    Vec2 n = m > 0 ? offset / m : Vec2(0);
    HandleInput(m, n, r);
}

void DynamicJoystick::BaseUp(const PointerData&) {
    pressed_ = false;
    ringVisible_ = false;
    input_ = Vec2(0);
    handle_ = Vec2(0);
}

void DynamicJoystick::HandleInput(float m, Vec2 n, float r) {
    if (m > deadZone) {
        // Beyond the ring only direction counts: 260 units right at radius 130 gives m = 2, input
        // (1, 0).
        input_ = m > 1 ? n : n * m;
    } else {
        input_ = Vec2(0);
    }
    handle_ = input_ * r * handleRange;
}

void DynamicJoystick::OnPointerDown(const PointerData& e) { BaseDown(e); }
void DynamicJoystick::OnDrag(const PointerData& e) { BaseDrag(e); }
void DynamicJoystick::OnPointerUp(const PointerData& e) { BaseUp(e); }

}  // namespace eng
