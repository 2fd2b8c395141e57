/*
 * Keeps the enabled directional lights in one shared registry and offers the first of them as the
 * scene's light.
 */
#include "engine/render/DirectionalLight.h"

#include "engine/core/GameObject.h"
#include "engine/render/RenderRegistry.h"

namespace eng {

namespace {
detail::Registry<DirectionalLight>& Reg() {
    static detail::Registry<DirectionalLight> r;
    return r;
}
}  // namespace

DirectionalLight::~DirectionalLight() { Reg().Remove(registrySlot_); }
void DirectionalLight::OnEnable() { Reg().Add(this, registrySlot_); }
void DirectionalLight::OnDisable() { Reg().Remove(registrySlot_); }
Vec3 DirectionalLight::direction() const { return math::Normalized(transform().forward()); }
// The registry's order decides which of several lights wins; null when none is enabled.
DirectionalLight* DirectionalLight::Main() { return Reg().items().empty() ? nullptr : Reg().items().front(); }

}  // namespace eng
