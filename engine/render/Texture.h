#pragma once
// Texture: RGBA8 pixels kept on the CPU and uploaded to the GPU by the
// renderer on first use (and again after a change). Small procedural textures
// (a checker for floors, plain white) are built here.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/MathUtil.h"

namespace eng {

class Texture {
public:
    Texture(int width, int height);
    // Takes `rgba` (width x height RGBA rows, top first) as its pixels; an
    // empty vector makes a texture of that size without pixels (a run
    // without a GPU keeps none: it only needs the size).
    Texture(int width, int height, std::vector<uint8_t> rgba);
    ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    int width() const { return width_; }
    int height() const { return height_; }
    // RGBA rows, top row first.
    const std::vector<uint8_t>& pixels() const { return pixels_; }
    void SetPixel(int x, int y, const Color& c);
    Color GetPixel(int x, int y) const;
    // Marks the pixels changed so the renderer uploads them again.
    void Apply() { ++version_; }
    uint64_t version() const { return version_; }

    // Nearest-texel sampling (default) or bilinear; repeat wrapping.
    bool filterLinear = false;

    // A width x height checker of `cells` squares per side, alternating a and b.
    static std::shared_ptr<Texture> Checker(int size, int cells, const Color& a, const Color& b);
    // A shared 1x1 white texture (the "no texture" value of a material slot).
    static const std::shared_ptr<Texture>& White();

    // Renderer-side handle; 0 until uploaded.
    mutable uint32_t gpuId = 0;
    mutable uint32_t gpuContext = 0;
    mutable uint64_t gpuVersion = 0;

private:
    int width_;
    int height_;
    std::vector<uint8_t> pixels_;
    uint64_t version_ = 1;
};

}  // namespace eng
