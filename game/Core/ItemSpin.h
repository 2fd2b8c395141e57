#pragma once
#include "engine/core/Component.h"

namespace Kovalt {

// Turns and bobs an item so it reads as something to take.
class ItemSpin : public eng::Component {
public:
    float degreesPerSecond = 120;
    float bobHeight = 0.12f;
    void Update() override;

private:
    float t_ = 0;
    float baseY_ = 0;
    bool started_ = false;
};

}  // namespace Kovalt
