/*
 * Turns anchors, pivot and offsets into sizes and affine maps, climbing from an element to canvas
 * units. The canvas queries ask UIParentFrame for the parent's frame, and it calls the parent's
 * own Size and LocalToCanvas, so the recursion ends at an element with no RectTransform above it.
 * Geometry is worked out afresh on each call; just the component lookups are cached, behind
 * Refresh. HorizontalLayout writes child anchors and positions that these maps read afterwards.
 */
#include "engine/ui/RectTransform.h"

#include "engine/core/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"

namespace eng {

RectTransform& RectTransform::Pin(Vec2 anchor, Vec2 pos, Vec2 size) {
    anchorMin = anchorMax = pivot = anchor;
    anchoredPosition = pos;
    sizeDelta = size;
    return *this;
}

RectTransform& RectTransform::Fill(float inset) {
    anchorMin = Vec2(0);
    anchorMax = Vec2(1);
    pivot = Vec2(0.5f);
    anchoredPosition = Vec2(0);
    sizeDelta = Vec2(-2 * inset);
    return *this;
}

// Example without scale or rotation: Fill(20) in a 1000 x 500 parent gives size 960 x 460 and
// pivot point (500, 250), so the translation is (500 - 480, 250 - 230) = (20, 20), the inset
// corner.
Affine2 RectTransform::ToParent(Vec2 parentSize) const {
    const Vec2 size = SizeIn(parentSize);
    const Vec2 a0 = anchorMin * parentSize, a1 = anchorMax * parentSize;
    const Vec2 pivotInParent = a0 + (a1 - a0) * pivot + anchoredPosition;
    // Scale and the rotation as seen on screen: the transform's x/y plane
    // with y flipped to the canvas' downward axis.
    const Transform& tr = transform();
    const Vec3 s = tr.localScale();
    const glm::mat3 r = glm::mat3_cast(tr.localRotation());
    // Flipping y on both sides of a rotation negates its off-diagonal terms; glm indexes columns
    // first.
    glm::mat2 rot{r[0][0], -r[0][1], -r[1][0], r[1][1]};
    glm::mat2 m = rot * glm::mat2(s.x, 0, 0, s.y);
    const Vec2 pivotLocal = size * pivot;
    // Taking the mapped pivot off the translation keeps the pivot in place whatever the scale or
    // rotation.
    return {m, pivotInParent - m * pivotLocal};
}

void UIParentFrame(const Transform& t, Vec2& size, Affine2& toCanvas) {
    // Ancestors without a RectTransform are stepped over, so their own scale and rotation do not
    // reach the map.
    const Transform* p = t.parent();
    while (p && !p->gameObject()->GetComponent<RectTransform>()) p = p->parent();
    if (!p) {
        size = Canvas::ReferenceSize();
        toCanvas = Affine2{};
        return;
    }
    auto* prt = p->gameObject()->GetComponent<RectTransform>();
    size = prt->Size();
    toCanvas = prt->LocalToCanvas();
}

Vec2 RectTransform::Size() const {
    Vec2 ps;
    Affine2 pm;
    UIParentFrame(transform(), ps, pm);
    return SizeIn(ps);
}

Affine2 RectTransform::LocalToCanvas() const {
    Vec2 ps;
    Affine2 pm;
    UIParentFrame(transform(), ps, pm);
    return pm * ToParent(ps);
}

Vec2 RectTransform::CanvasCenter() const {
    Vec2 ps;
    Affine2 pm;
    UIParentFrame(transform(), ps, pm);
    return (pm * ToParent(ps)).Apply(SizeIn(ps) * 0.5f);
}

bool RectTransform::ContainsCanvasPoint(Vec2 p) const {
    Vec2 ps;
    Affine2 pm;
    UIParentFrame(transform(), ps, pm);
    const Affine2 m = pm * ToParent(ps);
    // An element scaled to zero on an axis has no inverse map and is hit nowhere.
    if (glm::determinant(m.m) == 0) return false;
    const Vec2 l = m.Inverse().Apply(p);
    const Vec2 size = SizeIn(ps);
    return l.x >= 0 && l.y >= 0 && l.x <= size.x && l.y <= size.y;
}

void RectTransform::Refresh() const {
    const auto& comps = gameObject()->components();
    // The has flags tell "never had one" from "had one, now destroyed"; without them an object
    // with no graphic would search again on each call.
    const bool stale = (hasGraphic_ && !graphic_) || (hasHandler_ && !handler_);
    if (comps.size() == seenComponents_ && !stale) return;
    seenComponents_ = comps.size();
    graphic_.Reset();
    handler_.Reset();
    hasGraphic_ = hasHandler_ = false;
    for (auto& c : comps) {
        if (!hasGraphic_ && dynamic_cast<Graphic*>(c.get())) graphic_ = c.get(), hasGraphic_ = true;
        if (auto* h = hasHandler_ ? nullptr : dynamic_cast<PointerHandler*>(c.get())) {
            handler_ = c.get();
            handlerPtr_ = h;
            hasHandler_ = true;
        }
    }
}

Graphic* RectTransform::graphic() const {
    Refresh();
    return static_cast<Graphic*>(graphic_.get());
}

PointerHandler* RectTransform::handler() const {
    Refresh();
    // handlerPtr_ is a raw pointer, so it may be used just while the checked handle still
    // resolves.
    return handler_ ? handlerPtr_ : nullptr;
}

}  // namespace eng

namespace eng {

void HorizontalLayout::Arrange() {
    float total = 0;
    int n = 0;
    for (Transform* c : transform().children()) {
        auto* rt = c->gameObject()->GetComponent<RectTransform>();
        if (!rt || !c->gameObject()->activeSelf()) continue;
        total += rt->sizeDelta.x;
        ++n;
    }
    if (n == 0) return;
    total += spacing * float(n - 1);
    // Example: widths 100 and 50 with spacing 12 total 162, so the left edges are -81 and 31 and
    // the row ends at 81.
    float x = -total * 0.5f;
    for (Transform* c : transform().children()) {
        auto* rt = c->gameObject()->GetComponent<RectTransform>();
        if (!rt || !c->gameObject()->activeSelf()) continue;
        // Centred on the row's middle, left to right.
        rt->anchorMin = rt->anchorMax = Vec2(0.5f);
        rt->pivot = Vec2(0, 0.5f);
        rt->anchoredPosition = Vec2(x, 0);
        x += rt->sizeDelta.x + spacing;
    }
}

}  // namespace eng
