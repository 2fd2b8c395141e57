#include "engine/ui/Graphic.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "engine/core/GameObject.h"
#include "engine/render/Font.h"
#include "engine/ui/DynamicJoystick.h"
#include "engine/ui/SpriteAtlas.h"

namespace eng {

void Graphic::Quad(const UIDrawContext& ctx, Vec2 p0, Vec2 p1, Vec2 uv0, Vec2 uv1, const Color& c,
                   const Texture* tex) {
    const Vec2 corners[4] = {ctx.toCanvas.Apply(p0), ctx.toCanvas.Apply({p0.x, p1.y}), ctx.toCanvas.Apply(p1),
                             ctx.toCanvas.Apply({p1.x, p0.y})};
    const Vec2 uvs[4] = {uv0, {uv0.x, uv1.y}, uv1, {uv1.x, uv0.y}};
    ctx.canvas->DrawQuad(corners, uvs, c, tex);
}

// ---- Image --------------------------------------------------------------------------

Image& Image::SetSprite(std::string_view name) {
    SpriteAtlas* atlas = SpriteAtlas::Default();
    sprite = atlas ? atlas->Find(name) : nullptr;
    return *this;
}

void Image::Draw(const UIDrawContext& ctx) {
    Color c = color;
    c.a *= ctx.alpha;
    if (c.a <= 0) return;
    const Texture* tex = sprite ? sprite->texture : nullptr;
    const Vec2 uv0 = sprite ? sprite->uv0 : Vec2(0), uv1 = sprite ? sprite->uv1 : Vec2(1);
    const Vec2 size = ctx.size;
    if (edge > 0) {
        UIDrawContext under = ctx;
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
                if (fillOrigin == 0)
                    Quad(ctx, {0, 0}, {size.x * f, size.y}, uv0, {uv0.x + (uv1.x - uv0.x) * f, uv1.y}, c, tex);
                else
                    Quad(ctx, {size.x * (1 - f), 0}, size, {uv1.x - (uv1.x - uv0.x) * f, uv0.y}, uv1, c, tex);
                return;
            case ImageFill::Vertical:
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
    if (h.x <= 0 || h.y <= 0) return;
    const float sweep = std::clamp(fillAmount, 0.0f, 1.0f) * 360.0f;
    const float start = fillOrigin == 1 ? 90.0f : fillOrigin == 2 ? 0.0f : fillOrigin == 3 ? 270.0f : 180.0f;
    const float sign = fillClockwise ? 1.0f : -1.0f;
    const Vec2 uv0 = sprite ? sprite->uv0 : Vec2(0), uv1 = sprite ? sprite->uv1 : Vec2(1);
    const Texture* tex = sprite ? sprite->texture : nullptr;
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
    float cuts[6];
    int n = 0;
    cuts[n++] = 0;
    for (float cAngle : corners) {
        // Offset of this corner along the sweep, in [0, 360).
        float off = std::fmod((cAngle - start) * sign + 720.0f, 360.0f);
        if (off > 0 && off < sweep) cuts[n++] = off;
    }
    // At most four cuts: a tiny insertion sort.
    for (int i = 2; i < n; ++i)
        for (int j = i; j > 1 && cuts[j] < cuts[j - 1]; --j) std::swap(cuts[j], cuts[j - 1]);
    cuts[n++] = sweep;
    const Vec2 centre = h;
    for (int i = 0; i + 1 < n; ++i) {
        const Vec2 a = edge(start + sign * cuts[i]), b = edge(start + sign * cuts[i + 1]);
        const Vec2 pts[4] = {ctx.toCanvas.Apply(centre), ctx.toCanvas.Apply(a), ctx.toCanvas.Apply(b),
                             ctx.toCanvas.Apply(b)};
        const Vec2 uvs[4] = {uvAt(centre), uvAt(a), uvAt(b), uvAt(b)};
        ctx.canvas->DrawQuad(pts, uvs, c, tex);
    }
}

// ---- Text ---------------------------------------------------------------------------

namespace {
// Parses "<sprite=N>" at text[i]; returns N and advances i past it, or -1.
int SpriteTag(std::string_view text, size_t& i) {
    constexpr std::string_view open = "<sprite=";
    if (text.compare(i, open.size(), open) != 0) return -1;
    size_t j = i + open.size();
    int n = 0, digits = 0;
    while (j < text.size() && text[j] >= '0' && text[j] <= '9' && digits < 4) n = n * 10 + (text[j++] - '0'), ++digits;
    if (!digits || j >= text.size() || text[j] != '>') return -1;
    i = j + 1;
    return n;
}

constexpr float kSpriteWidth = 1.0f;  // inline sprite advance, in font sizes
constexpr float kSpriteGap = 0.08f;

// Walks one line in runs of plain text and sprites.
template <class TextFn, class SpriteFn>
void ForRuns(std::string_view line, TextFn&& onText, SpriteFn&& onSprite) {
    size_t runStart = 0, i = 0;
    while (i < line.size()) {
        if (line[i] == '<') {
            size_t j = i;
            int id = SpriteTag(line, j);
            if (id >= 0) {
                if (i > runStart) onText(line.substr(runStart, i - runStart));
                onSprite(id);
                i = runStart = j;
                continue;
            }
        }
        ++i;
    }
    if (i > runStart) onText(line.substr(runStart, i - runStart));
}

float LineWidth(const Font& f, std::string_view line, float size) {
    float w = 0;
    ForRuns(
        line, [&](std::string_view run) { w += f.Measure(run, size).x; },
        [&](int) { w += size * (kSpriteWidth + kSpriteGap); });
    return w;
}
}  // namespace

Text::Text() {
    raycastTarget = false;
    text.reserve(32);
}

void Text::SetText(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    FormatInto(text, fmt, ap);
    va_end(ap);
}

Vec2 Text::Measure() const {
    const Font* f = Font::Default();
    if (!f || text.empty()) return Vec2(0);
    const float s = fontSize / f->pixelHeight();
    float widest = 0;
    int lines = 0;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        widest = std::max(widest, LineWidth(*f, std::string_view(text).substr(start, end - start), fontSize));
        ++lines;
        start = end + 1;
    }
    return {widest, (float(lines - 1) * f->lineHeight() + f->ascent() + f->descent()) * s};
}

void Text::DrawRuns(Canvas2D& canvas, Vec2 origin, float scale, const Color& c, bool sprites) const {
    // `origin`: canvas position of the text box's top-left; `scale`: canvas
    // units per local unit.
    const Font* f = Font::Default();
    const SpriteAtlas* atlas = spriteAsset ? spriteAsset : SpriteAtlas::Default();
    const float size = fontSize * scale;
    const float s = size / f->pixelHeight();
    const Vec2 box = Measure() * scale;
    const int col = int(alignment) % 3;
    float top = origin.y;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string_view line = std::string_view(text).substr(start, end - start);
        const float w = LineWidth(*f, line, size);
        float x = origin.x + (box.x - w) * 0.5f * float(col);
        ForRuns(
            line,
            [&](std::string_view run) {
                canvas.DrawText(run, {x, top}, size, c, TextAlign::UpperLeft);
                x += f->Measure(run, size).x;
            },
            [&](int id) {
                const Sprite* sp = atlas ? atlas->Inline(id) : nullptr;
                if (sprites && sp) {
                    // A square about as tall as capitals, centred on the line.
                    const float h = size * kSpriteWidth * 0.9f;
                    const float mid = top + (f->ascent() + f->descent()) * s * 0.5f;
                    const float cx = x + size * (kSpriteGap + kSpriteWidth * 0.5f);
                    const Vec2 p[4] = {{cx - h / 2, mid - h / 2}, {cx - h / 2, mid + h / 2},
                                       {cx + h / 2, mid + h / 2}, {cx + h / 2, mid - h / 2}};
                    const Vec2 uv[4] = {sp->uv0, {sp->uv0.x, sp->uv1.y}, sp->uv1, {sp->uv1.x, sp->uv0.y}};
                    Color sc(1, 1, 1, c.a);
                    canvas.DrawQuad(p, uv, sc, sp->texture);
                }
                x += size * (kSpriteWidth + kSpriteGap);
            });
        top += f->lineHeight() * s;
        start = end + 1;
    }
}

void Text::Draw(const UIDrawContext& ctx) {
    const Font* f = Font::Default();
    if (!f || text.empty() || fontSize <= 0) return;
    Color c = color;
    c.a *= ctx.alpha;
    if (c.a <= 0) return;
    const Vec2 box = Measure();
    const int a = int(alignment);
    const int col = a % 3, row = a / 3;
    const Vec2 local((ctx.size.x - box.x) * 0.5f * float(col), (ctx.size.y - box.y) * 0.5f * float(row));
    const float scale = ctx.toCanvas.UniformScale();
    const Vec2 origin = ctx.toCanvas.Apply(local);
    if (effect != TextEffect::None) {
        Color e = effectColor;
        e.a *= c.a;
        const float d = effectDistance * scale;
        if (effect == TextEffect::Shadow) {
            DrawRuns(*ctx.canvas, origin + Vec2(d * 0.5f, d), scale, e, false);
        } else {
            static const Vec2 kDirs[8] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1},
                                          {0.7f, 0.7f}, {-0.7f, 0.7f}, {0.7f, -0.7f}, {-0.7f, -0.7f}};
            for (Vec2 dir : kDirs) DrawRuns(*ctx.canvas, origin + dir * d, scale, e, false);
        }
    }
    DrawRuns(*ctx.canvas, origin, scale, c, true);
}

// ---- JoystickView -------------------------------------------------------------------

JoystickView::JoystickView() { raycastTarget = false; }

void JoystickView::Draw(const UIDrawContext& ctx) {
    auto* js = GetComponent<DynamicJoystick>();
    if (!js || !js->isActiveAndEnabled() || !js->ringVisible()) return;
    if (!ring_ || !disc_) {
        if (SpriteAtlas* atlas = SpriteAtlas::Default()) {
            ring_ = atlas->Find("ring");
            disc_ = atlas->Find("disc");
        }
    }
    auto circle = [&](Vec2 c, float r, const Sprite* sp, Color col) {
        col.a *= ctx.alpha;
        const Vec2 p[4] = {{c.x - r, c.y - r}, {c.x - r, c.y + r}, {c.x + r, c.y + r}, {c.x + r, c.y - r}};
        const Vec2 uv0 = sp ? sp->uv0 : Vec2(0), uv1 = sp ? sp->uv1 : Vec2(1);
        const Vec2 uv[4] = {uv0, {uv0.x, uv1.y}, uv1, {uv1.x, uv0.y}};
        ctx.canvas->DrawQuad(p, uv, col, sp ? sp->texture : nullptr);
    };
    // The joystick works in canvas units already.
    circle(js->ringPosition(), js->ringRadius, ring_, ringColor);
    circle(js->handlePosition(), handleRadius, disc_, handleColor);
}

}  // namespace eng
