// The particle pass: every active emitter's particles become camera-facing
// billboards for this frame. Compiled in once the particle system
// (engine/render/Particles.h) is part of the tree.
#include "engine/render/Renderer.h"

#if __has_include("engine/render/Particles.h")
#include "engine/core/GameObject.h"
#include "engine/render/Particles.h"

namespace eng {

void CollectParticles(World& world, Renderer& renderer) {
    // The particle system already keeps the enabled emitters: no walk over
    // every component of the world each frame. Without it nothing is simulated.
    const ParticleSystem* system = world.GetSystem<ParticleSystem>();
    if (!system) return;
    for (const ParticleEmitter* emitter : system->emitters()) {
        if (!emitter->isActiveAndEnabled()) continue;
        for (const Particle& p : emitter->particles())
            renderer.DrawBillboard(Billboard{p.position, p.size, p.rotation, p.color, false});
    }
}

}  // namespace eng
#else
namespace eng {
void CollectParticles(World&, Renderer&) {}
}  // namespace eng
#endif
