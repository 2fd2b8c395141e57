/*
 * Lays out and draws multi-line text with inline sprites. ForRuns cuts a line into plain runs and
 * sprite tags, and both LineWidth and DrawRuns go through it, so measured and drawn widths agree.
 * Draw aligns the measured box inside the rectangle, maps its corner to the canvas and hands over
 * to DrawRuns, which places each line. A shadow or outline is made of extra DrawRuns passes ahead
 * of the main one.
 */
#include "engine/ui/Text.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "engine/render/Font.h"
#include "engine/ui/SpriteAtlas.h"

namespace eng {

namespace {
// Parses "<sprite=N>" at text[i]; returns N and advances i past it, or -1.
int SpriteTag(std::string_view text, size_t& i) {
    constexpr std::string_view open = "<sprite=";
    // i must not be past the end of text, or compare throws; ForRuns calls this with i on a '<'.
    if (text.compare(i, open.size(), open) != 0) return -1;
    size_t j = i + open.size();
    int n = 0, digits = 0;
    while (j < text.size() && text[j] >= '0' && text[j] <= '9' && digits < 4) n = n * 10 + (text[j++] - '0'), ++digits;
    // At most four digits are read, so n stays below 10000. In "<sprite=12345>" the fifth digit
    // stands where '>' is needed, so it is no tag; i is left alone and the characters are drawn as
    // text.
    if (!digits || j >= text.size() || text[j] != '>') return -1;
    i = j + 1;
    return n;
}

constexpr float kSpriteWidth = 1.0f;  // inline sprite advance, in font sizes
constexpr float kSpriteGap = 0.08f;

// Walks one line in runs of plain text and sprites.
template <class TextFn, class SpriteFn>
void ForRuns(std::string_view line, TextFn&& onText, SpriteFn&& onSprite) {
    // Example: "a<sprite=0>b" gives the text "a", sprite 0, then the text "b", with i jumping from
    // 1 to 11. A '<' that opens no tag stays in its run.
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
    // With <= a trailing newline counts as one more, empty line: "a\n" measures two lines.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        widest = std::max(widest, LineWidth(*f, std::string_view(text).substr(start, end - start), fontSize));
        ++lines;
        start = end + 1;
    }
    // Line height separates the lines, so it counts one time fewer than there are lines; a single
    // line is just ascent plus descent. s turns font pixels into local units.
    return {widest, (float(lines - 1) * f->lineHeight() + f->ascent() + f->descent()) * s};
}

// Needs a default font and does not check for one; Draw has checked before calling.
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
        // Each line is aligned within the widest one: in a box of 100, a line of 60 starts at 0,
        // 20 or 40 for columns 0, 1 and 2.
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
                    // Same corner order as p: top left, bottom left, bottom right, top right.
                    const Vec2 uv[4] = {sp->uv0, {sp->uv0.x, sp->uv1.y}, sp->uv1, {sp->uv1.x, sp->uv0.y}};
                    // White rather than the text colour, so the sprite keeps its own colours and
                    // follows just the text's alpha.
                    Color sc(1, 1, 1, c.a);
                    canvas.DrawQuad(p, uv, sc, sp->texture);
                }
                // Advances even when no sprite is drawn, so in the effect passes the text after a
                // tag stays lined up with the main pass.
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
    // The alignment value counts row by row, three columns to a row: 5 is column 2, row 1, right
    // and middle.
    const int col = a % 3, row = a / 3;
    const Vec2 local((ctx.size.x - box.x) * 0.5f * float(col), (ctx.size.y - box.y) * 0.5f * float(row));
    const float scale = ctx.toCanvas.UniformScale();
    const Vec2 origin = ctx.toCanvas.Apply(local);
    if (effect != TextEffect::None) {
        Color e = effectColor;
        // c.a already includes the context's alpha, so the effect fades together with the text.
        e.a *= c.a;
        const float d = effectDistance * scale;
        if (effect == TextEffect::Shadow) {
            DrawRuns(*ctx.canvas, origin + Vec2(d * 0.5f, d), scale, e, false);
        } else {
            // Eight offset copies make the outline; 0.7 is close to the square root of one half,
            // so the diagonal ones lie about as far out as the straight ones.
            static const Vec2 kDirs[8] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1},
                                          {0.7f, 0.7f}, {-0.7f, 0.7f}, {0.7f, -0.7f}, {-0.7f, -0.7f}};
            for (Vec2 dir : kDirs) DrawRuns(*ctx.canvas, origin + dir * d, scale, e, false);
        }
    }
    // Comes last so that the text and its sprites cover the effect copies.
    DrawRuns(*ctx.canvas, origin, scale, c, true);
}

}  // namespace eng
