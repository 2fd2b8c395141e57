#pragma once
// UICanvas: the root of a UI tree. Every active canvas of a world is drawn at
// the end of each frame (by the EventSystem, into the renderer's Canvas2D),
// lower sortOrder first; inside a canvas parents draw before children and
// earlier siblings before later ones, so the last drawn is the topmost and
// takes the press. The root spans the whole reference canvas.
//
// Objects are found by name through the tree (the bot presses buttons this
// way): UICanvas::FindObject(world, "Play") -> its RectTransform gives the
// canvas position to tap (CanvasCenter).
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/MathUtil.h"

namespace eng {

class Canvas2D;
class Graphic;
class RectTransform;
class World;

class UICanvas : public Component {
public:
    UICanvas();
    ~UICanvas() override;
    int sortOrder = 0;

    void OnEnable() override;
    void OnDisable() override;

    // Draws this world's active canvases.
    static void DrawAll(World& world, Canvas2D& canvas);
    // The topmost active raycast-target graphic under a canvas point, or null.
    static Graphic* Raycast(World& world, Vec2 canvasPoint);
    // The first active object of this name under any active canvas, or null.
    // A path "Popup/Close" finds Close under the first active Popup.
    static GameObject* FindObject(World& world, std::string_view path);
    // Active canvases of a world, lowest sortOrder first.
    static const std::vector<UICanvas*>& Sorted(World& world);

private:
    size_t slot_ = SIZE_MAX;
};

}  // namespace eng
