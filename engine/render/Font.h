#pragma once
// Font: a glyph atlas baked once from a TrueType file with stb_truetype
// (Latin-1, one channel of coverage). Layout works without a GPU, so text can
// be measured headless.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/MathUtil.h"

namespace eng {

struct Glyph {
    // Atlas rectangle in texels.
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    // The quad relative to the pen on the baseline (y down), and the pen
    // advance, at the baked pixel height.
    float qx0 = 0, qy0 = 0, qx1 = 0, qy1 = 0;
    float advance = 0;
};

class Font {
public:
    // Bakes `path` at `pixelHeight`; null with a message when the file is
    // missing or not a font. Without pixels only the glyphs' metrics and
    // atlas rectangles are made (the same as with them), and atlas() is empty.
    static std::unique_ptr<Font> Load(const std::string& path, float pixelHeight, std::string* error,
                                      bool withPixels = true);
    // The game's font (DejaVu Sans), loaded on first use (with pixels unless
    // gpu::KeepPixels() says none are wanted); null if unavailable.
    static Font* Default();

    float pixelHeight() const { return pixelHeight_; }
    float ascent() const { return ascent_; }    // above the baseline, at pixelHeight
    float descent() const { return descent_; }  // below the baseline (positive)
    float lineHeight() const { return lineHeight_; }
    const Glyph& glyph(uint32_t codepoint) const;

    int atlasWidth() const { return atlasW_; }
    int atlasHeight() const { return atlasH_; }
    const std::vector<uint8_t>& atlas() const { return atlas_; }

    // Width of the widest line and height of all lines of UTF-8 `text` drawn
    // at `size` (the font's pixel height in the caller's units).
    Vec2 Measure(std::string_view text, float size) const;

    // Decodes one UTF-8 code point at text[i], advancing i; malformed bytes
    // read as U+FFFD.
    static uint32_t NextCodepoint(std::string_view text, size_t& i);

    mutable uint32_t gpuId = 0;
    mutable uint32_t gpuContext = 0;

private:
    static constexpr uint32_t kFirst = 32, kCount = 224;  // U+0020 .. U+00FF
    float pixelHeight_ = 0, ascent_ = 0, descent_ = 0, lineHeight_ = 0;
    int atlasW_ = 0, atlasH_ = 0;
    std::vector<uint8_t> atlas_;
    std::array<Glyph, kCount> glyphs_{};
};

}  // namespace eng
