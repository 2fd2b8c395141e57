#pragma once
// Graphics of the UI tree: what a UI element draws inside its RectTransform.
//   Image  — a plain colour, a sprite, a nine-sliced (rounded) panel, or a
//            sprite filled partially: horizontal, vertical or radial.
//   Text   — a label with size, colour, alignment inside its rectangle, a
//            drop shadow or an outline, and inline sprites ("<sprite=0>").
// A graphic with raycastTarget takes the pointer presses that land on it
// (Text does not by default); see EventSystem.
#include <string>
#include <string_view>

#include "engine/core/Component.h"
#include "engine/render/Canvas2D.h"
#include "engine/ui/RectTransform.h"

namespace eng {

struct Sprite;
class SpriteAtlas;

// What a graphic draws into: the canvas, its local-to-canvas map, its size
// and the alpha inherited from disabled buttons above it.
struct UIDrawContext {
    Canvas2D* canvas = nullptr;
    Affine2 toCanvas;
    Vec2 size{0};
    float alpha = 1;
};

class Graphic : public Component {
public:
    Color color{1};
    bool raycastTarget = true;

    virtual void Draw(const UIDrawContext& ctx) = 0;
    // Local space point test for raycasts (the whole rectangle by default).
    virtual bool RaycastLocal(Vec2 local, Vec2 size) const {
        return local.x >= 0 && local.y >= 0 && local.x <= size.x && local.y <= size.y;
    }

protected:
    // A textured axis-aligned rectangle of local space, mapped to the canvas.
    static void Quad(const UIDrawContext& ctx, Vec2 p0, Vec2 p1, Vec2 uv0, Vec2 uv1, const Color& c,
                     const Texture* tex);
};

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

// Draws a DynamicJoystick on the same object: its ring and handle, only
// while the ring shows (under the finger).
class JoystickView : public Graphic {
public:
    JoystickView();
    Color ringColor{1, 1, 1, 0.35f};
    Color handleColor{1, 1, 1, 0.7f};
    float handleRadius = 60;
    void Draw(const UIDrawContext& ctx) override;

private:
    const Sprite* ring_ = nullptr;
    const Sprite* disc_ = nullptr;
};

}  // namespace eng
