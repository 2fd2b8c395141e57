// gen_atlas: draws the game's UI sprites (coin, icons, panels, the joystick
// ring) with signed distance shapes and packs them into one atlas:
//   gen_atlas [output folder] [preview.png]     (default: content/ui)
// writes atlas.png and atlas.json (see engine/ui/SpriteAtlas.h for the index);
// a preview shows the sprites over a dark panel colour, to look at them.
#include <stb/stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace {

// Channels run from 0 to 1 with straight alpha, and the default is fully clear. The pixel
// accumulator in main also uses this type, but holds sums of alpha-weighted colour that go above
// 1.
struct RGBA {
    float r = 0, g = 0, b = 0, a = 0;
};
struct V2 {
    float x, y;
};
V2 operator-(V2 a, V2 b) { return {a.x - b.x, a.y - b.y}; }
V2 operator*(V2 a, float k) { return {a.x * k, a.y * k}; }
float Dot(V2 a, V2 b) { return a.x * b.x + a.y * b.y; }
float Len(V2 a) { return std::sqrt(Dot(a, a)); }
// With y down, a positive angle turns the point clockwise on screen. Shapes call this on the
// sample point, so the drawn shape turns the opposite way: Rot(p, -45) leans the sword 45 degrees
// clockwise.
V2 Rot(V2 p, float deg) {
    float a = deg * 3.14159265f / 180, c = std::cos(a), s = std::sin(a);
    return {c * p.x - s * p.y, s * p.x + c * p.y};
}

// Signed distances in the sprite's unit square, centre (0, 0), half-size 1,
// y down. Negative inside.
float Circle(V2 p, V2 c, float r) { return Len(p - c) - r; }
// `half` is the full extent including the rounding. With half 1 and round 0.66, the point (1, 0)
// gives d = (0.66, -0.34) and distance 0, while the corner (1, 1) gives 0.93 - 0.66 = 0.27,
// outside.
float Box(V2 p, V2 c, V2 half, float round = 0) {
    V2 d{std::abs(p.x - c.x) - half.x + round, std::abs(p.y - c.y) - half.y + round};
    V2 o{std::max(d.x, 0.f), std::max(d.y, 0.f)};
    // The first term measures from outside the inner box, the second is the negative depth within
    // it; one of them is zero for each point.
    return Len(o) + std::min(std::max(d.x, d.y), 0.f) - round;
}
// A line with round ends of radius r. Clamping h to the segment makes the ends round; a and b must
// differ, or the division is by zero.
float Segment(V2 p, V2 a, V2 b, float r) {
    V2 pa = p - a, ba = b - a;
    float h = std::clamp(Dot(pa, ba) / Dot(ba, ba), 0.f, 1.f);
    return Len(pa - ba * h) - r;
}
// Corners may come in either order, but no two may coincide, as each edge's squared length is a
// divisor.
float Tri(V2 p, V2 a, V2 b, V2 c) {
    // Distance to a triangle (sign by winding-independent edge test).
    auto edge = [](V2 p, V2 a, V2 b) {
        V2 e = b - a, w = p - a;
        float h = std::clamp(Dot(w, e) / Dot(e, e), 0.f, 1.f);
        return Len(w - e * h);
    };
    float d = std::min({edge(p, a, b), edge(p, b, c), edge(p, c, a)});
    auto cross = [](V2 a, V2 b) { return a.x * b.y - a.y * b.x; };
    // The point is inside when it lies on the same side of all three edges. Accepting both signs
    // is what makes the corner order irrelevant, and zero counts as inside.
    float c1 = cross(b - a, p - a), c2 = cross(c - b, p - b), c3 = cross(a - c, p - c);
    bool inside = (c1 >= 0 && c2 >= 0 && c3 >= 0) || (c1 <= 0 && c2 <= 0 && c3 <= 0);
    return inside ? -d : d;
}
// Each turn adds a spike and the wedge joining its base to the centre. The sign is right, but
// depths inside are measured to the triangles' own edges, not to the star's outline.
float Star(V2 p, V2 c, float r, float inner) {
    // Five points, one straight up: the union of the inner pentagon's triangles.
    float d = 1e9f;
    for (int i = 0; i < 5; ++i) {
        // Angles for i = 0: the tip at -90 degrees, which is up because y points down, and inner
        // corners at -126 and -54. The next spike starts its base at -18 - 36 = -54, so neighbours
        // share a corner.
        float a0 = (i * 72 - 90) * 3.14159265f / 180;
        float a1 = a0 + 36 * 3.14159265f / 180, am = a0 - 36 * 3.14159265f / 180;
        V2 tip{c.x + r * std::cos(a0), c.y + r * std::sin(a0)};
        V2 l{c.x + inner * std::cos(am), c.y + inner * std::sin(am)};
        V2 rr{c.x + inner * std::cos(a1), c.y + inner * std::sin(a1)};
        d = std::min({d, Tri(p, tip, l, rr), Tri(p, c, l, rr)});
    }
    return d;
}
float Union(float a, float b) { return std::min(a, b); }
// Removes b from a. Like Union, it keeps the sign exact but not the distance, which is enough for
// main's inside test. Outlines made with abs() need a true distance, so take them from a plain
// Circle before combining.
float Cut(float a, float b) { return std::max(a, -b); }

// A sprite paints colour layers bottom to top: each layer is a shape and a colour.
struct Layer {
    // Takes a point in the unit square; zero or less means the layer covers it.
    std::function<float(V2)> shape;
    RGBA color;
};

// Sprites() fills this by position, so the order of the fields matters.
struct SpriteDef {
    std::string name;
    int w, h;
    // It has to contain the rounded corners. The 96 px panel has a radius of 0.66 * 48 = 31.7 px,
    // so a border of 40 holds them and leaves 16 px in the middle to stretch.
    int border = 0;  // nine-slice border, pixels, all sides
    std::vector<Layer> layers;
};

// Takes 0xRRGGBB: 0xF6B93B gives 246, 185 and 59 over 255. Bits above the lowest 24 are ignored.
RGBA Hex(unsigned v, float a = 1) {
    return {((v >> 16) & 255) / 255.f, ((v >> 8) & 255) / 255.f, (v & 255) / 255.f, a};
}
const RGBA kWhite{1, 1, 1, 1};

// The order of the calls decides each sprite's cell in the atlas, and the name becomes its key in
// the index, so names must be unique.
std::vector<SpriteDef> Sprites() {
    std::vector<SpriteDef> s;
    auto add = [&](std::string name, std::vector<Layer> layers, int size = 128, int border = 0) {
        s.push_back({std::move(name), size, size, border, std::move(layers)});
    };
    // Panels and shapes (white, tinted by the image colour).
    add("panel", {{[](V2 p) { return Box(p, {0, 0}, {1, 1}, 0.66f); }, kWhite}}, 96, 40);
    add("disc", {{[](V2 p) { return Circle(p, {0, 0}, 0.96f); }, kWhite}});
    // The distance to a circle of radius 0.88, folded by abs and less 0.08, leaves a band from
    // 0.80 to 0.96.
    add("ring", {{[](V2 p) { return std::abs(Circle(p, {0, 0}, 0.88f)) - 0.08f; }, kWhite}});
    // The name is what selects the falloff in main, so renaming it there or here alone leaves an
    // empty sprite.
    add("glow", {});  // drawn specially below: a soft radial falloff
    add("rays", {{[](V2 p) {
                      float a = std::atan2(p.y, p.x) * 180 / 3.14159265f;
                      // Adding 360 keeps the fmod argument positive, since atan2 starts at -180. k
                      // is then the angle from the middle of a 30 degree sector, from -15 to 15.
                      float k = std::fmod(a + 360, 30.f) - 15;  // twelve rays
                      // Negative within 0.45 * 15 = 6.75 degrees of the middle, so each ray is
                      // 13.5 degrees wide with a 16.5 degree gap.
                      float ray = std::abs(k) / 15 - 0.45f;
                      return std::max(ray * Len(p) * 0.5f, Len(p) - 0.98f);
                  },
                  RGBA{1, 1, 1, 0.9f}}});
    // The coin: gold with a darker rim and an embossed star.
    add("coin", {{[](V2 p) { return Circle(p, {0, 0}, 0.94f); }, Hex(0xC98A17)},
                 {[](V2 p) { return Circle(p, {0, -0.04f}, 0.84f); }, Hex(0xF6B93B)},
                 {[](V2 p) { return std::abs(Circle(p, {0, -0.04f}, 0.64f)) - 0.05f; }, Hex(0xFFD873)},
                 {[](V2 p) { return Star(p, {0, -0.04f}, 0.42f, 0.18f); }, Hex(0xFFE9A8)}});
    // Icons, white.
    add("video", {{[](V2 p) {
                       // The body ends at x = 0.38 and the lens starts at 0.3, so they overlap.
                       // The play mark is a dark layer painted on top, not a hole.
                       return Union(Box(p, {-0.22f, 0}, {0.6f, 0.46f}, 0.14f),
                                    Tri(p, {0.3f, 0}, {0.92f, -0.42f}, {0.92f, 0.42f}));
                   },
                   kWhite},
                  {[](V2 p) { return Tri(p, {-0.38f, -0.22f}, {-0.38f, 0.22f}, {-0.02f, 0}); }, Hex(0x1E2A44)}});
    add("play", {{[](V2 p) { return Tri(p, {-0.5f, -0.7f}, {-0.5f, 0.7f}, {0.75f, 0}); }, kWhite}});
    add("sword", {{[](V2 p) {
                       // The sword is modelled upright in q, tip up, and the turn puts the tip at
                       // the upper right. The pommel reaches 1.03 down, which fits only because it
                       // ends up along the diagonal.
                       V2 q = Rot(p, -45);
                       float blade = Tri(q, {0, -0.98f}, {-0.16f, -0.72f}, {0.16f, -0.72f});
                       blade = Union(blade, Box(q, {0, -0.15f}, {0.16f, 0.58f}));
                       float guard = Box(q, {0, 0.47f}, {0.42f, 0.07f}, 0.05f);
                       float grip = Box(q, {0, 0.7f}, {0.07f, 0.2f});
                       float pommel = Circle(q, {0, 0.93f}, 0.1f);
                       return Union(Union(blade, guard), Union(grip, pommel));
                   },
                   kWhite}});
    add("heart", {{[](V2 p) {
                       // The lobes overlap by 0.04 at the centre line, which closes the middle and
                       // leaves the notch above.
                       float lobes = Union(Circle(p, {-0.42f, -0.3f}, 0.44f), Circle(p, {0.42f, -0.3f}, 0.44f));
                       return Union(lobes, Tri(p, {-0.84f, -0.18f}, {0.84f, -0.18f}, {0, 0.86f}));
                   },
                   kWhite}});
    add("gear", {{[](V2 p) {
                      float body = Circle(p, {0, 0}, 0.66f);
                      // Turning the sample point in 45 degree steps repeats one tooth around the
                      // body. Each tooth starts at radius 0.54, inside the 0.66 body, so no gap
                      // shows.
                      for (int i = 0; i < 8; ++i) body = Union(body, Box(Rot(p, i * 45.f), {0, -0.74f}, {0.15f, 0.2f}, 0.04f));
                      return Cut(body, Circle(p, {0, 0}, 0.28f));
                  },
                  kWhite}});
    add("pause", {{[](V2 p) {
                       return Union(Box(p, {-0.32f, 0}, {0.17f, 0.66f}, 0.06f), Box(p, {0.32f, 0}, {0.17f, 0.66f}, 0.06f));
                   },
                   kWhite}});
    add("cross", {{[](V2 p) {
                       return Union(Segment(p, {-0.6f, -0.6f}, {0.6f, 0.6f}, 0.15f),
                                    Segment(p, {-0.6f, 0.6f}, {0.6f, -0.6f}, 0.15f));
                   },
                   kWhite}});
    add("arrow_left", {{[](V2 p) {
                            return Union(Segment(p, {0.3f, -0.66f}, {-0.36f, 0}, 0.15f),
                                         Segment(p, {-0.36f, 0}, {0.3f, 0.66f}, 0.15f));
                        },
                        kWhite}});
    add("arrow_right", {{[](V2 p) {
                             return Union(Segment(p, {-0.3f, -0.66f}, {0.36f, 0}, 0.15f),
                                          Segment(p, {0.36f, 0}, {-0.3f, 0.66f}, 0.15f));
                         },
                         kWhite}});
    add("gift", {{[](V2 p) {
                      float box = Union(Box(p, {0, 0.3f}, {0.72f, 0.56f}, 0.06f), Box(p, {0, -0.34f}, {0.86f, 0.16f}, 0.06f));
                      float bow = Union(Circle(p, {-0.26f, -0.68f}, 0.2f), Circle(p, {0.26f, -0.68f}, 0.2f));
                      return Union(box, bow);
                  },
                  kWhite},
                 {[](V2 p) { return Box(p, {0, 0.1f}, {0.11f, 0.78f}); }, Hex(0xE74C3C)}});
    // The cut leaves a frame with a solid header from y = -0.66 to -0.20. The day marks are a
    // later layer because the cut would remove them from this one.
    add("calendar", {{[](V2 p) { return Cut(Box(p, {0, 0.1f}, {0.82f, 0.76f}, 0.12f), Box(p, {0, 0.26f}, {0.66f, 0.46f}, 0.04f)); }, kWhite},
                     {[](V2 p) { return Union(Box(p, {-0.4f, -0.72f}, {0.08f, 0.2f}, 0.06f), Box(p, {0.4f, -0.72f}, {0.08f, 0.2f}, 0.06f)); }, kWhite},
                     {[](V2 p) {
                          // A distance larger than any real one, so the first Union replaces it.
                          float d = 1e9f;
                          for (int i = 0; i < 3; ++i)
                              for (int j = 0; j < 2; ++j) d = Union(d, Box(p, {-0.42f + i * 0.42f, 0.06f + j * 0.36f}, {0.12f, 0.11f}, 0.03f));
                          return d;
                      },
                      kWhite}});
    add("lock", {{[](V2 p) {
                      float shackle = Cut(std::abs(Circle(p, {0, -0.3f}, 0.42f)) - 0.11f, Box(p, {0, 0.2f}, {1, 0.4f}));
                      return Union(shackle, Box(p, {0, 0.38f}, {0.66f, 0.5f}, 0.12f));
                  },
                  kWhite},
                 {[](V2 p) { return Union(Circle(p, {0, 0.3f}, 0.13f), Box(p, {0, 0.5f}, {0.06f, 0.18f})); }, Hex(0x1E2A44)}});
    add("star", {{[](V2 p) { return Star(p, {0, 0.06f}, 0.98f, 0.42f); }, kWhite}});
    add("shield", {{[](V2 p) {
                        float top = Box(p, {0, -0.3f}, {0.74f, 0.56f}, 0.1f);
                        float tip = Tri(p, {-0.74f, 0.1f}, {0.74f, 0.1f}, {0, 0.96f});
                        return Union(top, tip);
                    },
                    kWhite}});
    add("boss", {{[](V2 p) {
                      float head = Union(Circle(p, {0, -0.14f}, 0.7f), Box(p, {0, 0.52f}, {0.36f, 0.3f}, 0.08f));
                      float holes = Union(Circle(p, {-0.28f, -0.1f}, 0.19f), Circle(p, {0.28f, -0.1f}, 0.19f));
                      holes = Union(holes, Tri(p, {0, 0.14f}, {-0.1f, 0.32f}, {0.1f, 0.32f}));
                      float teeth = Union(Box(p, {-0.13f, 0.66f}, {0.03f, 0.16f}), Box(p, {0.13f, 0.66f}, {0.03f, 0.16f}));
                      // Eyes, nose and tooth gaps are real holes, so whatever lies behind the icon
                      // shows through. The tooth gaps reach the jaw's lower edge at 0.82 and are
                      // open there.
                      return Cut(Cut(head, holes), teeth);
                  },
                  kWhite}});
    add("hero", {{[](V2 p) {
                      // The shoulders are the top half of a circle: the cut removes everything
                      // from y = 0.9, its centre, downwards.
                      return Union(Circle(p, {0, -0.48f}, 0.34f), Cut(Circle(p, {0, 0.9f}, 0.8f), Box(p, {0, 1.4f}, {1, 0.5f})));
                  },
                  kWhite}});
    add("check", {{[](V2 p) {
                       return Union(Segment(p, {-0.6f, 0.02f}, {-0.18f, 0.46f}, 0.15f),
                                    Segment(p, {-0.18f, 0.46f}, {0.62f, -0.46f}, 0.15f));
                   },
                   kWhite}});
    add("home", {{[](V2 p) {
                      // Only the walls are cut, so the roof stays whole. The door runs to y =
                      // 0.88, just past the walls' end at 0.86, which leaves it open at the
                      // bottom.
                      return Union(Tri(p, {0, -0.86f}, {-0.92f, 0}, {0.92f, 0}),
                                   Cut(Box(p, {0, 0.4f}, {0.62f, 0.46f}), Box(p, {0, 0.56f}, {0.18f, 0.32f})));
                  },
                  kWhite}});
    add("music", {{[](V2 p) {
                       float heads = Union(Circle(p, {-0.4f, 0.5f}, 0.26f), Circle(p, {0.5f, 0.36f}, 0.26f));
                       float stems = Union(Box(p, {-0.19f, -0.1f}, {0.07f, 0.6f}), Box(p, {0.71f, -0.24f}, {0.07f, 0.6f}));
                       return Union(Union(heads, stems), Segment(p, {-0.19f, -0.68f}, {0.71f, -0.82f}, 0.12f));
                   },
                   kWhite}});
    add("sound", {{[](V2 p) {
                       float spk = Union(Box(p, {-0.58f, 0}, {0.2f, 0.26f}), Tri(p, {-0.5f, 0}, {0.02f, -0.62f}, {0.02f, 0.62f}));
                       // The cut box ends at x = 0.02, the rings' centre, so only their right
                       // halves remain as waves. The speaker joins afterwards and is not cut.
                       float waves = Cut(std::abs(Circle(p, {0.02f, 0}, 0.5f)) - 0.07f, Box(p, {-0.5f, 0}, {0.52f, 1}));
                       float waves2 = Cut(std::abs(Circle(p, {0.02f, 0}, 0.8f)) - 0.07f, Box(p, {-0.5f, 0}, {0.52f, 1}));
                       return Union(spk, Union(waves, waves2));
                   },
                   kWhite}});
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string out = argc > 1 ? argv[1] : "content/ui";
    const auto sprites = Sprites();
    // Sprites must be no larger than 128 px to keep this margin, as the cell size is fixed.
    constexpr int kCell = 132, kCols = 8;  // 128 px sprites with 2 px of clear space around
    // Rounds up: 26 sprites give 33 / 8 = 4 rows, and so a 1056 x 528 atlas.
    const int rows = int((sprites.size() + kCols - 1) / kCols);
    const int W = kCell * kCols, H = kCell * rows;
    std::vector<unsigned char> px(size_t(W) * H * 4, 0);
    nlohmann::json index;
    index["size"] = {W, H};
    constexpr int kSamples = 4;  // per axis, for smooth edges
    for (size_t i = 0; i < sprites.size(); ++i) {
        const SpriteDef& sp = sprites[i];
        // Sprite 9 goes to column 1, row 1, with its corner at (134, 134).
        const int ox = int(i % kCols) * kCell + 2, oy = int(i / kCols) * kCell + 2;
        for (int y = 0; y < sp.h; ++y)
            for (int x = 0; x < sp.w; ++x) {
                RGBA acc;
                for (int sy = 0; sy < kSamples; ++sy)
                    for (int sx = 0; sx < kSamples; ++sx) {
                        // Maps the centre of each sub-pixel to the range -1 to 1. In a 128 px
                        // sprite the first sample is at 0.125 / 128 * 2 - 1 = -0.998.
                        V2 p{((x + (sx + 0.5f) / kSamples) / sp.w) * 2 - 1, ((y + (sy + 0.5f) / kSamples) / sp.h) * 2 - 1};
                        RGBA c;
                        // The glow has no layers, so this is its whole colour: alpha is 1 at the
                        // centre, 0.25 at half radius and 0 from the edge outwards.
                        if (sp.name == "glow") {
                            float t = std::clamp(1 - Len(p), 0.f, 1.f);
                            c = {1, 1, 1, t * t};
                        }
                        for (const Layer& l : sp.layers) {
                            // A sample is either in or out, so edges are smoothed only by
                            // averaging the 16 samples.
                            if (l.shape(p) > 0) continue;
                            // "over" blend of the layer's colour
                            float a = l.color.a + c.a * (1 - l.color.a);
                            // Two clear colours would divide by zero below, where the colour is
                            // turned back to straight alpha.
                            if (a > 0) {
                                c.r = (l.color.r * l.color.a + c.r * c.a * (1 - l.color.a)) / a;
                                c.g = (l.color.g * l.color.a + c.g * c.a * (1 - l.color.a)) / a;
                                c.b = (l.color.b * l.color.a + c.b * c.a * (1 - l.color.a)) / a;
                            }
                            c.a = a;
                        }
                        // Colour is weighted by alpha so that clear samples, whose colour is
                        // black, do not darken the edge.
                        acc.r += c.r * c.a, acc.g += c.g * c.a, acc.b += c.b * c.a, acc.a += c.a;
                    }
                unsigned char* d = &px[(size_t(oy + y) * W + (ox + x)) * 4];
                if (acc.a > 0) {
                    // Divided by the summed alpha, not the sample count. A white shape covering 4
                    // of 16 samples stays 255 in colour, and its alpha becomes 64.
                    d[0] = (unsigned char)std::lround(255 * acc.r / acc.a);
                    d[1] = (unsigned char)std::lround(255 * acc.g / acc.a);
                    d[2] = (unsigned char)std::lround(255 * acc.b / acc.a);
                } else {
                    d[0] = d[1] = d[2] = 255;  // clear texels take white so filtered edges do not darken
                }
                d[3] = (unsigned char)std::lround(255 * acc.a / (kSamples * kSamples));
            }
        // Pixels in the atlas, as x, y, width and height. Each braced pair that starts with a
        // string becomes a key and value, so this is a JSON object.
        index["sprites"][sp.name] = {{"rect", {ox, oy, sp.w, sp.h}},
                                     {"border", {sp.border, sp.border, sp.border, sp.border}}};
    }
    // Clear texels between sprites are white too.
    for (size_t i = 0; i < px.size(); i += 4)
        if (px[i + 3] == 0) px[i] = px[i + 1] = px[i + 2] = 255;
    // A braced list of one string becomes a JSON array, so more names can be added beside it.
    index["inline"] = {"coin"};
    const std::string png = out + "/atlas.png", json = out + "/atlas.json";
    if (!stbi_write_png(png.c_str(), W, H, 4, px.data(), W * 4)) {
        std::fprintf(stderr, "gen_atlas: cannot write %s\n", png.c_str());
        return 1;
    }
    std::ofstream(json) << index.dump(1) << "\n";
    // The stream above is a temporary, closed at the end of its statement. Append mode tests that
    // the file opens without emptying what was just written.
    if (!std::ofstream(json, std::ios::app)) {
        std::fprintf(stderr, "gen_atlas: cannot write %s\n", json.c_str());
        return 1;
    }
    // The preview path is the second argument, so the output folder must be given too.
    if (argc > 2) {
        std::vector<unsigned char> view(size_t(W) * H * 3);
        for (size_t i = 0, j = 0; i < px.size(); i += 4, j += 3) {
            const float a = px[i + 3] / 255.f;
            // The same colour as the dark marks on the video and lock icons, so those marks blend
            // into the background in the preview.
            const unsigned char bg[3] = {0x1E, 0x2A, 0x44};
            for (int k = 0; k < 3; ++k) view[j + k] = (unsigned char)std::lround(px[i + k] * a + bg[k] * (1 - a));
        }
        stbi_write_png(argv[2], W, H, 3, view.data(), W * 3);
    }
    std::printf("gen_atlas: %zu sprites, %dx%d -> %s\n", sprites.size(), W, H, png.c_str());
    return 0;
}
