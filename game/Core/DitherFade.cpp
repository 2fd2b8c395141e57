#include "game/Core/DitherFade.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/MathUtil.h"
#include "engine/core/Time.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"

namespace Kovalt {

void DitherFade::Awake() { render = GetComponent<eng::MeshRenderer>(); }

void DitherFade::Start() {
    if (!render) render = GetComponent<eng::MeshRenderer>();  // added after this component
    cam = eng::Camera::Main();
    eng::MeshRenderer* r = render.get();
    hasOpacity = r && r->sharedMaterial() && r->sharedMaterial()->HasProperty(_Opacity);
    // Its own copy of the material, so objects sharing one fade each on their own.
    if (hasOpacity) r->material();
}

void DitherFade::LateUpdate() {
    if (!hasOpacity) return;
    if (!cam) cam = eng::Camera::Main();  // the rig's camera may come later than the scenery
    eng::Camera* camera = cam.get();
    eng::MeshRenderer* r = render.get();
    if (!camera || !r) return;

    const float d2 = eng::math::SqrMagnitude(transform().position() - camera->transform().position());
    const float span = maxDistance - minDistance;
    // A range of zero width is a step at maxDistance.
    const float raw = span != 0 ? (d2 - minDistance) / span : (d2 >= maxDistance ? 1.0f : 0.0f);
    const float t = std::clamp(raw, kMinOpacity, 1.0f);
    ditherValue = eng::math::Lerp(ditherValue, t, eng::Time::DeltaTime() * kFadeRate);
    r->material().SetFloat(_Opacity, ditherValue);
    if (debug) eng::Log::Info("%g   %g", d2, t);
}

}  // namespace Kovalt
