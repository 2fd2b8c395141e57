#pragma once
// DirectionalLight: the scene's sun. It shines along its object's +z; the
// first enabled light on an active object lights the scene.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/MathUtil.h"

namespace eng {

class DirectionalLight : public Component {
public:
    ~DirectionalLight() override;

    Color color{1, 0.96f, 0.9f, 1};
    float intensity = 1.0f;
    // Light that reaches every surface: sky colour from above, ground colour
    // from below, blended by the surface normal.
    Color ambientSky{0.36f, 0.4f, 0.48f, 1};
    Color ambientGround{0.2f, 0.18f, 0.16f, 1};

    // The direction the light travels, in world space.
    Vec3 direction() const;

    static DirectionalLight* Main();

    void OnEnable() override;
    void OnDisable() override;

private:
    size_t registrySlot_ = SIZE_MAX;
};

}  // namespace eng
