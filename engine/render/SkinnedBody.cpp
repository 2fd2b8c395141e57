/*
 * Gathers the mesh renderers under an object and flattens their current pose into a single mesh.
 * BakeMesh runs parts() afresh, so a list reference obtained earlier changes with it.
 */
#include "engine/render/SkinnedBody.h"

#include "engine/core/GameObject.h"
#include "engine/core/Layers.h"
#include "engine/render/MeshRenderer.h"

namespace eng {

const std::vector<MeshRenderer*>& SkinnedBody::parts() {
    parts_.clear();
    gameObject()->GetComponentsInChildren(parts_);
    // Compacts in place: keep cannot pass the read position, so no unread entry is overwritten.
    size_t keep = 0;
    for (MeshRenderer* r : parts_)
        if (r->enabled() && r->mesh() && r->gameObject()->layer() != Layers::kUI) parts_[keep++] = r;
    parts_.resize(keep);
    return parts_;
}

void SkinnedBody::BakeMesh(Mesh& out) {
    out.Clear();
    Mat4 root = glm::mat4_cast(transform().rotation());
    root[3] = Vec4(transform().position(), 1);
    const Mat4 toRoot = glm::inverse(root);
    for (MeshRenderer* r : parts()) {
        const Mesh& src = *r->mesh();
        const Mat4 m = toRoot * r->transform().localToWorldMatrix();
        // The inverse transpose keeps normals perpendicular to surfaces under uneven scale.
        const glm::mat3 nm = glm::transpose(glm::inverse(glm::mat3(m)));
        const Color tint = r->sharedMaterial() ? r->sharedMaterial()->color() : Color(1);
        const uint32_t base = uint32_t(out.vertices.size());
        out.vertices.resize(base + src.vertices.size());
        Vertex* dst = out.vertices.data() + base;
        for (const Vertex& v : src.vertices) {
            dst->position = Vec3(m * Vec4(v.position, 1));
            dst->normal = glm::normalize(nm * v.normal);
            dst->uv = v.uv;
            dst->color = v.color * tint;
            ++dst;
        }
        const size_t firstIndex = out.indices.size();
        out.indices.resize(firstIndex + src.indices.size());
        uint32_t* idx = out.indices.data() + firstIndex;
        // Indices are local to their part; after a first part of 24 vertices, index 0 of the
        // second becomes 24.
        for (uint32_t i : src.indices) *idx++ = base + i;
    }
    out.Apply();
}

}  // namespace eng
