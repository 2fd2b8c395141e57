#pragma once
// Graphic: the base of what a UI element draws inside its RectTransform
// (Image, Text, JoystickView). A graphic with raycastTarget takes the pointer
// presses that land on it (Text does not by default); see EventSystem.

#include "engine/core/Component.h"
#include "engine/render/Canvas2D.h"
#include "engine/ui/RectTransform.h"

namespace eng {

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

}  // namespace eng
