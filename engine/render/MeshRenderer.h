#pragma once
// MeshRenderer: draws a mesh (a shared primitive or a mesh of its own, such
// as a baked pose) with a material at its object's transform. Only renderers
// that are enabled on an active object are drawn.
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"

namespace eng {

class MeshRenderer : public Component {
public:
    MeshRenderer();
    MeshRenderer(PrimitiveType primitive, std::shared_ptr<Material> material, MeshDetail detail = MeshDetail::Full);
    ~MeshRenderer() override;

    const std::shared_ptr<Mesh>& mesh() const { return mesh_; }
    void SetMesh(std::shared_ptr<Mesh> m) { mesh_ = std::move(m); }
    void SetPrimitive(PrimitiveType t, MeshDetail detail = MeshDetail::Full) { mesh_ = Mesh::Primitive(t, detail); }

    // The material as assigned (may be shared with other renderers).
    const std::shared_ptr<Material>& sharedMaterial() const { return material_; }
    void SetSharedMaterial(std::shared_ptr<Material> m);
    // This renderer's own material: the first call copies a shared material,
    // later calls return the same copy. Changing it affects this renderer only.
    Material& material();

    // Draws a blob shadow on the shadow plane under the renderer's bounds.
    bool castShadows = true;

    // World-space bounds of the mesh at the current pose.
    Bounds worldBounds() const;

    // Every enabled renderer on an active object, of every world.
    static const std::vector<MeshRenderer*>& All();

    void OnEnable() override;
    void OnDisable() override;

private:
    std::shared_ptr<Mesh> mesh_;
    std::shared_ptr<Material> material_;
    bool ownsMaterial_ = false;
    size_t registrySlot_ = SIZE_MAX;
};

}  // namespace eng
