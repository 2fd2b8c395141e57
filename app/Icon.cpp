#include "app/Icon.h"

#include <algorithm>
#include <cmath>

namespace tv {

namespace {

struct Rgba {
    float r, g, b, a;
};

Rgba Hex(unsigned hex, float a = 1) {
    return {float((hex >> 16) & 255) / 255.f, float((hex >> 8) & 255) / 255.f, float(hex & 255) / 255.f, a};
}

// Paints `c` over `dst` with coverage `k` (0..1).
void Over(Rgba& dst, const Rgba& c, float k) {
    const float a = c.a * std::clamp(k, 0.f, 1.f);
    dst.r = c.r * a + dst.r * (1 - a);
    dst.g = c.g * a + dst.g * (1 - a);
    dst.b = c.b * a + dst.b * (1 - a);
    dst.a = a + dst.a * (1 - a);
}

// Signed distances (negative inside), in units of the icon's side.
float RoundBox(float x, float y, float cx, float cy, float hw, float hh, float r) {
    const float qx = std::fabs(x - cx) - hw + r, qy = std::fabs(y - cy) - hh + r;
    return std::hypot(std::max(qx, 0.f), std::max(qy, 0.f)) + std::min(std::max(qx, qy), 0.f) - r;
}

// A segment from a to b, `ra` thick at a and `rb` at b.
float Segment(float x, float y, float ax, float ay, float bx, float by, float ra, float rb) {
    const float px = x - ax, py = y - ay, dx = bx - ax, dy = by - ay;
    const float t = std::clamp((px * dx + py * dy) / (dx * dx + dy * dy), 0.f, 1.f);
    return std::hypot(px - dx * t, py - dy * t) - (ra + (rb - ra) * t);
}

// The colour of one point of the icon (u, v from 0 to 1, v down); `px` is a
// pixel's size in the same units, the width of the edges' antialiasing.
Rgba Shade(float u, float v, float px) {
    auto cover = [px](float d) { return std::clamp(0.5f - d / px, 0.f, 1.f); };
    Rgba out{0, 0, 0, 0};

    // The tile: navy, lighter at the top, with a warm glow behind the ring.
    const float tile = RoundBox(u, v, 0.5f, 0.5f, 0.46f, 0.46f, 0.2f);
    if (tile > px) return out;
    const Rgba top = Hex(0x2B3A5E), bottom = Hex(0x121A2E);
    Rgba bg{top.r + (bottom.r - top.r) * v, top.g + (bottom.g - top.g) * v, top.b + (bottom.b - top.b) * v, 1};
    const float glow = std::exp(-((u - 0.5f) * (u - 0.5f) + (v - 0.56f) * (v - 0.56f)) / 0.03f);
    Over(bg, Hex(0xF6B93B), 0.35f * glow);
    Over(out, bg, cover(tile));

    // The joystick's ring, gold.
    const float ring = std::fabs(std::hypot(u - 0.5f, v - 0.56f) - 0.27f) - 0.035f;
    Over(out, Hex(0xF6B93B), cover(ring) * cover(tile));

    // The sword, point up and to the right: shadow, blade with its ridge,
    // guard, grip and pommel.
    const float ax = 0.30f, ay = 0.78f;  // the hilt end of the blade
    const float bx = 0.74f, by = 0.24f;  // the point
    const float dx = bx - ax, dy = by - ay, len = std::hypot(dx, dy);
    const float nx = -dy / len, ny = dx / len;  // across the blade
    const float blade = Segment(u, v, ax, ay, bx, by, 0.05f, 0.004f);
    Over(out, Rgba{0, 0, 0, 0.35f}, cover(Segment(u, v, ax + 0.015f, ay + 0.02f, bx + 0.015f, by + 0.02f, 0.05f, 0.004f)));
    Over(out, Hex(0xF5F1E8), cover(blade));
    Over(out, Hex(0xB9C3D6), cover(blade) * cover(Segment(u, v, ax, ay, bx, by, 0.012f, 0.002f)));
    const float gx = ax - dx / len * 0.01f, gy = ay - dy / len * 0.01f;
    Over(out, Hex(0xF6B93B), cover(Segment(u, v, gx - nx * 0.12f, gy - ny * 0.12f, gx + nx * 0.12f, gy + ny * 0.12f,
                                           0.03f, 0.03f)));
    const float hx = ax - dx / len * 0.13f, hy = ay - dy / len * 0.13f;
    Over(out, Hex(0x6B3E26), cover(Segment(u, v, gx, gy, hx, hy, 0.026f, 0.026f)));
    Over(out, Hex(0xF6B93B), cover(std::hypot(u - hx, v - hy) - 0.042f));
    return out;
}

}  // namespace

std::vector<uint8_t> DrawIcon(int size) {
    std::vector<uint8_t> px(size_t(size) * size_t(size) * 4, 0);
    if (size <= 0) return px;
    const float pixel = 1.0f / float(size);
    constexpr int kSub = 4;  // 4 x 4 samples a pixel
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            float r = 0, g = 0, b = 0, a = 0;
            for (int sy = 0; sy < kSub; ++sy)
                for (int sx = 0; sx < kSub; ++sx) {
                    const Rgba c = Shade((float(x) + (float(sx) + 0.5f) / kSub) * pixel,
                                         (float(y) + (float(sy) + 0.5f) / kSub) * pixel, pixel);
                    r += c.r;  // colours are premultiplied: they average as they are
                    g += c.g;
                    b += c.b;
                    a += c.a;
                }
            constexpr float n = kSub * kSub;
            uint8_t* p = &px[(size_t(y) * size + x) * 4];
            const float alpha = a / n;
            auto channel = [alpha](float premul) {
                return uint8_t(std::lround(std::clamp(alpha > 0 ? premul / alpha : 0.f, 0.f, 1.f) * 255));
            };
            p[0] = channel(r / n);
            p[1] = channel(g / n);
            p[2] = channel(b / n);
            p[3] = uint8_t(std::lround(std::clamp(alpha, 0.f, 1.f) * 255));
        }
    return px;
}

}  // namespace tv
