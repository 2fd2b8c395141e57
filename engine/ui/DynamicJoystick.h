#pragma once
// DynamicJoystick: an on-screen joystick whose ring appears under the finger
// and whose handle follows it. Direction() is the handle offset in ring
// radii with +y pointing up the screen (length at most 1, zero inside the
// dead zone); positions are canvas units (y down). Subclasses extend the
// touch handling through the virtual hooks.
#include "engine/ui/EventSystem.h"

namespace eng {

class DynamicJoystick : public PointerReceiver {
public:
    // The first finger owns the stick; a second one does not take it over.
    DynamicJoystick() { onePointer = true; }
    // Where a touch may start, in canvas units (default: the whole canvas).
    CanvasRect area{{0, 0}, {Canvas::kReferenceWidth, Canvas::kReferenceHeight}};
    float ringRadius = 130;   // canvas units
    float handleRange = 1;    // handle travel in ring radii
    float deadZone = 0;       // in ring radii

    Vec2 Direction() const { return input_; }
    Vec2 ringPosition() const { return ring_; }
    Vec2 handlePosition() const { return ring_ + Vec2(handle_.x, -handle_.y); }  // canvas units
    bool ringVisible() const { return ringVisible_; }
    bool pressed() const { return pressed_; }

    bool HitTest(Vec2 p) const override { return area.Contains(p); }
    void OnPointerDown(const PointerData& e) override;
    void OnDrag(const PointerData& e) override;
    void OnPointerUp(const PointerData& e) override;

protected:
    // The plain control's behaviour, for subclasses to call.
    void BaseDown(const PointerData& e);
    void BaseDrag(const PointerData& e);
    void BaseUp(const PointerData& e);
    // Updates the handle and Direction from the finger offset: distance m in
    // ring radii and normalized direction n.
    virtual void HandleInput(float m, Vec2 n, float r);
    // Moves the ring by a delta in canvas units with +y up the screen (as n in HandleInput).
    void MoveRing(Vec2 delta) { ring_ += Vec2(delta.x, -delta.y); }
    void SetRingVisible(bool v) { ringVisible_ = v; }
    void PlaceRing(Vec2 p) { ring_ = p; }

    Vec2 input_{0};
    Vec2 handle_{0};
    Vec2 ring_{0};
    bool ringVisible_ = false;
    bool pressed_ = false;
};

}  // namespace eng
