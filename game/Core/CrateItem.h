#pragma once
// CrateItem: an item inside a crate. Half a second of game time after it
// first shows up it can be picked up; the first character to enter its
// trigger volume then takes it (Character::PickUpItem) and the item is gone.
#include "engine/core/Component.h"
#include "engine/core/Routine.h"
#include "game/Core/Types.h"

namespace Kovalt {

class CrateItem : public eng::Component {
public:
    ItemType type = ItemType::Attack;
    bool canPick() const { return canPick_; }

    void Start() override;
    void OnTriggerEnter(eng::Collider* other) override;

private:
    eng::Routine WaitPickable();
    bool canPick_ = false;
};

}  // namespace Kovalt
