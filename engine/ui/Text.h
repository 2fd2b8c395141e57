#pragma once
// Text: a label with size, colour, alignment inside its rectangle, a drop
// shadow or an outline, and inline sprites ("<sprite=0>").
#include <string>

#include "engine/ui/Graphic.h"

namespace eng {

class SpriteAtlas;

enum class TextEffect { None, Shadow, Outline };

class Text : public Graphic {
public:
    Text();
    std::string text;
    float fontSize = 44;
    TextAlign alignment = TextAlign::MiddleCenter;  // where the text sits in the rect
    TextEffect effect = TextEffect::None;
    Color effectColor{0, 0, 0, 0.75f};
    float effectDistance = 4;  // shadow drop / outline width, canvas units
    // Sprites of "<sprite=N>"; the default atlas when null.
    const SpriteAtlas* spriteAsset = nullptr;

    // printf-style, into the label's own buffer (no allocation once it is big enough).
    void SetText(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
    void Draw(const UIDrawContext& ctx) override;
    // Width and height of the text at this size, inline sprites included.
    Vec2 Measure() const;

private:
    void DrawRuns(Canvas2D& canvas, Vec2 origin, float size, const Color& c, bool sprites) const;
};

}  // namespace eng
