/*
 * Spins an object and bobs it on a sine around the local height it had at its first Update.
 */
#include "game/Core/ItemSpin.h"

#include <cmath>

#include "engine/core/MathUtil.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"

namespace Kovalt {

void ItemSpin::Update() {
    if (!started_) {
        baseY_ = transform().localPosition().y;
        started_ = true;
    }
    const float dt = eng::Time::DeltaTime();
    t_ += dt;
    transform().Rotate(eng::Vec3(0, degreesPerSecond * dt, 0));
    eng::Vec3 p = transform().localPosition();
    // Computed from baseY_ rather than added to the current height, so the bob cannot drift.
    p.y = baseY_ + bobHeight * std::sin(t_ * 3.0f);
    transform().SetLocalPosition(p);
}

}  // namespace Kovalt
