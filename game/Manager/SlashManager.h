#pragma once
// SlashManager: the anchor points around a character where the slash effects
// of its attacks appear, and which slash effect template it uses.
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "game/Core/Types.h"

namespace Kovalt::Manager {

class SlashManager : public eng::Component {
public:
    using SlashType = Kovalt::SlashType;

    int slashId = 0;  // index of the character's slash effect template
    eng::Ref<eng::GameObject> up, down, left, right, upRight, upLeft, downRight, downLeft;

    // The anchor of that name; null for None (and any other value).
    eng::GameObject* GetPosition(SlashType slashType) const;
};

}  // namespace Kovalt::Manager
