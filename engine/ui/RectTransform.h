#pragma once
// RectTransform: the rectangle of a UI element inside its parent's rectangle.
// Canvas conventions: units of the 1080 x 1920 reference canvas, origin at the
// top left, y growing downwards; anchors and pivot are fractions of the
// parent's and the element's own size measured the same way ((0, 0) is the
// top-left corner, (1, 1) the bottom-right one).
//
//   anchorMin / anchorMax  where the element's corners attach in the parent;
//                          equal anchors pin a point, different ones stretch
//   pivot                  the element's own point that anchoredPosition
//                          places, and the centre of its scale and rotation
//   anchoredPosition       pivot offset from the anchor point
//   sizeDelta              size added to the anchor span (the size itself
//                          when both anchors are equal)
//
// Scale and rotation come from the object's Transform (localScale x/y, the
// local rotation seen from the front), so the tweening of scales works on UI
// elements as on any object. An object without a RectTransform under a UI
// tree takes its parent's rectangle.
#include "engine/core/Component.h"
#include "engine/core/MathUtil.h"
#include "engine/core/Object.h"

namespace eng {

class Graphic;
class PointerHandler;

// A 2D affine map: p' = m * p + t.
struct Affine2 {
    glm::mat2 m{1.0f};
    Vec2 t{0};
    Vec2 Apply(Vec2 p) const { return m * p + t; }
    Affine2 operator*(const Affine2& o) const { return {m * o.m, m * o.t + t}; }
    Affine2 Inverse() const {
        glm::mat2 inv = glm::inverse(m);
        return {inv, -(inv * t)};
    }
    // Average length of the mapped unit axes (the scale text is drawn at).
    float UniformScale() const { return 0.5f * (glm::length(m[0]) + glm::length(m[1])); }
};

class RectTransform : public Component {
public:
    Vec2 anchorMin{0.5f};
    Vec2 anchorMax{0.5f};
    Vec2 pivot{0.5f};
    Vec2 anchoredPosition{0};
    Vec2 sizeDelta{100};

    // Anchored at one point of the parent (e.g. {0.5, 0} for top centre), with
    // the pivot at the same fraction of the element, at `pos`, sized `size`.
    RectTransform& Pin(Vec2 anchor, Vec2 pos, Vec2 size);
    // Stretched over the parent, inset by `inset` on every side.
    RectTransform& Fill(float inset = 0);

    // Size in own units, given the parent's size.
    Vec2 SizeIn(Vec2 parentSize) const { return (anchorMax - anchorMin) * parentSize + sizeDelta; }
    // Own local space (origin at the rect's top-left corner) to the parent's.
    Affine2 ToParent(Vec2 parentSize) const;

    // Size and the map from local space to canvas units, through every
    // ancestor (a root without a parent RectTransform spans the canvas).
    Vec2 Size() const;
    Affine2 LocalToCanvas() const;
    // The centre of the rectangle in canvas units (where a tap presses it).
    Vec2 CanvasCenter() const;
    bool ContainsCanvasPoint(Vec2 canvasPoint) const;

    // Components of this object the UI walk needs, looked up once (and again
    // when the object gains or loses components).
    Graphic* graphic() const;
    PointerHandler* handler() const;

private:
    void Refresh() const;
    // Held by generation-checked handles: a component destroyed since the
    // lookup reads as gone and the lookup runs again.
    mutable Ref<Component> graphic_, handler_;
    mutable PointerHandler* handlerPtr_ = nullptr;  // handler_ seen as a handler
    mutable bool hasGraphic_ = false, hasHandler_ = false;
    mutable size_t seenComponents_ = SIZE_MAX;
};

// The parent's size and canvas map for an object under a UI tree.
void UIParentFrame(const Transform& t, Vec2& size, Affine2& toCanvas);

}  // namespace eng

namespace eng {

// Lines up the active children of its object side by side, centred in its
// rectangle (each child keeps its own size), `spacing` apart. Runs after the
// frame's updates, so children shown or hidden this frame are placed at once.
class HorizontalLayout : public Component {
public:
    float spacing = 12;
    void LateUpdate() override { Arrange(); }
    void Arrange();
};

}  // namespace eng
