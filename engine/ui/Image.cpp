/*
 * Draws a UI rectangle as one or more textured quads. Draw combines the colour with the inherited
 * alpha, puts down the optional edge copy first, then picks a path by type: nine pieces for
 * Sliced, a cropped quad or a triangle fan for Filled, a single quad otherwise. Without a sprite
 * the same paths run with a null texture and full 0 to 1 coordinates, except that Sliced becomes a
 * plain quad, as it needs the sprite's borders.
 */
#include "engine/ui/Image.h"

#include <algorithm>
#include <cmath>

#include "engine/ui/SpriteAtlas.h"

namespace eng {

Image& Image::SetSprite(std::string_view name) {
    SpriteAtlas* atlas = SpriteAtlas::Default();
    sprite = atlas ? atlas->Find(name) : nullptr;
    return *this;
}

void Image::Draw(const UIDrawContext& ctx) {
    Color c = color;
    c.a *= ctx.alpha;
    // Checked before the edge copy, whose alpha is multiplied by this one and would be invisible
    // too.
    if (c.a <= 0) return;
    const Texture* tex = sprite ? sprite->texture : nullptr;
    const Vec2 uv0 = sprite ? sprite->uv0 : Vec2(0), uv1 = sprite ? sprite->uv1 : Vec2(1);
    const Vec2 size = ctx.size;
    if (edge > 0) {
        UIDrawContext under = ctx;
        // The offset goes through the matrix, so the edge follows the element's scale and
        // rotation: edge 6 at scale 2 lies 12 canvas units away.
        under.toCanvas.t += ctx.toCanvas.m * Vec2(0, edge);
        Color e = edgeColor;
        e.a *= c.a;
        if (type == ImageType::Sliced && sprite) DrawSliced(under, e);
        else Quad(under, {0, 0}, ctx.size, uv0, uv1, e, tex);
    }
    if (type == ImageType::Sliced && sprite) {
        DrawSliced(ctx, c);
        return;
    }
    if (type == ImageType::Filled) {
        const float f = std::clamp(fillAmount, 0.0f, 1.0f);
        if (f <= 0) return;
        switch (fillMethod) {
            case ImageFill::Horizontal:
                // Position and texture are cut by the same fraction, which crops the sprite
                // instead of squeezing it. At 0.25 and width 200, origin 0 covers x 0 to 50 with
                // the first quarter of the texture; any other origin covers 150 to 200 with the
                // last quarter.
                if (fillOrigin == 0)
                    Quad(ctx, {0, 0}, {size.x * f, size.y}, uv0, {uv0.x + (uv1.x - uv0.x) * f, uv1.y}, c, tex);
                else
                    Quad(ctx, {size.x * (1 - f), 0}, size, {uv1.x - (uv1.x - uv0.x) * f, uv0.y}, uv1, c, tex);
                return;
            case ImageFill::Vertical:
                // Local y points down, so filling from the bottom keeps the end of both the
                // rectangle and the texture range.
                if (fillOrigin == 0)
                    Quad(ctx, {0, size.y * (1 - f)}, size, {uv0.x, uv1.y - (uv1.y - uv0.y) * f}, uv1, c, tex);
                else
                    Quad(ctx, {0, 0}, {size.x, size.y * f}, uv0, {uv1.x, uv0.y + (uv1.y - uv0.y) * f}, c, tex);
                return;
            case ImageFill::Radial360:
                DrawRadial(ctx, c);
                return;
        }
    }
    Vec2 p0(0), p1 = size;
    if (preserveAspect && sprite && sprite->size.x > 0 && sprite->size.y > 0 && size.x > 0 && size.y > 0) {
        // The smaller ratio makes both sides fit: a 100 x 50 sprite in a 200 x 200 rectangle gets
        // k = 2, size 200 x 100, and starts at (0, 50).
        const float k = std::min(size.x / sprite->size.x, size.y / sprite->size.y);
        const Vec2 fit = sprite->size * k;
        p0 = (size - fit) * 0.5f;
        p1 = p0 + fit;
    }
    Quad(ctx, p0, p1, uv0, uv1, c, tex);
}

void Image::DrawSliced(const UIDrawContext& ctx, const Color& c) {
    const Sprite& s = *sprite;
    const Vec2 size = ctx.size;
    float l = s.border.x * borderScale, t = s.border.y * borderScale;
    float r = s.border.z * borderScale, b = s.border.w * borderScale;
    // Borders wider than the rect shrink together so the corners meet.
    if (l + r > size.x && l + r > 0) {
        // Borders of 30 and 30 in a width of 40 get k = 2/3 and become 20 each; the middle column
        // is then empty.
        const float k = size.x / (l + r);
        l *= k, r *= k;
    }
    if (t + b > size.y && t + b > 0) {
        const float k = size.y / (t + b);
        t *= k, b *= k;
    }
    const Vec2 du = (s.uv1 - s.uv0) / s.size;  // texture coordinates per pixel
    const float xs[4] = {0, l, size.x - r, size.x};
    const float ys[4] = {0, t, size.y - b, size.y};
    // Texture cuts use the unscaled borders: borderScale changes how large a corner is drawn, not
    // which pixels it shows.
    const float us[4] = {s.uv0.x, s.uv0.x + s.border.x * du.x, s.uv1.x - s.border.z * du.x, s.uv1.x};
    const float vs[4] = {s.uv0.y, s.uv0.y + s.border.y * du.y, s.uv1.y - s.border.w * du.y, s.uv1.y};
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x) {
            if (xs[x + 1] <= xs[x] || ys[y + 1] <= ys[y]) continue;
            Quad(ctx, {xs[x], ys[y]}, {xs[x + 1], ys[y + 1]}, {us[x], vs[y]}, {us[x + 1], vs[y + 1]}, c, s.texture);
        }
}

namespace {
// Direction of an angle in degrees measured clockwise from straight up, in
// canvas space (y down).
Vec2 Dir(float deg) {
    const float a = glm::radians(deg);
    return {std::sin(a), -std::cos(a)};
}
}  // namespace

void Image::DrawRadial(const UIDrawContext& ctx, const Color& c) {
    const Vec2 size = ctx.size, h = size * 0.5f;
    // An empty rectangle would make uvAt divide by zero.
    if (h.x <= 0 || h.y <= 0) return;
    const float sweep = std::clamp(fillAmount, 0.0f, 1.0f) * 360.0f;
    // Start angles are clockwise from straight up, so the default origin, the bottom, is 180.
    const float start = fillOrigin == 1 ? 90.0f : fillOrigin == 2 ? 0.0f : fillOrigin == 3 ? 270.0f : 180.0f;
    const float sign = fillClockwise ? 1.0f : -1.0f;
    const Vec2 uv0 = sprite ? sprite->uv0 : Vec2(0), uv1 = sprite ? sprite->uv1 : Vec2(1);
    const Texture* tex = sprite ? sprite->texture : nullptr;
    // Finds where a ray from the centre leaves the rectangle, taking the nearer of the vertical
    // and horizontal sides. With half size (100, 50), 90 degrees gives tx = 100 and the point
    // (200, 50); the 1e9 stands in for a side the ray runs parallel to.
    auto edge = [&](float deg) {
        const Vec2 d = Dir(deg);
        const float tx = std::abs(d.x) > 1e-6f ? h.x / std::abs(d.x) : 1e9f;
        const float ty = std::abs(d.y) > 1e-6f ? h.y / std::abs(d.y) : 1e9f;
        return h + d * std::min(tx, ty);
    };
    auto uvAt = [&](Vec2 p) { return uv0 + (uv1 - uv0) * (p / size); };
    // The boundary is straight between corners: cut the sweep at each one.
    const float corner = glm::degrees(std::atan2(h.x, h.y));
    const float corners[4] = {corner, 180 - corner, 180 + corner, 360 - corner};
    // Room for the start, four corners and the end of the sweep.
    float cuts[6];
    int n = 0;
    cuts[n++] = 0;
    for (float cAngle : corners) {
        // Offset of this corner along the sweep, in [0, 360).
        float off = std::fmod((cAngle - start) * sign + 720.0f, 360.0f);
        // A corner exactly at the start or end is left out, since a cut is there already.
        if (off > 0 && off < sweep) cuts[n++] = off;
    }
    // At most four cuts: a tiny insertion sort.
    for (int i = 2; i < n; ++i)
        for (int j = i; j > 1 && cuts[j] < cuts[j - 1]; --j) std::swap(cuts[j], cuts[j - 1]);
    cuts[n++] = sweep;
    const Vec2 centre = h;
    // Each pair of neighbouring cuts makes a triangle from the centre, with the last point doubled
    // to fill the quad. A square filled to 0.25 has cuts 0, 45 and 90, so two triangles.
    for (int i = 0; i + 1 < n; ++i) {
        const Vec2 a = edge(start + sign * cuts[i]), b = edge(start + sign * cuts[i + 1]);
        const Vec2 pts[4] = {ctx.toCanvas.Apply(centre), ctx.toCanvas.Apply(a), ctx.toCanvas.Apply(b),
                             ctx.toCanvas.Apply(b)};
        const Vec2 uvs[4] = {uvAt(centre), uvAt(a), uvAt(b), uvAt(b)};
        ctx.canvas->DrawQuad(pts, uvs, c, tex);
    }
}

}  // namespace eng
