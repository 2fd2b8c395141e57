/*
 * Builds UI elements as objects in the parent's world, giving each its RectTransform before any
 * drawable component. Rect, Panel, Icon and Label all place themselves through Node and return the
 * component they added, whose gameObject() serves as parent for further elements. Parents are
 * dereferenced unchecked, so they must not be null, except in CanvasRoot.
 */
#include "engine/ui/Builder.h"

#include "engine/ui/SpriteAtlas.h"

namespace eng::ui {

GameObject* CanvasRoot(World& world, std::string name, int sortOrder, Transform* parent) {
    GameObject* go = world.CreateObject(std::move(name), parent);
    go->AddComponent<RectTransform>()->Fill();
    go->AddComponent<UICanvas>()->sortOrder = sortOrder;
    return go;
}

// Anchor {0.5, 1} with pos {0, -60} puts the element's bottom centre 60 units above the parent's
// bottom edge.
GameObject* Node(GameObject* parent, std::string name, Vec2 anchor, Vec2 pos, Vec2 size) {
    GameObject* go = parent->world().CreateObject(std::move(name), &parent->transform());
    go->AddComponent<RectTransform>()->Pin(anchor, pos, size);
    return go;
}

GameObject* FillNode(GameObject* parent, std::string name, float inset) {
    GameObject* go = parent->world().CreateObject(std::move(name), &parent->transform());
    go->AddComponent<RectTransform>()->Fill(inset);
    return go;
}

Image* Rect(GameObject* parent, std::string name, Vec2 anchor, Vec2 pos, Vec2 size, Color color) {
    Image* img = Node(parent, std::move(name), anchor, pos, size)->AddComponent<Image>();
    img->color = color;
    return img;
}

Image* Panel(GameObject* parent, std::string name, Vec2 anchor, Vec2 pos, Vec2 size, Color color, float radius,
             bool edge) {
    GameObject* go = Node(parent, std::move(name), anchor, pos, size);
    // Without a default atlas the sprite stays null and the panel is still created.
    const Sprite* panel = SpriteAtlas::Default() ? SpriteAtlas::Default()->Find("panel") : nullptr;
    Image* img = go->AddComponent<Image>();
    img->color = color;
    img->sprite = panel;
    img->type = ImageType::Sliced;
    // Radius 40 gives a border scale of 1; the default 28 gives 0.7.
    img->borderScale = radius / 40.0f;
    if (edge) {
        img->edge = 6;
        // Each channel drops to 60%, so a red of 246 becomes about 148. Alpha is fixed at 1, which
        // keeps the edge opaque on a translucent panel.
        img->edgeColor = Color(color.r * 0.6f, color.g * 0.6f, color.b * 0.6f, 1);
    }
    return img;
}

Image* Icon(GameObject* parent, std::string name, std::string_view sprite, Vec2 anchor, Vec2 pos, Vec2 size,
            Color color) {
    Image* img = Node(parent, std::move(name), anchor, pos, size)->AddComponent<Image>();
    img->SetSprite(sprite);
    img->color = color;
    img->preserveAspect = true;
    // Lets pointer hits pass through to what lies beneath, such as a button carrying the icon.
    img->raycastTarget = false;
    return img;
}

Text* Label(GameObject* parent, std::string name, std::string_view text, float size, Vec2 anchor, Vec2 pos,
            Vec2 boxSize, Color color, TextAlign align, TextEffect effect) {
    Text* t = Node(parent, std::move(name), anchor, pos, boxSize)->AddComponent<Text>();
    // Copied, so the caller's view need not outlive this call.
    t->text = std::string(text);
    t->fontSize = size;
    t->color = color;
    t->alignment = align;
    t->effect = effect;
    return t;
}

}  // namespace eng::ui
