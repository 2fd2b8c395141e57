/*
 * Bakes a TrueType file into a glyph atlas with metrics, then decodes and measures UTF-8 text with
 * them. Load measures the glyph rectangles, looks for an atlas height that holds them, then either
 * draws them or only works out their boxes, and copies the result into the glyph table. Measure
 * walks the text through NextCodepoint and glyph, and text drawing must do the same for widths and
 * positions to agree. Default keeps one shared font.
 */
#include "engine/render/Font.h"

#include <stb/stb_rect_pack.h>
#include <stb/stb_truetype.h>

#include <algorithm>
#include <cstdio>

#include "engine/core/File.h"
#include "engine/core/Log.h"
#include "engine/platform/Paths.h"
#include "engine/render/GpuResources.h"

namespace eng {

namespace {

// The glyph boxes stb_truetype's drawing of packed rectangles gives
// (stbtt_PackFontRangesRenderIntoRects), without drawing: a run without a
// GPU measures and lays out text with exactly the numbers a window has.
void BoxesOfRects(const stbtt_fontinfo& info, stbtt_pack_range& range, stbrp_rect* rects, int oversample,
                  int padding) {
    const float scale = stbtt_ScaleForPixelHeight(&info, range.font_size);
    const float recip = 1.0f / float(oversample);
    // With an oversample of 2 this is -0.25, a quarter of a pixel to the left and up for each
    // quad.
    const float sub = float(-(oversample - 1)) / (2.0f * float(oversample));  // the prefilter's phase
    int missing = -1;
    for (int j = 0; j < range.num_chars; ++j) {
        stbrp_rect& r = rects[j];
        stbtt_packedchar& bc = range.chardata_for_range[j];
        // Only the first character the font lacks gets a rectangle; later ones have size 0 and
        // copy its box, so the loop must run in range order.
        if (r.w == 0 || r.h == 0) {
            if (missing >= 0) bc = range.chardata_for_range[missing];  // later missing glyphs share the first
            continue;
        }
        const int glyph = stbtt_FindGlyphIndex(&info, range.first_unicode_codepoint_in_range + j);
        // The padding lies on the left and top only: a rectangle at x 0 of width 23 holds its
        // glyph in texels 2 to 22.
        const int x = r.x + padding, y = r.y + padding, w = r.w - padding, h = r.h - padding;
        int advance = 0, lsb = 0, x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        stbtt_GetGlyphHMetrics(&info, glyph, &advance, &lsb);
        stbtt_GetGlyphBitmapBox(&info, glyph, scale * float(oversample), scale * float(oversample), &x0, &y0, &x1, &y1);
        bc.x0 = (unsigned short)x;
        bc.y0 = (unsigned short)y;
        bc.x1 = (unsigned short)(x + w);
        bc.y1 = (unsigned short)(y + h);
        bc.xadvance = scale * float(advance);
        bc.xoff = float(x0) * recip + sub;
        bc.yoff = float(y0) * recip + sub;
        // The far edge comes from the rectangle's width, not from x1, because the rectangle
        // includes the extra texel that oversampling spreads the glyph into.
        bc.xoff2 = float(x0 + w) * recip + sub;
        bc.yoff2 = float(y0 + h) * recip + sub;
        if (glyph == 0) missing = j;
    }
}

}  // namespace

std::unique_ptr<Font> Font::Load(const std::string& path, float pixelHeight, std::string* error, bool withPixels) {
    std::string file;
    if (!ReadFile(path, file, error)) return nullptr;
    // The font's bytes are read in place (stb_truetype keeps a pointer to
    // them while the atlas is made, and `file` outlives that).
    const auto* ttf = reinterpret_cast<const unsigned char*>(file.data());
    stbtt_fontinfo info;
    // The empty test comes first, as the offset lookup already reads the bytes.
    if (file.empty() || !stbtt_InitFont(&info, ttf, stbtt_GetFontOffsetForIndex(ttf, 0))) {
        if (error) *error = "not a TrueType font: " + path;
        return nullptr;
    }
    auto f = std::unique_ptr<Font>(new Font());
    f->pixelHeight_ = pixelHeight;
    float scale = stbtt_ScaleForPixelHeight(&info, pixelHeight);
    int asc = 0, desc = 0, gap = 0;
    stbtt_GetFontVMetrics(&info, &asc, &desc, &gap);
    f->ascent_ = float(asc) * scale;
    f->descent_ = float(-desc) * scale;
    f->lineHeight_ = float(asc - desc + gap) * scale;

    // 2x2 oversampling. The glyphs' rectangles are measured once, then
    // packed (no drawing) into the shortest atlas 1024 wide they fit,
    // starting from the height their area needs, and drawn there once;
    // without pixels only the glyphs' boxes are worked out, the same numbers
    // the drawing gives.
    constexpr int kOversample = 2, kPadding = 2;
    stbtt_pack_range range{};
    std::vector<stbtt_packedchar> packed(kCount);
    range.font_size = pixelHeight;
    range.first_unicode_codepoint_in_range = int(kFirst);
    range.num_chars = int(kCount);
    range.chardata_for_range = packed.data();
    std::vector<stbrp_rect> rects(kCount);
    f->atlasW_ = 1024;
    constexpr int kMaxHeight = 4096;
    int n = 0, h = 256;
    {  // the rectangles' sizes do not depend on the atlas height
        stbtt_pack_context pc;
        if (!stbtt_PackBegin(&pc, nullptr, f->atlasW_, kMaxHeight, 0, kPadding, nullptr)) {
            if (error) *error = "font atlas cannot be set up for " + path;
            return nullptr;
        }
        stbtt_PackSetOversampling(&pc, kOversample, kOversample);
        n = stbtt_PackFontRangesGatherRects(&pc, &info, &range, 1, rects.data());
        stbtt_PackEnd(&pc);
        // The summed area rules out heights that cannot work: 600000 texels exceed 256 and 512
        // rows of 1024, so packing starts at 1024 rows.
        double area = 0;
        for (int i = 0; i < n; ++i) area += double(rects[size_t(i)].w) * rects[size_t(i)].h;
        while (h < kMaxHeight && double(f->atlasW_) * h < area) h *= 2;
    }
    for (;; h *= 2) {
        if (h > kMaxHeight) {
            if (error) *error = "font atlas too large for " + path;
            return nullptr;
        }
        stbtt_pack_context pc;
        if (!stbtt_PackBegin(&pc, nullptr, f->atlasW_, h, 0, kPadding, nullptr)) continue;
        stbtt_PackSetOversampling(&pc, kOversample, kOversample);
        for (int i = 0; i < n; ++i) rects[size_t(i)].was_packed = 0;
        stbtt_PackFontRangesPackRects(&pc, rects.data(), n);
        const bool fits = std::all_of(rects.begin(), rects.begin() + n, [](const stbrp_rect& r) { return r.was_packed; });
        if (!fits) {
            stbtt_PackEnd(&pc);
            continue;
        }
        f->atlasH_ = h;
        // Packing began without pixels, so the buffer is made only once the height is known, and
        // it must be set before drawing. Both branches fill packed through range.
        if (withPixels) {
            f->atlas_.assign(size_t(f->atlasW_) * f->atlasH_, 0);
            pc.pixels = f->atlas_.data();
            stbtt_PackFontRangesRenderIntoRects(&pc, &info, &range, 1, rects.data());
        } else {
            BoxesOfRects(info, range, rects.data(), kOversample, kPadding);
        }
        stbtt_PackEnd(&pc);
        break;
    }
    for (uint32_t i = 0; i < kCount; ++i) {
        const stbtt_packedchar& p = packed[i];
        f->glyphs_[i] = Glyph{float(p.x0), float(p.y0), float(p.x1), float(p.y1), p.xoff, p.yoff, p.xoff2, p.yoff2,
                              p.xadvance};
    }
    return f;
}

Font* Font::Default() {
    static std::unique_ptr<Font> font;
    static bool tried = false;
    // A failed load is logged once and not tried again. KeepPixels is asked only at the first
    // call, so its answer must be settled by then.
    if (!tried) {
        tried = true;
        std::string err;
        font = Load(FontFile(), 64, &err, gpu::KeepPixels());
        if (!font) Log::Error("text disabled: %s", err.c_str());
    }
    return font.get();
}

const Glyph& Font::glyph(uint32_t cp) const {
    // Code points outside 32 to 255 show as a question mark: the euro sign, control characters and
    // U+FFFD alike.
    if (cp < kFirst || cp >= kFirst + kCount) cp = '?';
    return glyphs_[cp - kFirst];
}

// On entry i must be below s.size(). It moves on by at least one byte per call, so loops over a
// text end.
uint32_t Font::NextCodepoint(std::string_view s, size_t& i) {
    unsigned char c = uint8_t(s[i++]);
    if (c < 0x80) return c;
    int extra = (c >= 0xF0) ? 3 : (c >= 0xE0) ? 2 : (c >= 0xC0) ? 1 : -1;
    if (extra < 0) return 0xFFFD;
    // Strips the lead byte's length bits. For C3 A9 extra is 1, so C3 & 1F gives 3, and 3 shifted
    // left by 6 and joined with 29 gives E9.
    uint32_t cp = c & (0x3F >> extra);
    for (int k = 0; k < extra; ++k) {
        // The byte that breaks a sequence is not consumed, so the next call reads it as a start of
        // its own.
        if (i >= s.size() || (uint8_t(s[i]) & 0xC0) != 0x80) return 0xFFFD;
        cp = (cp << 6) | (uint8_t(s[i++]) & 0x3F);
    }
    return cp;
}

Vec2 Font::Measure(std::string_view text, float size) const {
    const float s = size / pixelHeight_;
    float widest = 0, line = 0;
    int lines = 1;
    for (size_t i = 0; i < text.size();) {
        uint32_t cp = NextCodepoint(text, i);
        // Handled before glyph, which would add a question mark's width for the newline.
        if (cp == '\n') {
            widest = std::max(widest, line);
            line = 0;
            ++lines;
            continue;
        }
        line += glyph(cp).advance * s;
    }
    widest = std::max(widest, line);
    // The last line adds ascent and descent instead of a full line height, so empty text still has
    // the height of one line.
    return Vec2(widest, (float(lines - 1) * lineHeight_ + ascent_ + descent_) * s);
}

}  // namespace eng
