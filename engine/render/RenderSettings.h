#pragma once
// RenderSettings: the scene-wide look (sky, fog, shadows), changed at run
// time by themes. One set for the running game; scene loads keep it.
#include <memory>

#include "engine/core/MathUtil.h"
#include "engine/render/Material.h"

namespace eng {

enum class FogMode { Linear, ExponentialSquared };
enum class ShadowMode { ShadowMap, Blob, Off };

// A theme's colours in one record (an arena theme sets these).
struct Theme {
    Color skyTop{0.23f, 0.45f, 0.78f, 1};
    Color skyHorizon{0.78f, 0.86f, 0.93f, 1};
    Color skyBottom{0.55f, 0.6f, 0.65f, 1};
    Color fogColor{0.74f, 0.82f, 0.9f, 1};
    float fogStart = 25;
    float fogEnd = 90;
};

struct RenderSettings {
    // A Sky material ("_TopColor", "_HorizonColor", "_BottomColor"); cameras
    // that clear to the skybox draw it. Null: clear to the fog colour.
    std::shared_ptr<Material> skybox;

    bool fog = true;
    FogMode fogMode = FogMode::Linear;
    Color fogColor{0.74f, 0.82f, 0.9f, 1};
    float fogStartDistance = 25;
    float fogEndDistance = 90;
    float fogDensity = 0.02f;

    // Shadows: a shadow map of the directional light over the area the camera
    // looks at (every opaque renderer with castShadows casts, lit surfaces
    // receive), or soft blobs on a horizontal plane, or none.
    ShadowMode shadows = ShadowMode::ShadowMap;
    // Shadow map: half the side of the square it covers, centred where the
    // main camera's view meets the shadow plane, and its size in texels:
    // 1024 over 44 m is 4.3 cm a texel, about what a pixel of a phone-sized
    // view covers there (a 4 MB depth texture; 2048 took 16 MB).
    float shadowDistance = 22;
    int shadowMapSize = 1024;
    // How much of the direct light a shadow takes away (map), or how dark a
    // blob is at its middle.
    float shadowStrength = 0.6f;
    // The ground height shadows are placed for: blobs lie on it, the shadow
    // map centres on it.
    float shadowPlaneHeight = 0;
    // Blobs: objects this far above the plane cast none.
    float shadowMaxHeight = 8;

    // Sets the skybox (a new Sky material) and fog from a theme.
    void ApplyTheme(const Theme& t);

    // Back to the engine's defaults (the default theme).
    void Reset();

    static RenderSettings& Current();
};

}  // namespace eng
