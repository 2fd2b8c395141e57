#pragma once
// WeaponInfo: on a ranged character, the point its projectiles start from:
// the position and rotation of firePoint.
#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace Kovalt {

class WeaponInfo : public eng::Component {
public:
    eng::Ref<eng::GameObject> firePoint;
};

}  // namespace Kovalt
