#include "engine/render/Mesh.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/render/GpuResources.h"

namespace eng {

Mesh::~Mesh() {
    if (gpuVao || gpuVbo || gpuIbo) gpu::ReleaseBuffers(gpuContext, gpuVao, gpuVbo, gpuIbo);
}

void Mesh::Clear() {
    vertices.clear();
    indices.clear();
}

void Mesh::Apply() {
    if (vertices.empty()) {
        bounds_ = {};
    } else {
        bounds_.min = bounds_.max = vertices[0].position;
        for (const Vertex& v : vertices) {
            bounds_.min = glm::min(bounds_.min, v.position);
            bounds_.max = glm::max(bounds_.max, v.position);
        }
    }
    ++version_;
}

const std::shared_ptr<Mesh>& Mesh::Primitive(PrimitiveType type, MeshDetail detail) {
    static std::array<std::shared_ptr<Mesh>, 10> cache;
    const bool small = detail == MeshDetail::Small;
    auto& slot = cache[size_t(type) * 2 + (small ? 1 : 0)];
    if (!slot) {
        slot = std::make_shared<Mesh>();
        // Around the axis: 24 cuts (15 degrees), or 12 for small parts.
        const int slices = small ? 12 : 24;
        switch (type) {
            case PrimitiveType::Box: meshgen::Box(*slot, Vec3(1)); break;
            case PrimitiveType::Sphere: meshgen::Sphere(*slot, 0.5f, slices, small ? 8 : 16); break;
            case PrimitiveType::Capsule: meshgen::Capsule(*slot, 0.5f, 2.0f, slices, small ? 2 : 8); break;
            case PrimitiveType::Cylinder: meshgen::Cylinder(*slot, 0.5f, 2.0f, slices); break;
            case PrimitiveType::Plane: meshgen::Plane(*slot, 10.0f, 10); break;
        }
        slot->Apply();
    }
    return slot;
}

namespace meshgen {

namespace {
constexpr float kPi = 3.14159265358979f;

// Front faces wind counter-clockwise as they appear on screen (GL's default),
// which in our left-handed world frame is clockwise by the right-hand rule.
void Tri(Mesh& m, uint32_t a, uint32_t b, uint32_t c) {
    m.indices.push_back(a);
    m.indices.push_back(b);
    m.indices.push_back(c);
}

uint32_t Add(Mesh& m, const Vec3& p, const Vec3& n, const Vec2& uv) {
    m.vertices.push_back(Vertex{p, n, uv, Color(1)});
    return uint32_t(m.vertices.size() - 1);
}

// A lathe around y: rings of (radius, y, normal) from bottom to top.
struct Ring {
    float radius, y;
    Vec2 normal;  // (radial, y)
    float v;
};

// cos(phi) for a ring's radius, exactly 0 at the poles: float's cos(pi/2)
// is -4e-8, which turned the pole ring inside out and gave its slivers of
// triangles a random facing.
float PoleCos(float phi) { return std::abs(std::abs(phi) - kPi / 2) < 1e-6f ? 0.0f : std::cos(phi); }

void Lathe(Mesh& m, const Ring* rings, int count, int slices) {
    uint32_t base = uint32_t(m.vertices.size());
    for (int r = 0; r < count; ++r) {
        for (int s = 0; s <= slices; ++s) {
            float a = 2 * kPi * float(s) / float(slices);
            float cx = std::sin(a), cz = std::cos(a);
            Vec3 p(cx * rings[r].radius, rings[r].y, cz * rings[r].radius);
            Vec3 n = math::Normalized(Vec3(cx * rings[r].normal.x, rings[r].normal.y, cz * rings[r].normal.x));
            Add(m, p, n, Vec2(float(s) / float(slices), rings[r].v));
        }
    }
    const uint32_t row = uint32_t(slices + 1);
    for (int r = 0; r + 1 < count; ++r)
        for (int s = 0; s < slices; ++s) {
            uint32_t a = base + r * row + s, b = a + 1, c = a + row, d = c + 1;
            // Seen from outside the angle grows to the left on screen, so
            // (a, c, b) and (b, c, d) appear counter-clockwise.
            Tri(m, a, c, b);
            Tri(m, b, c, d);
        }
}
}  // namespace

void Box(Mesh& m, const Vec3& size) {
    const Vec3 h = size * 0.5f;
    const Vec3 normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (const Vec3& n : normals) {
        // Two axes spanning the face; corners (0,2,1), (0,3,2) appear
        // counter-clockwise when the face is seen from outside.
        Vec3 u = std::abs(n.y) > 0.5f ? Vec3(1, 0, 0) : Vec3(0, 1, 0);
        Vec3 v = glm::cross(n, u);
        uint32_t b = uint32_t(m.vertices.size());
        const Vec2 corners[4] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        for (const Vec2& c : corners) {
            Vec3 p = (n + u * c.x + v * c.y) * h;
            Add(m, p, n, Vec2(c.x * 0.5f + 0.5f, c.y * 0.5f + 0.5f));
        }
        Tri(m, b, b + 2, b + 1);
        Tri(m, b, b + 3, b + 2);
    }
}

void Sphere(Mesh& m, float radius, int slices, int stacks) {
    std::vector<Ring> rings;
    for (int i = 0; i <= stacks; ++i) {
        float phi = -kPi / 2 + kPi * float(i) / float(stacks);
        float c = PoleCos(phi), s = std::sin(phi);
        rings.push_back({radius * c, radius * s, Vec2(c, s), float(i) / float(stacks)});
    }
    Lathe(m, rings.data(), int(rings.size()), slices);
}

void Capsule(Mesh& m, float radius, float height, int slices, int capStacks) {
    float half = std::max(0.0f, height * 0.5f - radius);
    std::vector<Ring> rings;
    for (int i = 0; i <= capStacks; ++i) {  // bottom cap, pole to equator
        float phi = -kPi / 2 + (kPi / 2) * float(i) / float(capStacks);
        float c = PoleCos(phi), s = std::sin(phi);
        rings.push_back({radius * c, -half + radius * s, Vec2(c, s), 0});
    }
    for (int i = 0; i <= capStacks; ++i) {  // top cap, equator to pole
        float phi = (kPi / 2) * float(i) / float(capStacks);
        float c = PoleCos(phi), s = std::sin(phi);
        rings.push_back({radius * c, half + radius * s, Vec2(c, s), 0});
    }
    float total = height > 0 ? height : 1;
    for (Ring& r : rings) r.v = (r.y + height * 0.5f) / total;
    Lathe(m, rings.data(), int(rings.size()), slices);
}

void Cylinder(Mesh& m, float radius, float height, int slices) {
    float h = height * 0.5f;
    const Ring side[2] = {{radius, -h, Vec2(1, 0), 0}, {radius, h, Vec2(1, 0), 1}};
    Lathe(m, side, 2, slices);
    for (int cap = 0; cap < 2; ++cap) {
        float y = cap ? h : -h;
        Vec3 n(0, cap ? 1.0f : -1.0f, 0);
        uint32_t centre = Add(m, Vec3(0, y, 0), n, Vec2(0.5f));
        for (int s = 0; s <= slices; ++s) {
            float a = 2 * kPi * float(s) / float(slices);
            Add(m, Vec3(std::sin(a) * radius, y, std::cos(a) * radius), n,
                Vec2(std::sin(a) * 0.5f + 0.5f, std::cos(a) * 0.5f + 0.5f));
        }
        for (int s = 0; s < slices; ++s) {
            uint32_t a = centre + 1 + s, b = a + 1;
            if (cap) Tri(m, centre, b, a);
            else Tri(m, centre, a, b);
        }
    }
}

void Plane(Mesh& m, float size, int cells) {
    cells = std::max(1, cells);
    uint32_t base = uint32_t(m.vertices.size());
    for (int z = 0; z <= cells; ++z)
        for (int x = 0; x <= cells; ++x) {
            float fx = float(x) / float(cells), fz = float(z) / float(cells);
            Add(m, Vec3((fx - 0.5f) * size, 0, (fz - 0.5f) * size), Vec3(0, 1, 0), Vec2(fx, fz));
        }
    const uint32_t row = uint32_t(cells + 1);
    for (int z = 0; z < cells; ++z)
        for (int x = 0; x < cells; ++x) {
            uint32_t a = base + z * row + x, b = a + 1, c = a + row, d = c + 1;
            // Seen from above, x to the right and z up the screen: a, b, c
            // appears counter-clockwise.
            Tri(m, a, b, c);
            Tri(m, b, d, c);
        }
}

}  // namespace meshgen
}  // namespace eng
