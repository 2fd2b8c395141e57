// pose_sheet: draws stick figures of clips at a few moments into a PNG, to
// look at authored poses without the game.
//   pose_sheet out.png clip [clip...]
// Each clip is one row: five moments from start to end, every moment drawn
// from the side (forward to the right) and from the front.
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"

using namespace eng;

namespace {

// A white canvas of 8-bit RGB, three bytes per pixel and row 0 at the top. Pixel (x, y) starts at
// byte (y * w + x) * 3, the layout WritePng relies on when it copies whole rows.
struct Image {
    int w, h;
    std::vector<uint8_t> px;
    Image(int w_, int h_) : w(w_), h(h_), px(size_t(w_) * h_ * 3, 255) {}
    // Paints a 3x3 block centred on (x, y). Clipping is per pixel, so a block on the border keeps
    // the part that lies inside.
    void Dot(int x, int y, uint8_t r, uint8_t g, uint8_t b) {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                int X = x + dx, Y = y + dy;
                if (X < 0 || Y < 0 || X >= w || Y >= h) continue;
                uint8_t* p = &px[(size_t(Y) * w + X) * 3];
                p[0] = r, p[1] = g, p[2] = b;
            }
    }
    void Line(float x0, float y0, float x1, float y1, uint8_t r, uint8_t g, uint8_t b) {
        // The longer axis sets the step count, so neighbouring dots are at most a pixel apart. The
        // + 1 keeps n above zero when both ends meet, since t divides by it.
        int n = int(std::max(std::abs(x1 - x0), std::abs(y1 - y0))) + 1;
        for (int i = 0; i <= n; ++i) {
            float t = float(i) / n;
            Dot(int(x0 + (x1 - x0) * t), int(y0 + (y1 - y0) * t), r, g, b);
        }
    }
};

// Bitwise CRC-32, low bit first. The final inversion is left to the caller, which XORs the result
// with 0xffffffff.
uint32_t Crc(const uint8_t* d, size_t n, uint32_t c = 0xffffffffu) {
    for (size_t i = 0; i < n; ++i) {
        c ^= d[i];
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xedb88320u & (0u - (c & 1u)));
    }
    return c;
}

void WritePng(const Image& im, const char* path) {
    std::vector<uint8_t> raw;
    for (int y = 0; y < im.h; ++y) {
        // PNG wants a filter type before each row; 0 means the bytes are stored unfiltered.
        raw.push_back(0);
        raw.insert(raw.end(), im.px.begin() + size_t(y) * im.w * 3, im.px.begin() + size_t(y + 1) * im.w * 3);
    }
    std::vector<uint8_t> z = {0x78, 0x01};
    uint32_t a = 1, b = 0;
    for (uint8_t v : raw) a = (a + v) % 65521, b = (b + a) % 65521;
    // The zlib stream uses stored deflate blocks, with no compression. Their length field has 16
    // bits, hence the 65535 limit: one clip gives 150 rows of 4501 bytes, 675150 in all, so ten
    // full blocks and a last one of 19800.
    for (size_t i = 0; i < raw.size(); i += 65535) {
        size_t n = std::min<size_t>(65535, raw.size() - i);
        z.push_back(i + n == raw.size());
        // The length goes low byte first, followed by its complement, unlike the big-endian
        // numbers of the PNG chunks.
        z.push_back(n & 0xff), z.push_back(n >> 8), z.push_back(~n & 0xff), z.push_back((~n >> 8) & 0xff);
        z.insert(z.end(), raw.begin() + i, raw.begin() + i + n);
    }
    // Adler-32 of the unpacked bytes, filter bytes included, closes the zlib stream.
    uint32_t ad = (b << 16) | a;
    for (int s = 24; s >= 0; s -= 8) z.push_back(uint8_t(ad >> s));
    FILE* f = fopen(path, "wb");
    auto be = [&](uint32_t v) { uint8_t q[4] = {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)}; fwrite(q, 1, 4, f); };
    auto chunk = [&](const char* type, const std::vector<uint8_t>& d) {
        be(uint32_t(d.size()));
        // The checksum covers the type and the data but not the length, so those two are joined
        // first.
        std::vector<uint8_t> td(type, type + 4);
        td.insert(td.end(), d.begin(), d.end());
        fwrite(td.data(), 1, td.size(), f);
        be(Crc(td.data(), td.size()) ^ 0xffffffffu);
    };
    const uint8_t sig[8] = {137, 80, 78, 71, 13, 10, 26, 10};
    fwrite(sig, 1, 8, f);
    std::vector<uint8_t> hdr = {uint8_t(im.w >> 24), uint8_t(im.w >> 16), uint8_t(im.w >> 8), uint8_t(im.w),
                                uint8_t(im.h >> 24), uint8_t(im.h >> 16), uint8_t(im.h >> 8), uint8_t(im.h),
                                8, 2, 0, 0, 0};
    chunk("IHDR", hdr);
    chunk("IDAT", z);
    chunk("IEND", {});
    fclose(f);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        fprintf(stderr, "usage: pose_sheet out.png clip [clip...]\n");
        return 2;
    }
    World world;
    auto desc = RigDescription::Load("humanoid");
    if (!desc) return 1;
    nlohmann::json states = nlohmann::json::array();
    // Each state takes its clip's name, so Play below can be given the command line argument
    // directly.
    for (int i = 2; i < argc; ++i) states.push_back({{"name", argv[i]}, {"clip", argv[i]}});
    std::string err;
    auto ctrl = AnimatorController::FromJson({{"name", "sheet"}, {"states", states}}, "sheet", ClipLibrary::Shared(), err);
    if (!ctrl) {
        fprintf(stderr, "%s\n", err.c_str());
        return 1;
    }
    GameObject* go = world.CreateObject("fighter");
    BuiltRig rig = BuildRig(world, *go, desc);
    auto* anim = go->AddComponent<Animator>(ctrl);
    const int cell = 150, moments = 5, rows = argc - 2;
    Image im(cell * moments * 2, cell * rows);
    const float k = cell / 2.6f;
    for (int r = 0; r < rows; ++r)
        for (int m = 0; m < moments; ++m) {
            // Moments fall at 0, 0.25, 0.5, 0.75 and 1. The zero-length Tick comes before the
            // bones are read.
            anim->Play(argv[2 + r], float(m) / (moments - 1));
            anim->Tick(0);
            for (int view = 0; view < 2; ++view) {
                // Each moment takes two cells, side view then front. For m = 1 and view = 1, ox is
                // 3 * 150 + 75 = 525. oy is the ground, 10 pixels above the row's bottom edge;
                // heights are subtracted from it because image y grows downwards.
                float ox = (m * 2 + view) * cell + cell * (view == 0 ? 0.3f : 0.5f), oy = (r + 1) * cell - 10;
                im.Line(ox - cell * 0.3f, oy, ox + cell * 0.6f, oy, 200, 200, 200);
                for (int b = 0; b < kHumanBoneCount; ++b) {
                    HumanBone bone = HumanBone(b), parent = HumanBoneParent(bone);
                    // A bone without a parent has no segment to draw.
                    if (parent == HumanBone::Count) continue;
                    Vec3 p0 = rig.Bone(parent)->position(), p1 = rig.Bone(bone)->position();
                    std::string name = HumanBoneName(bone);
                    // Bones whose names start with "Left" are blue; the rest, the middle ones
                    // included, are red.
                    bool left = name.rfind("Left", 0) == 0;
                    uint8_t cr = left ? 40 : 200, cb = left ? 200 : 40;
                    float a0 = view == 0 ? p0.z : p0.x, a1 = view == 0 ? p1.z : p1.x;
                    im.Line(ox + a0 * k, oy - p0.y * k, ox + a1 * k, oy - p1.y * k, cr, 40, cb);
                }
                // The sword along the prop socket.
                Transform* s = rig.Bone(HumanBone::PropSocket);
                // The tip lies 0.95 along the socket's own z axis, so the line turns with the hand
                // pose.
                Vec3 a = s->position(), t = s->TransformPoint(Vec3(0, 0, 0.95f));
                float a0 = view == 0 ? a.z : a.x, a1 = view == 0 ? t.z : t.x;
                im.Line(ox + a0 * k, oy - a.y * k, ox + a1 * k, oy - t.y * k, 120, 120, 120);
                Vec3 hd = rig.Bone(HumanBone::Head)->TransformPoint(Vec3(0, 0.12f, 0));
                im.Dot(int(ox + (view == 0 ? hd.z : hd.x) * k), int(oy - hd.y * k), 0, 0, 0);
            }
        }
    WritePng(im, argv[1]);
    printf("wrote %s\n", argv[1]);
    return 0;
}
