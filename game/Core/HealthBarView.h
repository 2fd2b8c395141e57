#pragma once
// HealthBarView: the floating health bar as the fighters see it; the UI
// implements it. A component that derives from eng::Component and from this
// is found on the character's object or its children by a cross-cast, so the
// fighters need no header of the implementing class.

namespace Kovalt {

// The floating health bar of a character.
class HealthBarView {
public:
    virtual ~HealthBarView() = default;
    // amount = health / maxHealth; shieldAmount = shield / (maxHealth / 2).
    virtual void UpdateHealthBar(float amount, float shieldAmount) = 0;
};

}  // namespace Kovalt
