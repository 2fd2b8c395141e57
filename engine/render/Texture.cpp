/*
 * Holds RGBA8 pixels in a flat byte array, four bytes per texel, row after row. Edits touch only
 * this array; Apply must follow them to raise the version the renderer compares.
 */
#include "engine/render/Texture.h"

#include <algorithm>

#include "engine/render/GpuResources.h"

namespace eng {

namespace {
// Adding 0.5 rounds to nearest: 0.5 becomes 128.
uint8_t ToByte(float v) { return uint8_t(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); }
}  // namespace

Texture::Texture(int width, int height)
    : width_(std::max(1, width)), height_(std::max(1, height)), pixels_(size_t(width_) * height_ * 4, 255) {}

Texture::Texture(int width, int height, std::vector<uint8_t> rgba)
    : width_(std::max(1, width)), height_(std::max(1, height)), pixels_(std::move(rgba)) {
    // An empty vector stays empty, which SetPixel and GetPixel check for; other sizes are cut or
    // padded with 255 to fit.
    if (!pixels_.empty()) pixels_.resize(size_t(width_) * height_ * 4, 255);
}

Texture::~Texture() {
    if (gpuId) gpu::ReleaseTexture(gpuContext, gpuId);
}

void Texture::SetPixel(int x, int y, const Color& c) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_ || pixels_.empty()) return;
    uint8_t* p = &pixels_[(size_t(y) * width_ + x) * 4];
    p[0] = ToByte(c.r);
    p[1] = ToByte(c.g);
    p[2] = ToByte(c.b);
    p[3] = ToByte(c.a);
}

Color Texture::GetPixel(int x, int y) const {
    if (pixels_.empty()) return Color(1);
    // Reads outside take the nearest edge texel, while writes outside are ignored.
    x = std::clamp(x, 0, width_ - 1);
    y = std::clamp(y, 0, height_ - 1);
    const uint8_t* p = &pixels_[(size_t(y) * width_ + x) * 4];
    return Color(p[0], p[1], p[2], p[3]) / 255.0f;
}

std::shared_ptr<Texture> Texture::Checker(int size, int cells, const Color& a, const Color& b) {
    auto t = std::make_shared<Texture>(size, size);
    cells = std::max(1, cells);
    for (int y = 0; y < t->height(); ++y)
        for (int x = 0; x < t->width(); ++x) {
            // Integer division spreads uneven sizes: 8 texels in 3 cells give widths 3, 3 and 2.
            int cx = x * cells / t->width(), cy = y * cells / t->height();
            t->SetPixel(x, y, ((cx + cy) & 1) ? b : a);
        }
    return t;
}

const std::shared_ptr<Texture>& Texture::White() {
    static const std::shared_ptr<Texture> white = std::make_shared<Texture>(1, 1);
    return white;
}

}  // namespace eng
