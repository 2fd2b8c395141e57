/*
 * Ties a mesh and a material to an object and lists the enabled renderers in one registry shared
 * by all worlds. OnEnable and OnDisable add and remove the renderer through registrySlot_, and the
 * destructor removes it too, so All() does not keep a pointer to a destroyed one.
 */
#include "engine/render/MeshRenderer.h"

#include "engine/core/GameObject.h"
#include "engine/render/RenderRegistry.h"

namespace eng {

namespace {
detail::Registry<MeshRenderer>& Reg() {
    static detail::Registry<MeshRenderer> r;
    return r;
}
}  // namespace

MeshRenderer::MeshRenderer() { Reg().Made(); }

MeshRenderer::MeshRenderer(PrimitiveType primitive, std::shared_ptr<Material> material, MeshDetail detail)
    : mesh_(Mesh::Primitive(primitive, detail)), material_(std::move(material)) {
    Reg().Made();
}

MeshRenderer::~MeshRenderer() {
    Reg().Remove(registrySlot_);
    Reg().Unmade();
}

void MeshRenderer::SetSharedMaterial(std::shared_ptr<Material> m) {
    material_ = std::move(m);
    // Clearing the flag makes the next material() call clone the new material instead of editing
    // one that others may share.
    ownsMaterial_ = false;
}

Material& MeshRenderer::material() {
    if (!material_) {
        material_ = std::make_shared<Material>();
        ownsMaterial_ = true;
    } else if (!ownsMaterial_) {
        material_ = material_->Clone();
        ownsMaterial_ = true;
    }
    return *material_;
}

Bounds MeshRenderer::worldBounds() const {
    // Without a mesh the result is a zero-sized box at the object's position.
    Bounds local = mesh_ ? mesh_->bounds() : Bounds{};
    const Mat4& m = transform().localToWorldMatrix();
    Vec3 c = Vec3(m * Vec4(local.center(), 1));
    Vec3 e = local.extents();
    // Extents of the transformed box: sum of |axis| * extent per axis.
    Vec3 we = glm::abs(Vec3(m[0])) * e.x + glm::abs(Vec3(m[1])) * e.y + glm::abs(Vec3(m[2])) * e.z;
    return Bounds{c - we, c + we};
}

const std::vector<MeshRenderer*>& MeshRenderer::All() { return Reg().items(); }

void MeshRenderer::OnEnable() { Reg().Add(this, registrySlot_); }
void MeshRenderer::OnDisable() { Reg().Remove(registrySlot_); }

}  // namespace eng
