#pragma once
// Views the fighters talk to that other parts of the game implement (the
// floating health bar, the slash anchors around a fighter). A component that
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

// The anchors around a fighter where its slash effects are placed.
class SlashAnchors {
public:
    virtual ~SlashAnchors() = default;
    // The anchor of `type`; null when the fighter has none.
    virtual eng::Transform* GetPosition(SlashType type) = 0;
    // Index into the effect manager's slash templates.
    virtual int slashId() const = 0;
};

}  // namespace Kovalt
