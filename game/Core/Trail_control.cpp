/*
 * Runs the life of one ghost. Prepare does the allocating work ahead of time, init bakes the pose
 * and resets the opacity, and Update fades the ghost until it deactivates itself. A later init can
 * start it over with the same mesh and material.
 */
#include "game/Core/Trail_control.h"

#include "engine/core/GameObject.h"
#include "engine/core/MathUtil.h"
#include "engine/core/Time.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/SkinnedBody.h"

void Trail_control::init(float disappearSpeed, eng::SkinnedBody* body, float startAlpha) {
    disappear_speed = disappearSpeed;
    skinned_mesh_renderer = body;
    alpha = startAlpha;

    auto* renderer = GetComponent<eng::MeshRenderer>();
    if (!renderer) return;
    if (!baked_mesh_result) baked_mesh_result = std::make_shared<eng::Mesh>();
    if (body) body->BakeMesh(*baked_mesh_result);
    if (renderer->mesh() != baked_mesh_result) renderer->SetMesh(baked_mesh_result);

    // Called for its side effect: the pointer read next is then this renderer's own material, and
    // the fade touches no other ghost.
    renderer->material();  // the renderer's own copy, made once
    material = renderer->sharedMaterial();
    // Show the new opacity from this frame on, not the last fade's leftover.
    material->SetFloat(eng::prop::Alpha, alpha);
}

void Trail_control::Prepare(eng::SkinnedBody* body) {
    auto* renderer = GetComponent<eng::MeshRenderer>();
    if (!renderer) return;
    if (!baked_mesh_result) baked_mesh_result = std::make_shared<eng::Mesh>();
    if (body) body->BakeMesh(*baked_mesh_result);
    renderer->material();
}

void Trail_control::Update() {
    if (!material) return;
    // A speed of 5 and a frame of 0.02 s take off a tenth of what is left, 0.5 to 0.45. Such steps
    // only approach 0, hence the cut-off below.
    alpha = eng::math::Lerp(alpha, 0.0f, disappear_speed * eng::Time::DeltaTime());
    material->SetFloat(eng::prop::Alpha, alpha);
    if (alpha < kHiddenBelow) gameObject()->SetActive(false);
}
