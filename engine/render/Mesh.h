#pragma once
// Mesh: an indexed triangle list with positions, normals, texture coordinates
// and vertex colours. Primitive meshes are built once and shared; a mesh
// that changes (a baked pose) bumps its version and the renderer re-uploads
// it into the same buffers.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/MathUtil.h"

namespace eng {

struct Vertex {
    Vec3 position{0};
    Vec3 normal{0, 1, 0};
    Vec2 uv{0};
    Color color{1};
};

// The primitive shapes, in the sizes phone engines use: a unit box, a sphere
// of diameter 1, a capsule and a cylinder of height 2 and radius 0.5 along y,
// and a 10 x 10 plane facing up.
enum class PrimitiveType { Box, Sphere, Capsule, Cylinder, Plane };

// How finely a primitive's curves are cut. Small is for parts that stay a few
// dozen pixels on screen (a fighter's limbs, a shot): a quarter of the
// triangles or fewer, the same outline at that size.
enum class MeshDetail { Full, Small };

struct Bounds {
    Vec3 min{0};
    Vec3 max{0};
    Vec3 center() const { return (min + max) * 0.5f; }
    Vec3 extents() const { return (max - min) * 0.5f; }
};

class Mesh {
public:
    Mesh() = default;
    ~Mesh();
    Mesh(const Mesh&) = delete;
    Mesh& operator=(const Mesh&) = delete;

    std::vector<Vertex> vertices;
    std::vector<uint32_t> indices;

    // Clears the geometry, keeping the capacity (for re-baking).
    void Clear();
    // Recomputes the bounds and marks the geometry changed.
    void Apply();
    const Bounds& bounds() const { return bounds_; }
    uint64_t version() const { return version_; }

    // The shared primitive of a type and detail (built on first use).
    static const std::shared_ptr<Mesh>& Primitive(PrimitiveType type, MeshDetail detail = MeshDetail::Full);

    // Renderer-side handles; 0 until uploaded.
    mutable uint32_t gpuVao = 0, gpuVbo = 0, gpuIbo = 0;
    mutable uint64_t gpuVersion = 0;
    mutable uint32_t gpuContext = 0;
    mutable size_t gpuVertexCapacity = 0, gpuIndexCapacity = 0;

private:
    Bounds bounds_;
    uint64_t version_ = 0;
};

namespace meshgen {
// Each appends to `m` (call m.Apply() after).
void Box(Mesh& m, const Vec3& size);
void Sphere(Mesh& m, float radius, int slices, int stacks);
// Along y, centred on the origin; `height` includes the caps.
void Capsule(Mesh& m, float radius, float height, int slices, int capStacks);
void Cylinder(Mesh& m, float radius, float height, int slices);
void Plane(Mesh& m, float size, int cells);
}  // namespace meshgen

}  // namespace eng
