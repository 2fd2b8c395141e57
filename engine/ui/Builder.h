#pragma once
// Compact construction of UI trees in code: each call makes one named object
// under a parent, with its RectTransform set, and returns what it added.
//
//     auto* root = ui::CanvasRoot(world, "MainCanvas", 10);
//     auto* panel = ui::Panel(root, "Panel", {0.5f, 0.5f}, {0, 0}, {900, 600}, ui::Rgb(0x1E2A44, 0.92f));
//     ui::Label(panel, "Title", "LEVEL 1", 96, {0.5f, 0}, {0, 60}, {800, 110});
//     auto* play = ui::MakeButton<Button>(panel, "Play", {0.5f, 1}, {0, -60}, {600, 160}, ui::Rgb(0x2ECC71));
//
// Anchors and positions follow RectTransform (fractions from the top left,
// canvas units, y down): Pin(anchor, pos, size) pins the element's own
// `anchor` point to the parent's `anchor` point, offset by `pos`.
#include <string>
#include <string_view>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UICanvas.h"

namespace eng::ui {

// 0xRRGGBB and an alpha.
inline Color Rgb(unsigned hex, float alpha = 1) {
    return Color(float((hex >> 16) & 255) / 255.f, float((hex >> 8) & 255) / 255.f, float(hex & 255) / 255.f, alpha);
}

// A root object with a UICanvas spanning the reference canvas.
GameObject* CanvasRoot(World& world, std::string name, int sortOrder = 0, Transform* parent = nullptr);
// An empty element.
GameObject* Node(GameObject* parent, std::string name, Vec2 anchor, Vec2 pos, Vec2 size);
// An element stretched over its parent (inset on every side).
GameObject* FillNode(GameObject* parent, std::string name, float inset = 0);
// A plain colour rectangle (raycast target).
Image* Rect(GameObject* parent, std::string name, Vec2 anchor, Vec2 pos, Vec2 size, Color color);
// A rounded panel: the nine-sliced "panel" sprite at corner `radius`, with a
// darker 6-unit bottom edge when `edge` (buttons look pressable).
Image* Panel(GameObject* parent, std::string name, Vec2 anchor, Vec2 pos, Vec2 size, Color color,
             float radius = 28, bool edge = false);
// A sprite of the default atlas, fitted into `size`.
Image* Icon(GameObject* parent, std::string name, std::string_view sprite, Vec2 anchor, Vec2 pos, Vec2 size,
            Color color = Color(1));
// A text label; white with a dark shadow unless told otherwise.
Text* Label(GameObject* parent, std::string name, std::string_view text, float size, Vec2 anchor, Vec2 pos,
            Vec2 boxSize, Color color = Color(1), TextAlign align = TextAlign::MiddleCenter,
            TextEffect effect = TextEffect::Shadow);

// A button of type B (Button or a subclass) on a rounded panel; the object
// is named `name` (the name the bot and tests find it by).
template <class B>
B* MakeButton(GameObject* parent, std::string name, Vec2 anchor, Vec2 pos, Vec2 size, Color color,
              float radius = 28) {
    Image* img = Panel(parent, std::move(name), anchor, pos, size, color, radius, true);
    return img->gameObject()->template AddComponent<B>();
}

}  // namespace eng::ui
