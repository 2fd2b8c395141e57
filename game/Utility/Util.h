#pragma once
// Util: small vector, colour, random, canvas and text helpers, and the table
// from device language to a two-letter country code. Static functions only.
#include <span>
#include <string>

#include "engine/core/MathUtil.h"
#include "engine/platform/Input.h"
#include "engine/ui/Canvas.h"

namespace eng {
class Random;
}

namespace Kovalt {

// The device language, numbered as the platform reports it.
enum class SystemLanguage {
    Afrikaans = 0, Arabic, Basque, Belarusian, Bulgarian, Catalan, Chinese, Czech, Danish, Dutch,
    English, Estonian, Faroese, Finnish, French, German, Greek, Hebrew, Hungarian, Icelandic,
    Indonesian, Italian, Japanese, Korean, Latvian, Lithuanian, Norwegian, Polish, Portuguese, Romanian,
    Russian, SerboCroatian, Slovak, Slovenian, Spanish, Swedish, Thai, Turkish, Ukrainian, Vietnamese,
    ChineseSimplified, ChineseTraditional, Unknown,
};

// What the canvas helpers need of a UI canvas: the size of its rectangle in
// its own units and the screen it is drawn on, in pixels. By default the
// game's canvas (1080 x 1920 units) on the real window, as it is now.
struct CanvasView {
    eng::Vec2 size = eng::Canvas::ReferenceSize();
    eng::Vec2 screenPixels = eng::Input::WindowSize();
};

// What the canvas helpers need of a camera: world point to viewport point
// (0 to 1 across the screen, origin bottom left; z is the depth).
class ViewportCamera {
public:
    virtual ~ViewportCamera() = default;
    virtual eng::Vec3 WorldToViewportPoint(const eng::Vec3& world) const = 0;

    // A camera that stands in for the scene's main camera when none is given
    // (a test's fixed projection); null, the default, means the scene's main
    // camera (eng::Camera::Main()).
    static const ViewportCamera* Main() { return main_; }
    static void SetMain(const ViewportCamera* camera) { main_ = camera; }

private:
    static inline const ViewportCamera* main_ = nullptr;
};

class Util {
public:
    // The code for `language`; "US" for a value outside the table.
    static std::string ToCountryCode(SystemLanguage language);

    static eng::Color SetAlpha(eng::Color color, float a);
    static eng::Vec3 SetX(eng::Vec3 v, float x);
    static eng::Vec3 SetY(eng::Vec3 v, float y);
    static eng::Vec3 SetZ(eng::Vec3 v, float z);
    static eng::Vec3 Multiply(const eng::Vec3& v, float x, float y, float z);
    static eng::Vec3 Multiply(const eng::Vec3& v, const eng::Vec3& other);
    // Each component clamped to its own [min, max].
    static eng::Vec3 Clamp(const eng::Vec3& v, const eng::Vec3& min, const eng::Vec3& max);
    // Linear map of f from [fromMin, fromMax] to [toMin, toMax], not clamped.
    static float Remap(float f, float fromMin, float fromMax, float toMin, float toMax);

    // A weighted random index: percents[i] is the chance of i in percent.
    // Draws v in [0, 1] from the global generator (or `random`).
    static int PercentRandom(std::span<const int> percents);
    static int PercentRandom(std::span<const int> percents, eng::Random& random);
    // The index PercentRandom picks for the draw v: the first i whose running
    // sum of percents / 100 reaches v; the last index when none does.
    static int PercentIndex(std::span<const int> percents, float v);

    // Canvas positions are relative to the canvas centre, in canvas units.
    // With no camera the stand-in of ViewportCamera::SetMain is used, else the
    // scene's main camera; with none at all the world point cannot be placed
    // and the canvas centre (0, 0, 0) is returned.
    static eng::Vec3 WorldToCanvasPosition(const CanvasView& canvas, const eng::Vec3& worldPosition,
                                           const ViewportCamera* camera = nullptr);
    static eng::Vec3 ViewportToCanvasPosition(const CanvasView& canvas, const eng::Vec3& viewportPosition);
    static eng::Vec3 ScreenToCanvasPosition(const CanvasView& canvas, const eng::Vec3& screenPosition);

    // Two digits for clocks: 5 -> "05", -5 -> "-05", 12 -> "12".
    static std::string ConvertToTimeFormat(int t);
};

}  // namespace Kovalt
