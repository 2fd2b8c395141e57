/*
 * Draws a local rectangle as a canvas quad, mapping each corner separately and listing texture
 * coordinates in the same order, so rotation keeps them matched.
 */
#include "engine/ui/Graphic.h"

namespace eng {

void Graphic::Quad(const UIDrawContext& ctx, Vec2 p0, Vec2 p1, Vec2 uv0, Vec2 uv1, const Color& c,
                   const Texture* tex) {
    const Vec2 corners[4] = {ctx.toCanvas.Apply(p0), ctx.toCanvas.Apply({p0.x, p1.y}), ctx.toCanvas.Apply(p1),
                             ctx.toCanvas.Apply({p1.x, p0.y})};
    const Vec2 uvs[4] = {uv0, {uv0.x, uv1.y}, uv1, {uv1.x, uv0.y}};
    ctx.canvas->DrawQuad(corners, uvs, c, tex);
}

}  // namespace eng
