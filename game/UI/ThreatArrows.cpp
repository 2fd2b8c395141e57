/*
 * Gathers a fresh list of edge arrows and draws it. LateUpdate empties the list, takes the hero's
 * place on the canvas as the origin and hands the threats to Consider, which drops those well
 * inside the view and stores a position, direction and faded colour for the others. Draw only
 * reads the first count_ entries, so it shows what the last LateUpdate found.
 */
#include "game/UI/ThreatArrows.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/render/Camera.h"
#include "engine/render/Canvas2D.h"
#include "game/Controller/Character.h"
#include "game/Core/ThreatMarker.h"
#include "game/Manager/CharacterManager.h"

namespace Kovalt::UI {

namespace {
constexpr float kW = eng::Canvas2D::kReferenceWidth;
constexpr float kH = eng::Canvas2D::kReferenceHeight;
const eng::Color kEnemyDefault{1, 0.35f, 0.25f, 1};

// Viewport y runs up and canvas y runs down, hence 1 - y: viewport (0.5, 1) becomes the middle of
// the top edge.
eng::Vec2 ToCanvas(const eng::Vec3& viewport) { return {viewport.x * kW, (1 - viewport.y) * kH}; }
}  // namespace

ThreatArrows::ThreatArrows() { raycastTarget = false; }

void ThreatArrows::Consider(const eng::Camera& cam, eng::Vec2 origin, const eng::Vec3& world,
                            const eng::Color& color) {
    // Threats beyond the cap are dropped in order of arrival; enemies come before the other
    // markers.
    if (count_ >= kMaxArrows) return;
    eng::Vec3 v = cam.WorldToViewportPoint(world);
    float outside;
    eng::Vec2 p;
    if (v.z <= cam.nearClipPlane) {
        // Behind the camera the projection turns over: mirror it back, far out.
        p = origin - (ToCanvas(v) - origin) * 100.0f;
        outside = fadeDistance;
    } else {
        p = ToCanvas(v);
        // The largest of four signed distances: positive outside the screen, negative inside it.
        outside = std::max({-p.x, p.x - kW, -p.y, p.y - kH});
    }
    // With an inset of 40 and a fade of 160, a threat 40 inside gets 0, one on the edge 0.25, and
    // one 120 outside 1.
    const float alpha = std::clamp((outside + visibleInset) / fadeDistance, 0.0f, 1.0f);
    if (alpha <= 0.01f) return;
    eng::Vec2 d = p - origin;
    const float len = std::sqrt(d.x * d.x + d.y * d.y);
    if (len < 1e-3f) return;
    d /= len;
    // Where the line from the origin leaves the rectangle the arrows keep to.
    const float inset = margin + size * 0.5f;
    // t becomes the distance to the first side met. Only sides that d heads for are tried, which
    // also avoids dividing by almost zero. For a width of 1000, origin x 500, inset 60 + 32 = 92
    // and d = (1, 0), t is 408 and the arrow sits at x 908.
    float t = 1e9f;
    if (d.x > 1e-6f) t = std::min(t, (kW - inset - origin.x) / d.x);
    if (d.x < -1e-6f) t = std::min(t, (inset - origin.x) / d.x);
    if (d.y > 1e-6f) t = std::min(t, (kH - inset - origin.y) / d.y);
    if (d.y < -1e-6f) t = std::min(t, (inset - origin.y) / d.y);
    // The origin may lie in the border strip, as it is clamped only to the full canvas. t would
    // then be negative and put the arrow behind the origin; the clamps below pull it inside
    // instead.
    t = std::max(t, 0.0f);
    Arrow& a = arrows_[size_t(count_++)];
    a.position = origin + d * t;
    a.position.x = std::clamp(a.position.x, inset, kW - inset);
    a.position.y = std::clamp(a.position.y, inset, kH - inset);
    a.direction = d;
    a.color = color;
    a.color.a *= alpha;
}

void ThreatArrows::LateUpdate() {
    count_ = 0;
    const eng::Camera* cam = eng::Camera::Main();
    auto* cm = Manager::CharacterManager::Instance();
    if (!cam || !cm) return;
    eng::Vec2 origin{kW * 0.5f, kH * 0.5f};
    if (Controller::Character* hero = cm->player()) {
        // Aims one unit above the hero's position. If that point is not in front of the near
        // plane, the origin stays at the screen's centre.
        const eng::Vec3 v = cam->WorldToViewportPoint(hero->transform().position() + eng::Vec3(0, 1, 0));
        if (v.z > cam->nearClipPlane) {
            origin = ToCanvas(v);
            origin.x = std::clamp(origin.x, 0.0f, kW);
            origin.y = std::clamp(origin.y, 0.0f, kH);
        }
    }
    for (const auto& ref : cm->enemies()) {
        Controller::Character* e = ref.get();
        if (!e || e->IsDied || !e->gameObject()->activeInHierarchy()) continue;
        const ThreatMarker* m = e->GetComponent<ThreatMarker>();
        Consider(*cam, origin, e->transform().position() + eng::Vec3(0, m ? m->height : 1, 0),
                 m ? m->color : kEnemyDefault);
    }
    for (const ThreatMarker* m : ThreatMarker::All())
        if (!m->fighter) Consider(*cam, origin, m->transform().position() + eng::Vec3(0, m->height, 0), m->color);
}

void ThreatArrows::Draw(const eng::UIDrawContext& ctx) {
    if (!ctx.canvas) return;
    static const eng::Vec2 uvs[4] = {{0, 0}, {0, 0}, {0, 0}, {0, 0}};
    // For s = 100 the tip lies 55 ahead, the wings 45 back and 50 to either side, and the notch 15
    // back.
    auto shape = [&](const Arrow& a, float s, const eng::Color& c) {
        const eng::Vec2 d = a.direction, n{-d.y, d.x};
        const eng::Vec2 p = ctx.toCanvas.Apply(a.position);
        // A broad arrow head with a notch at its back.
        const eng::Vec2 corners[4] = {p + d * (s * 0.55f), p - d * (s * 0.45f) + n * (s * 0.5f),
                                      p - d * (s * 0.15f), p - d * (s * 0.45f) - n * (s * 0.5f)};
        ctx.canvas->DrawQuad(corners, uvs, c, nullptr);
    };
    for (int i = 0; i < count_; ++i) {
        const Arrow& a = arrows_[size_t(i)];
        eng::Color c = a.color;
        c.a *= ctx.alpha;
        // The larger dark copy goes first, so it shows as a rim around the coloured one.
        shape(a, size * 1.35f, eng::Color(0.05f, 0.07f, 0.12f, c.a * 0.7f));
        shape(a, size, c);
    }
}

}  // namespace Kovalt::UI
