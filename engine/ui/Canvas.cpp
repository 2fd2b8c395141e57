/*
 * Converts points between window pixels and canvas units through one centred, uniformly scaled
 * viewport.
 */
#include "engine/ui/Canvas.h"

#include <algorithm>

namespace eng {

float Canvas::Scale(Vec2 w) {
    if (w.x <= 0 || w.y <= 0) return 1;
    // A 540 x 1200 window gives min(0.5, 0.625) = 0.5, leaving 120 pixel bars above and below.
    return std::min(w.x / kReferenceWidth, w.y / kReferenceHeight);
}

Vec4 Canvas::Viewport(Vec2 w) {
    float s = Scale(w);
    float vw = kReferenceWidth * s, vh = kReferenceHeight * s;
    return {(w.x - vw) * 0.5f, (w.y - vh) * 0.5f, vw, vh};
}

Vec2 Canvas::WindowToCanvas(Vec2 p, Vec2 w) {
    Vec4 vp = Viewport(w);
    float s = Scale(w);
    return {(p.x - vp.x) / s, (p.y - vp.y) / s};
}

Vec2 Canvas::CanvasToWindow(Vec2 c, Vec2 w) {
    Vec4 vp = Viewport(w);
    float s = Scale(w);
    return {vp.x + c.x * s, vp.y + c.y * s};
}

}  // namespace eng
