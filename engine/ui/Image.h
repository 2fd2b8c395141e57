#pragma once
// Image: a plain colour, a sprite, a nine-sliced (rounded) panel, or a
// sprite filled partially: horizontal, vertical or radial.
#include <string_view>

#include "engine/ui/Graphic.h"

namespace eng {

struct Sprite;

enum class ImageType { Simple, Sliced, Filled };
enum class ImageFill { Horizontal, Vertical, Radial360 };

class Image : public Graphic {
public:
    const Sprite* sprite = nullptr;  // null: plain colour
    ImageType type = ImageType::Simple;
    ImageFill fillMethod = ImageFill::Horizontal;
    float fillAmount = 1;  // 0..1, for Filled
    // Horizontal: 0 fills from the left, 1 from the right. Vertical: 0 from
    // the bottom, 1 from the top. Radial: 0 bottom, 1 right, 2 top, 3 left.
    int fillOrigin = 0;
    bool fillClockwise = true;
    // Sliced borders are drawn at their pixel size times this (so one panel
    // sprite gives every corner radius).
    float borderScale = 1;
    bool preserveAspect = false;  // Simple: fit the sprite's aspect inside the rect
    // A darker copy `edge` units below the image, drawn under it (buttons
    // look pressable); its alpha follows the image's.
    float edge = 0;
    Color edgeColor{0, 0, 0, 1};

    // The sprite named in the default atlas (null if there is none).
    Image& SetSprite(std::string_view atlasName);
    void Draw(const UIDrawContext& ctx) override;

private:
    void DrawSliced(const UIDrawContext& ctx, const Color& c);
    void DrawRadial(const UIDrawContext& ctx, const Color& c);
};

}  // namespace eng
