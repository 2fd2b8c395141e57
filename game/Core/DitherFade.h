#pragma once
// DitherFade: fades a scenery object out while the camera is close to it, so
// walls and pillars between the camera and the fight do not hide the hero.
// After every frame's updates it maps the squared camera distance onto the
// material's "_Opacity" (a screen-door dither), smoothed, never below 0.3.
// A material without "_Opacity" is left alone.
#include <cstdint>

#include "engine/core/Component.h"
#include "engine/core/Hash.h"
#include "engine/core/Object.h"

namespace eng {
class Camera;
class MeshRenderer;
}

namespace Kovalt {

class DitherFade : public eng::Component {
public:
    static inline const int32_t _Opacity = eng::StringToHash("_Opacity");
    static constexpr float kMinOpacity = 0.3f;
    static constexpr float kFadeRate = 10;

    float minDistance = 3;   // squared camera distance that maps to opacity 0 (before the floor)
    float maxDistance = 13;  // squared camera distance that maps to opacity 1
    bool debug = false;      // log the squared distance and the target opacity every frame

    float opacity() const { return ditherValue; }
    bool fades() const { return hasOpacity; }

    void Awake() override;
    void Start() override;
    void LateUpdate() override;

private:
    eng::Ref<eng::MeshRenderer> render;
    eng::Ref<eng::Camera> cam;
    float ditherValue = 1;
    bool hasOpacity = false;
};

}  // namespace Kovalt
