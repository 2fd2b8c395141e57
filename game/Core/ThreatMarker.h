#pragma once
// ThreatMarker: marks an object that can hurt the hero (an enemy's body, the
// warning disc of a shot) with the colour of the arrow that points at it
// from the screen's edge while it is off screen (UI::ThreatArrows). The
// enabled markers are listed in All(); an enemy's marker counts only while
// its fighter stands in the registry's active section (the arrows check).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/MathUtil.h"

namespace Kovalt {

class ThreatMarker : public eng::Component {
public:
    ~ThreatMarker() override;

    eng::Color color{1, 0.3f, 0.2f, 1};
    // How high above the object's origin the arrow aims (a fighter's chest).
    float height = 0;
    // On a fighter's body: only the registry's enemies get an arrow.
    bool fighter = false;

    static const std::vector<ThreatMarker*>& All();
    void OnEnable() override;
    void OnDisable() override;

private:
    size_t slot_ = SIZE_MAX;
};

}  // namespace Kovalt
