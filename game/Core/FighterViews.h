#pragma once
// Views the fighters talk to that other parts of the game implement (the
// floating health bar). A component that
// derives from eng::Component and from one of these is found on the
// character's object or its children by a cross-cast, so the fighters need
// no header of the implementing class.
#include "engine/core/Transform.h"
#include "game/Core/Types.h"

namespace Kovalt {

// The floating health bar of a character.
class HealthBarView {
public:
    virtual ~HealthBarView() = default;
    // amount = health / maxHealth; shieldAmount = shield / (maxHealth / 2).
    virtual void UpdateHealthBar(float amount, float shieldAmount) = 0;
};

}  // namespace Kovalt
