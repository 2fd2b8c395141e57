#pragma once
// Trail_control: one afterimage ghost. init copies a body's current pose into
// the ghost's own mesh (made once, re-baked on every reuse) and restarts the
// fade; each frame the ghost's "alpha" falls towards 0 and the ghost hides
// itself once it is below 0.01.
#include <memory>

#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace eng {
class Material;
class Mesh;
class MeshRenderer;
class SkinnedBody;
}

class Trail_control : public eng::Component {
public:
    static constexpr float kHiddenBelow = 0.01f;

    // The body this ghost copies.
    eng::Ref<eng::SkinnedBody> skinned_mesh_renderer;

    // (Re)starts the ghost: the body's pose now, opacity `alpha`, fading at
    // `disappear_speed` (fraction of the remaining opacity per second).
    void init(float disappear_speed, eng::SkinnedBody* skinned_mesh_renderer, float alpha);
    // Makes the ghost's mesh (at the body's size) and its own material now,
    // when the ghost is set up, so its first drop allocates nothing.
    void Prepare(eng::SkinnedBody* body);

    float currentAlpha() const { return alpha; }
    const std::shared_ptr<eng::Mesh>& bakedMesh() const { return baked_mesh_result; }

    void Update() override;

private:
    float disappear_speed = 0;
    std::shared_ptr<eng::Mesh> baked_mesh_result;
    std::shared_ptr<eng::Material> material;
    float alpha = 0;
};
