#include "engine/render/Font.h"

#include <stb/stb_truetype.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>

#include "engine/core/Log.h"
#include "engine/platform/Paths.h"

namespace eng {

std::unique_ptr<Font> Font::Load(const std::string& path, float pixelHeight, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (error) *error = "cannot open font " + path;
        return nullptr;
    }
    std::vector<unsigned char> ttf((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    stbtt_fontinfo info;
    if (ttf.empty() || !stbtt_InitFont(&info, ttf.data(), stbtt_GetFontOffsetForIndex(ttf.data(), 0))) {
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

    // Pack with 2x horizontal oversampling; grow the atlas until everything fits.
    std::vector<stbtt_packedchar> packed(kCount);
    for (int h = 256; h <= 4096; h *= 2) {
        f->atlasW_ = 1024;
        f->atlasH_ = h;
        f->atlas_.assign(size_t(f->atlasW_) * f->atlasH_, 0);
        stbtt_pack_context pc;
        if (!stbtt_PackBegin(&pc, f->atlas_.data(), f->atlasW_, f->atlasH_, 0, 2, nullptr)) continue;
        stbtt_PackSetOversampling(&pc, 2, 2);
        int ok = stbtt_PackFontRange(&pc, ttf.data(), 0, pixelHeight, int(kFirst), int(kCount), packed.data());
        stbtt_PackEnd(&pc);
        if (ok) {
            for (uint32_t i = 0; i < kCount; ++i) {
                const stbtt_packedchar& p = packed[i];
                f->glyphs_[i] = Glyph{float(p.x0), float(p.y0), float(p.x1), float(p.y1),
                                      p.xoff,      p.yoff,      p.xoff2,     p.yoff2, p.xadvance};
            }
            return f;
        }
    }
    if (error) *error = "font atlas too large for " + path;
    return nullptr;
}

Font* Font::Default() {
    static std::unique_ptr<Font> font;
    static bool tried = false;
    if (!tried) {
        tried = true;
        std::string err;
        font = Load(FontFile(), 64, &err);
        if (!font) Log::Error("text disabled: %s", err.c_str());
    }
    return font.get();
}

const Glyph& Font::glyph(uint32_t cp) const {
    if (cp < kFirst || cp >= kFirst + kCount) cp = '?';
    return glyphs_[cp - kFirst];
}

uint32_t Font::NextCodepoint(std::string_view s, size_t& i) {
    unsigned char c = uint8_t(s[i++]);
    if (c < 0x80) return c;
    int extra = (c >= 0xF0) ? 3 : (c >= 0xE0) ? 2 : (c >= 0xC0) ? 1 : -1;
    if (extra < 0) return 0xFFFD;
    uint32_t cp = c & (0x3F >> extra);
    for (int k = 0; k < extra; ++k) {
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
        if (cp == '\n') {
            widest = std::max(widest, line);
            line = 0;
            ++lines;
            continue;
        }
        line += glyph(cp).advance * s;
    }
    widest = std::max(widest, line);
    return Vec2(widest, (float(lines - 1) * lineHeight_ + ascent_ + descent_) * s);
}

}  // namespace eng
