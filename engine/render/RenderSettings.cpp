/*
 * Fills the scene look from a theme; Current makes the one shared set on first use.
 */
#include "engine/render/RenderSettings.h"

namespace eng {

void RenderSettings::ApplyTheme(const Theme& t) {
    skybox = Material::Sky(t.skyTop, t.skyHorizon, t.skyBottom);
    fogColor = t.fogColor;
    fogStartDistance = t.fogStart;
    fogEndDistance = t.fogEnd;
}

void RenderSettings::Reset() {
    *this = RenderSettings{};
    // Default members leave skybox null; this makes the Sky material.
    ApplyTheme(Theme{});
}

RenderSettings& RenderSettings::Current() {
    static RenderSettings settings = [] {
        RenderSettings s;
        s.Reset();
        return s;
    }();
    return settings;
}

}  // namespace eng
