/*
 * Records the frame's 2D shapes and text as triangles in one vertex array, cut into batches of
 * equal texture and kind. Each draw method ends in Quad or DrawQuad, which append six vertices and
 * extend the last batch or start a new one, until Clear empties both arrays. Labels only hold
 * their text and settings here and are listed in a shared registry.
 */
#include "engine/render/Canvas2D.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include "engine/core/GameObject.h"
#include "engine/render/Font.h"
#include "engine/render/RenderRegistry.h"

namespace eng {

namespace {
Canvas2D* g_main = nullptr;

detail::Registry<ImmediateLabel>& Labels() {
    static detail::Registry<ImmediateLabel> r;
    return r;
}
}  // namespace

Canvas2D::Canvas2D() : font_(Font::Default()) {
    vertices_.reserve(6 * 2048);
    batches_.reserve(256);
}

Canvas2D* Canvas2D::Main() { return g_main; }
void Canvas2D::SetMain(Canvas2D* c) { g_main = c; }

void Canvas2D::Clear() {
    vertices_.clear();
    batches_.clear();
}

void Canvas2D::SetView(const PixelRect& view, float windowHeight) {
    view_ = view;
    windowHeight_ = windowHeight;
}

Vec2 Canvas2D::ScreenToCanvas(const Vec2& p) const {
    // With a window 1200 high and a view at y 100 of height 1000, top is 100, so pixel row 600
    // becomes canvas y 960. Points in the letterbox bars give values outside the canvas; nothing
    // clamps them.
    float top = windowHeight_ - (view_.y + view_.height);  // view's top edge, top-left origin
    return Vec2((p.x - view_.x) / view_.width * kReferenceWidth, (p.y - top) / view_.height * kReferenceHeight);
}

void Canvas2D::Quad(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1, const Color& c,
                    const Texture* tex, bool font) {
    // Only the last batch can grow, which keeps the call order: images with textures A, A, B, A
    // make three batches, not two.
    if (batches_.empty() || batches_.back().texture != tex || batches_.back().font != font)
        batches_.push_back(Batch{tex, font, uint32_t(vertices_.size()), 0});
    const Vertex2D q[6] = {{{x0, y0}, {u0, v0}, c}, {{x0, y1}, {u0, v1}, c}, {{x1, y1}, {u1, v1}, c},
                           {{x0, y0}, {u0, v0}, c}, {{x1, y1}, {u1, v1}, c}, {{x1, y0}, {u1, v0}, c}};
    vertices_.insert(vertices_.end(), q, q + 6);
    batches_.back().count += 6;
}

void Canvas2D::DrawQuad(const Vec2 (&p)[4], const Vec2 (&uv)[4], const Color& c, const Texture* tex) {
    if (batches_.empty() || batches_.back().texture != tex || batches_.back().font)
        batches_.push_back(Batch{tex, false, uint32_t(vertices_.size()), 0});
    // The two triangles share the diagonal from corner 0 to corner 2. When corner 3 repeats corner
    // 2, the second has no area.
    const Vertex2D q[6] = {{p[0], uv[0], c}, {p[1], uv[1], c}, {p[2], uv[2], c},
                           {p[0], uv[0], c}, {p[2], uv[2], c}, {p[3], uv[3], c}};
    vertices_.insert(vertices_.end(), q, q + 6);
    batches_.back().count += 6;
}

void Canvas2D::DrawRect(const Rect& r, const Color& color) {
    Quad(r.x, r.y, r.x + r.width, r.y + r.height, 0, 0, 1, 1, color, nullptr, false);
}

void Canvas2D::DrawImage(const Rect& r, const Texture* tex, const Color& color, float fill, FillMethod method) {
    fill = std::clamp(fill, 0.0f, 1.0f);
    if (fill <= 0) return;
    // Position and texture coordinate are cut by the same share, so the picture is cropped, not
    // squeezed: a vertical fill of 0.25 on a height of 200 draws the lowest 50 units with v from
    // 0.75 to 1.
    if (method == FillMethod::Horizontal)
        Quad(r.x, r.y, r.x + r.width * fill, r.y + r.height, 0, 0, fill, 1, color, tex, false);
    else  // keep the bottom part
        Quad(r.x, r.y + r.height * (1 - fill), r.x + r.width, r.y + r.height, 0, 1 - fill, 1, 1, color, tex, false);
}

Vec2 Canvas2D::MeasureText(std::string_view text, float size) const {
    return font_ ? font_->Measure(text, size) : Vec2(0);
}

void Canvas2D::DrawText(std::string_view text, const Vec2& pos, float size, const Color& color, TextAlign align) {
    if (!font_ || text.empty() || size <= 0) return;
    const Font& f = *font_;
    const float s = size / f.pixelHeight();
    const Vec2 box = f.Measure(text, size);
    const int a = int(align);
    // MiddleRight is 5, which gives column 2 and row 1: the box ends at pos.x and is centred on
    // pos.y.
    const int col = a % 3, row = a / 3;  // 0 left/upper, 1 centre/middle, 2 right/lower
    const float top = pos.y - box.y * 0.5f * float(row);
    const float iw = 1.0f / float(f.atlasWidth()), ih = 1.0f / float(f.atlasHeight());

    float baseline = top + f.ascent() * s;
    size_t lineStart = 0;
    // The test is <= so that a trailing newline still gives its empty last line, as Measure counts
    // it.
    while (lineStart <= text.size()) {
        size_t lineEnd = text.find('\n', lineStart);
        if (lineEnd == std::string_view::npos) lineEnd = text.size();
        std::string_view line = text.substr(lineStart, lineEnd - lineStart);
        float width = f.Measure(line, size).x;
        float x = pos.x - width * 0.5f * float(col);
        for (size_t i = 0; i < line.size();) {
            const Glyph& g = f.glyph(Font::NextCodepoint(line, i));
            // A glyph without atlas width draws nothing but still moves the pen.
            if (g.x1 > g.x0)
                Quad(x + g.qx0 * s, baseline + g.qy0 * s, x + g.qx1 * s, baseline + g.qy1 * s, g.x0 * iw, g.y0 * ih,
                     g.x1 * iw, g.y1 * ih, color, nullptr, true);
            x += g.advance * s;
        }
        baseline += f.lineHeight() * s;
        lineStart = lineEnd + 1;
    }
}

void FormatInto(std::string& out, const char* fmt, va_list ap) {
    va_list copy;
    // The first pass only counts the characters and uses up its argument list, hence the copy. No
    // argument may point into out, which is resized before the second pass.
    va_copy(copy, ap);
    int n = std::vsnprintf(nullptr, 0, fmt, copy);
    va_end(copy);
    if (n < 0) n = 0;
    out.resize(size_t(n));
    std::vsnprintf(out.data(), size_t(n) + 1, fmt, ap);
}

// ---- ImmediateLabel -----------------------------------------------------------

ImmediateLabel::ImmediateLabel() { text.reserve(128); }
ImmediateLabel::~ImmediateLabel() { Labels().Remove(registrySlot_); }
void ImmediateLabel::OnEnable() { Labels().Add(this, registrySlot_); }
void ImmediateLabel::OnDisable() { Labels().Remove(registrySlot_); }
const std::vector<ImmediateLabel*>& ImmediateLabel::All() { return Labels().items(); }

Vec2 ImmediateLabel::Anchor() const {
    // Decoded as in DrawText, so both must change together: MiddleCenter in a box at (100, 200) of
    // 400 x 100 gives (300, 250).
    const int a = int(alignment);
    const float col = float(a % 3), row = float(a / 3);  // 0 left/upper, 1 centre/middle, 2 right/lower
    return {rect.x + rect.width * 0.5f * col, rect.y + rect.height * 0.5f * row};
}

void ImmediateLabel::SetText(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    FormatInto(text, fmt, ap);
    va_end(ap);
}

}  // namespace eng
