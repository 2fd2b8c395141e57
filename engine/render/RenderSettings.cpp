#include "engine/render/RenderSettings.h"

namespace eng {

void RenderSettings::ApplyTheme(const Theme& t) {
    skybox = Material::Sky(t.skyTop, t.skyHorizon, t.skyBottom);
    fogColor = t.fogColor;
    fogStartDistance = t.fogStart;
    fogEndDistance = t.fogEnd;
}

RenderSettings& RenderSettings::Current() {
    static RenderSettings settings = [] {
        RenderSettings s;
        s.ApplyTheme(Theme{});
        return s;
    }();
    return settings;
}

}  // namespace eng
