/*
 * Walks the object trees of the enabled canvases to draw them, to find the graphic under a point
 * and to find an object by name. All three start from Sorted, which filters the registry that
 * OnEnable fills and OnDisable empties. Drawing and hit-testing derive a node's size and map from
 * its parent's in the same way, but hit-testing runs in the reverse order, so what is drawn last
 * is hit first.
 */
#include "engine/ui/UICanvas.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/render/Canvas2D.h"
#include "engine/render/RenderRegistry.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"

namespace eng {

namespace {
detail::Registry<UICanvas>& Canvases() {
    static detail::Registry<UICanvas> r;
    return r;
}
std::vector<UICanvas*>& SortedScratch() {
    static std::vector<UICanvas*> v = [] {
        std::vector<UICanvas*> s;
        s.reserve(64);
        return s;
    }();
    return v;
}

// The frame of one object: its size and local-to-canvas map (an object
// without a RectTransform keeps its parent's).
void Frame(const GameObject& go, Vec2 parentSize, const Affine2& parentMap, Vec2& size, Affine2& map,
           RectTransform*& rt) {
    rt = go.GetComponent<RectTransform>();
    if (!rt) {
        size = parentSize;
        map = parentMap;
        return;
    }
    size = rt->SizeIn(parentSize);
    map = parentMap * rt->ToParent(parentSize);
}

// alpha goes down by value: a disabled button dims its own graphic and everything below it, not
// its siblings. Nested ones multiply, so 0.5 inside 0.5 draws at 0.25.
void DrawNode(GameObject& go, Canvas2D& canvas, Vec2 parentSize, const Affine2& parentMap, float alpha) {
    if (!go.activeInHierarchy()) return;
    Vec2 size;
    Affine2 map;
    RectTransform* rt;
    Frame(go, parentSize, parentMap, size, map, rt);
    if (rt)
        if (auto* b = dynamic_cast<Button*>(rt->handler()); b && !b->interactable) alpha *= b->disabledAlpha;
    Graphic* g = rt ? rt->graphic() : go.GetComponent<Graphic>();
    if (g && g->enabled()) {
        UIDrawContext ctx{&canvas, map, size, alpha};
        g->Draw(ctx);
    }
    for (Transform* c : go.transform().children()) DrawNode(*c->gameObject(), canvas, size, map, alpha);
}

// Children are tried last to first and before the node's own graphic, the mirror of DrawNode. The
// parent's rectangle is not tested first, so a child that sticks out of it can still be hit.
Graphic* HitNode(GameObject& go, Vec2 p, Vec2 parentSize, const Affine2& parentMap) {
    if (!go.activeInHierarchy()) return nullptr;
    Vec2 size;
    Affine2 map;
    RectTransform* rt;
    Frame(go, parentSize, parentMap, size, map, rt);
    const auto& kids = go.transform().children();
    for (size_t i = kids.size(); i-- > 0;)
        if (Graphic* g = HitNode(*kids[i]->gameObject(), p, size, map)) return g;
    Graphic* g = rt ? rt->graphic() : go.GetComponent<Graphic>();
    // A map with determinant 0, as from a scale of 0, has no inverse, so it is ruled out before
    // Inverse() is called.
    if (!g || !g->enabled() || !g->raycastTarget || glm::determinant(map.m) == 0) return nullptr;
    return g->RaycastLocal(map.Inverse().Apply(p), size) ? g : nullptr;
}

// Depth first, a parent before its children; an inactive object hides its whole subtree from the
// search.
GameObject* FindNode(GameObject& go, std::string_view name) {
    if (!go.activeInHierarchy()) return nullptr;
    if (go.name == name) return &go;
    for (Transform* c : go.transform().children())
        if (GameObject* f = FindNode(*c->gameObject(), name)) return f;
    return nullptr;
}
}  // namespace

UICanvas::UICanvas() = default;
UICanvas::~UICanvas() { Canvases().Remove(slot_); }
void UICanvas::OnEnable() { Canvases().Add(this, slot_); }
void UICanvas::OnDisable() { Canvases().Remove(slot_); }

// The result is the shared scratch list: the next call, for whichever world, overwrites it, so it
// must not be kept or used across another call.
const std::vector<UICanvas*>& UICanvas::Sorted(World& world) {
    auto& v = SortedScratch();
    v.clear();
    for (UICanvas* c : Canvases().items())
        if (&c->world() == &world && c->isActiveAndEnabled()) v.push_back(c);
    // A handful of canvases: an insertion sort keeps equal orders in place and allocates nothing.
    for (size_t i = 1; i < v.size(); ++i)
        for (size_t j = i; j > 0 && v[j]->sortOrder < v[j - 1]->sortOrder; --j) std::swap(v[j], v[j - 1]);
    return v;
}

void UICanvas::DrawAll(World& world, Canvas2D& canvas) {
    for (UICanvas* c : Sorted(world)) DrawNode(*c->gameObject(), canvas, Canvas::ReferenceSize(), Affine2{}, 1);
}

Graphic* UICanvas::Raycast(World& world, Vec2 p) {
    const auto& v = Sorted(world);
    for (size_t i = v.size(); i-- > 0;)
        if (Graphic* g = HitNode(*v[i]->gameObject(), p, Canvas::ReferenceSize(), Affine2{})) return g;
    return nullptr;
}

GameObject* UICanvas::FindObject(World& world, std::string_view path) {
    // "A/B": the first active B under the first active A.
    const size_t slash = path.find('/');
    // Without a slash the count is npos, which takes the whole path.
    const std::string_view first = path.substr(0, slash);
    for (UICanvas* c : Sorted(world)) {
        GameObject* g = FindNode(*c->gameObject(), first);
        if (!g) continue;
        std::string_view rest = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
        while (g && !rest.empty()) {
            // Each further part is searched at any depth below g, but not at g itself. If a part
            // is not found, the search moves on to the next canvas and does not try a second match
            // of the first name in this one.
            const size_t s = rest.find('/');
            const std::string_view part = rest.substr(0, s);
            GameObject* next = nullptr;
            for (Transform* ch : g->transform().children())
                if ((next = FindNode(*ch->gameObject(), part))) break;
            g = next;
            rest = s == std::string_view::npos ? std::string_view() : rest.substr(s + 1);
        }
        if (g) return g;
    }
    return nullptr;
}

}  // namespace eng
