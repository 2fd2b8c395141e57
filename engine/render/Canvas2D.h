#pragma once
// Canvas2D: the immediate 2D layer drawn over the 3D scene each frame.
// Units are those of the portrait reference resolution, 1080 x 1920, with
// (0,0) at the top-left corner and y growing downwards; the letterboxed view
// always has that aspect, so a unit is the same size along both axes.
//
// Calls record quads for the current frame; the renderer draws them in call
// order after the scene and starts the next frame empty. Storage is reused.
#include <cstdarg>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/MathUtil.h"
#include "engine/render/Camera.h"

namespace eng {

class Font;
class Texture;

struct Rect {
    float x = 0, y = 0, width = 0, height = 0;
};

// Where a text box sits relative to its position: Upper* puts the top of the
// text at the point, *Left its left edge, and so on.
enum class TextAlign {
    UpperLeft, UpperCenter, UpperRight,
    MiddleLeft, MiddleCenter, MiddleRight,
    LowerLeft, LowerCenter, LowerRight,
};

enum class FillMethod { Horizontal, Vertical };

struct Vertex2D {
    Vec2 position;  // canvas units
    Vec2 uv;
    Color color;
};

class Canvas2D {
public:
    static constexpr float kReferenceWidth = 1080;
    static constexpr float kReferenceHeight = 1920;

    Canvas2D();

    void DrawRect(const Rect& r, const Color& color);
    // A textured quad; fillAmount in [0,1] keeps the left (Horizontal) or
    // bottom (Vertical) part of it, texture coordinates cut to match. A null
    // texture draws plain colour.
    void DrawImage(const Rect& r, const Texture* texture, const Color& color, float fillAmount = 1,
                   FillMethod fill = FillMethod::Horizontal);
    // Any four-cornered shape (corners in order top-left, bottom-left,
    // bottom-right, top-right of the texture); a triangle repeats its last
    // corner. Rotated, sliced and radially filled images are drawn with this.
    void DrawQuad(const Vec2 (&corners)[4], const Vec2 (&uvs)[4], const Color& color, const Texture* texture);
    // UTF-8 text; `size` is the font's pixel height in canvas units. '\n'
    // starts a new line (lines are aligned like the box).
    void DrawText(std::string_view text, const Vec2& position, float size, const Color& color,
                  TextAlign align = TextAlign::UpperLeft);
    Vec2 MeasureText(std::string_view text, float size) const;

    // Converts window pixels (top-left origin) to canvas units, through the
    // letterboxed view the renderer last used.
    Vec2 ScreenToCanvas(const Vec2& windowPixels) const;
    // View rectangle in window pixels (bottom-left origin) and the window's height.
    void SetView(const PixelRect& view, float windowHeight);
    const PixelRect& view() const { return view_; }

    // ---- for the renderer ----------------------------------------------------
    struct Batch {
        const Texture* texture;  // null: plain colour or font
        bool font;
        uint32_t first, count;   // vertices
    };
    const std::vector<Vertex2D>& vertices() const { return vertices_; }
    const std::vector<Batch>& batches() const { return batches_; }
    void Clear();
    Font* font() const { return font_; }

    // The canvas of the running renderer.
    static Canvas2D* Main();
    static void SetMain(Canvas2D* c);

private:
    void Quad(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1, const Color& c,
              const Texture* tex, bool font);

    Font* font_;
    std::vector<Vertex2D> vertices_;
    std::vector<Batch> batches_;
    PixelRect view_{0, 0, kReferenceWidth, kReferenceHeight};
    float windowHeight_ = kReferenceHeight;
};

// A text label drawn every frame while enabled: the immediate-mode label of
// diagnostics such as the frame-time overlay. Position and size in canvas units.
class ImmediateLabel : public Component {
public:
    ImmediateLabel();
    ~ImmediateLabel() override;

    std::string text;
    // The box the text is aligned in (canvas units, top-left origin): an
    // UpperLeft label starts at its top-left corner, a MiddleCenter one sits
    // in its middle. An empty box is a point. Text larger than the box spills
    // out of it; nothing is cut.
    Rect rect;
    float fontSize = 40;
    Color color{1};
    TextAlign alignment = TextAlign::UpperLeft;

    // The point of `rect` the text's box is aligned to.
    Vec2 Anchor() const;

    // printf-style text, written into the label's own buffer (no allocation
    // once the buffer is large enough).
    void SetText(const char* fmt, ...) __attribute__((format(printf, 2, 3)));

    static const std::vector<ImmediateLabel*>& All();
    void OnEnable() override;
    void OnDisable() override;

private:
    size_t registrySlot_ = SIZE_MAX;
};

// printf-style formatting into `out`, reusing its storage: no allocation once
// it is large enough. What the text setters of labels share.
void FormatInto(std::string& out, const char* fmt, va_list ap);

}  // namespace eng
