/*
 * Calculates results from the values passed in, apart from the global random generator and the
 * main camera used as defaults. World and screen points both become viewport points, which one
 * function then centres and scales to canvas units. The weighted pick is split in the same way:
 * one function draws the number and another turns it into an index, so a known draw gives a known
 * result.
 */
#include "game/Utility/Util.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "engine/render/Camera.h"
#include "engine/platform/Random.h"

namespace Kovalt {

namespace {
// Indexed by SystemLanguage.
constexpr std::array<const char*, 43> COUTRY_CODES = {
    "ZA", "SA", "US", "BY", "BJ", "ES", "CN", "HK", "DK", "BE",  // 0-9
    "US", "EE", "FU", "FI", "FR", "DE", "JR", "IL", "HU", "IS",  // 10-19
    "ID", "IT", "JP", "KR", "LV", "LT", "NO", "PL", "PT", "RO",  // 20-29
    "RU", "SP", "SK", "SI", "ES", "SE", "TH", "TR", "UA", "VN",  // 30-39
    "CN", "CN", "US",                                            // 40-42
};
}  // namespace

std::string Util::ToCountryCode(SystemLanguage language) {
    int i = int(language);
    // Unknown is 42, the table's last index, so the lookup stays in bounds for any input. The enum
    // and the table must keep the same order.
    if (i < 0 || i >= int(COUTRY_CODES.size())) i = int(SystemLanguage::Unknown);
    return COUTRY_CODES[size_t(i)];
}

eng::Color Util::SetAlpha(eng::Color c, float a) {
    c.a = a;
    return c;
}
eng::Vec3 Util::SetX(eng::Vec3 v, float x) {
    v.x = x;
    return v;
}
eng::Vec3 Util::SetY(eng::Vec3 v, float y) {
    v.y = y;
    return v;
}
eng::Vec3 Util::SetZ(eng::Vec3 v, float z) {
    v.z = z;
    return v;
}
eng::Vec3 Util::Multiply(const eng::Vec3& v, float x, float y, float z) { return {v.x * x, v.y * y, v.z * z}; }
eng::Vec3 Util::Multiply(const eng::Vec3& v, const eng::Vec3& o) { return v * o; }

eng::Vec3 Util::Clamp(const eng::Vec3& v, const eng::Vec3& lo, const eng::Vec3& hi) {
    auto one = [](float f, float a, float b) { return f < a ? a : (f > b ? b : f); };
    return {one(v.x, lo.x, hi.x), one(v.y, lo.y, hi.y), one(v.z, lo.z, hi.z)};
}

float Util::Remap(float f, float fromMin, float fromMax, float toMin, float toMax) {
    // Mapping 0..10 to 100..200 turns 5 into 150 and 15 into 250. The source ends must differ, as
    // their difference is the divisor.
    return toMin + (toMax - toMin) * (f - fromMin) / (fromMax - fromMin);
}

int Util::PercentIndex(std::span<const int> percents, float v) {
    float sum = 0;
    for (size_t i = 0; i < percents.size(); ++i) {
        // With {20, 30, 50} the sums are 0.2, 0.5 and 1.0, so a draw of 0.35 picks index 1.
        sum += float(percents[i]) / 100.0f;
        if (v <= sum) return int(i);
    }
    // Reached when rounding or low weights leave the sum below the draw; an empty list gives -1.
    return int(percents.size()) - 1;
}

int Util::PercentRandom(std::span<const int> percents, eng::Random& random) {
    return PercentIndex(percents, random.Value());
}

int Util::PercentRandom(std::span<const int> percents) { return PercentRandom(percents, eng::Random::Global()); }

eng::Vec3 Util::ViewportToCanvasPosition(const CanvasView& canvas, const eng::Vec3& vp) {
    // On a 1080 x 1920 canvas, viewport (1, 0) becomes (540, -960).
    return {(vp.x - 0.5f) * canvas.size.x, (vp.y - 0.5f) * canvas.size.y, 0};
}

eng::Vec3 Util::WorldToCanvasPosition(const CanvasView& canvas, const eng::Vec3& world,
                                      const ViewportCamera* camera) {
    if (!camera) camera = ViewportCamera::Main();
    if (camera) return ViewportToCanvasPosition(canvas, camera->WorldToViewportPoint(world));
    if (const eng::Camera* main = eng::Camera::Main())
        return ViewportToCanvasPosition(canvas, main->WorldToViewportPoint(world));
    return {0, 0, 0};
}

eng::Vec3 Util::ScreenToCanvasPosition(const CanvasView& canvas, const eng::Vec3& screen) {
    eng::Vec3 vp{screen.x / canvas.screenPixels.x, screen.y / canvas.screenPixels.y, 0};
    return ViewportToCanvasPosition(canvas, vp);
}

std::string Util::ConvertToTimeFormat(int t) {
    if (t >= 10 || t <= -10) return std::to_string(t);
    // Appended rather than "0" + std::to_string(t): GCC 12 at -O3 warns
    // (-Wrestrict, wrongly) on a literal added to a temporary string.
    std::string out(t < 0 ? "-0" : "0");
    // The sign is already written, so only the bare digit follows; -5 would otherwise read "-0-5".
    out += std::to_string(t < 0 ? -t : t);
    return out;
}

}  // namespace Kovalt
