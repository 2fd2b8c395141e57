#pragma once
// ThreatArrows: a small arrow at the screen's edge for every threat that is
// off screen: each living enemy of the active section and each shot's
// warning disc (a ThreatMarker on them gives the colour). The arrow sits
// where the line from the hero to the threat leaves the screen, points at
// it, and fades out as the threat comes into view. The HUD draws it under
// its labels; it takes no touches.
#include <array>

#include "engine/core/MathUtil.h"
#include "engine/ui/Graphic.h"

namespace eng {
class Camera;
}

namespace Kovalt::UI {

class ThreatArrows : public eng::Graphic {
public:
    static constexpr int kMaxArrows = 24;

    struct Arrow {
        eng::Vec2 position{0};   // canvas units, y down
        eng::Vec2 direction{0};  // unit, towards the threat
        eng::Color color{1};     // alpha included
    };

    float size = 64;        // arrow length, canvas units
    float margin = 60;      // kept clear of the screen's edges
    float visibleInset = 40;  // a threat this far inside the edge counts as in view (no arrow)
    float fadeDistance = 160;  // from in view to a full arrow, canvas units

    ThreatArrows();

    // The arrows of this frame (those with some alpha left).
    const Arrow* arrows() const { return arrows_.data(); }
    int arrowCount() const { return count_; }

    // Gathers the arrows from the main camera's view (also headless).
    void LateUpdate() override;
    void Draw(const eng::UIDrawContext& ctx) override;

private:
    void Consider(const eng::Camera& cam, eng::Vec2 origin, const eng::Vec3& world, const eng::Color& color);
    std::array<Arrow, kMaxArrows> arrows_{};
    int count_ = 0;
};

}  // namespace Kovalt::UI
