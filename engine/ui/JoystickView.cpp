/*
 * Draws the ring and handle of the joystick on the same object straight in canvas units, bypassing
 * its own rectangle's transform; only the inherited alpha is taken from the context.
 */
#include "engine/ui/JoystickView.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/ui/DynamicJoystick.h"
#include "engine/ui/SpriteAtlas.h"

namespace eng {

// Receivers are offered only presses that no graphic took, so a view that caught them would block
// its own joystick.
JoystickView::JoystickView() { raycastTarget = false; }

void JoystickView::Draw(const UIDrawContext& ctx) {
    auto* js = GetComponent<DynamicJoystick>();
    if (!js || !js->isActiveAndEnabled() || !js->ringVisible()) return;
    // Sprites are looked up until both are found and then kept, so handleSprite has to be set
    // before the first draw.
    if (!ring_ || !handle_) {
        if (SpriteAtlas* atlas = SpriteAtlas::Default()) {
            ring_ = atlas->Find("ring");
            handle_ = atlas->Find(handleSprite);
        }
    }
    auto circle = [&](Vec2 c, float r, const Sprite* sp, Color col) {
        col.a *= ctx.alpha;
        const Vec2 p[4] = {{c.x - r, c.y - r}, {c.x - r, c.y + r}, {c.x + r, c.y + r}, {c.x + r, c.y - r}};
        const Vec2 uv0 = sp ? sp->uv0 : Vec2(0), uv1 = sp ? sp->uv1 : Vec2(1);
        const Vec2 uv[4] = {uv0, {uv0.x, uv1.y}, uv1, {uv1.x, uv0.y}};
        ctx.canvas->DrawQuad(p, uv, col, sp ? sp->texture : nullptr);
    };
    // The joystick works in canvas units already.
    circle(js->ringPosition(), js->ringRadius, ring_, ringColor);
    if (handleEdgeColor.a > 0) {
        // The same shape a little larger and a little smaller shows past
        // both of its edges.
        circle(js->handlePosition(), handleRadius * 1.08f, handle_, handleEdgeColor);
        // At radius 60 the edge copies are 64.8 and 55.2.
        circle(js->handlePosition(), handleRadius * 0.92f, handle_, handleEdgeColor);
    }
    circle(js->handlePosition(), handleRadius, handle_, handleColor);
}

}  // namespace eng
