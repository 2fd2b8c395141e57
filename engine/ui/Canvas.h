#pragma once
// Canvas units: the UI is laid out on a portrait reference resolution of
// 1080 x 1920, origin at the top left, y down (as the 2D draw layer,
// Canvas2D, uses). The window shows the canvas letterboxed (the largest 9:16
// rectangle centred in the window).
#include "engine/core/MathUtil.h"

namespace eng {

struct CanvasRect {
    Vec2 min{0};
    Vec2 max{0};
    bool Contains(Vec2 p) const { return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y; }
    Vec2 size() const { return max - min; }
    Vec2 center() const { return (min + max) * 0.5f; }
};

class Canvas {
public:
    static constexpr float kReferenceWidth = 1080;
    static constexpr float kReferenceHeight = 1920;
    static Vec2 ReferenceSize() { return {kReferenceWidth, kReferenceHeight}; }

    // The letterboxed viewport inside a window of the given size, in window
    // pixels with the origin at the top left: x, y, width, height.
    static Vec4 Viewport(Vec2 windowSize);
    // Window pixels (origin top left) to canvas units (origin top left).
    static Vec2 WindowToCanvas(Vec2 windowPixels, Vec2 windowSize);
    static Vec2 CanvasToWindow(Vec2 canvas, Vec2 windowSize);
    // Pixels per canvas unit.
    static float Scale(Vec2 windowSize);
};

}  // namespace eng
