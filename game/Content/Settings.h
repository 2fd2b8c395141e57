#pragma once
// Settings: the build's settings in content/settings.json.
//
//   "appkey"            the rewarded-video service's application key
//   "appIdentifier"     the application's id; the rate button opens its store page
//   "privacyPolicyUrl"  the privacy-policy page (http or https)
//   "renderScale"       the 3D scene's size against the screen, 0.1 .. 1 (1: native)
//   "targetFps"         the frame rate held, 1 .. 240
//   "videosPerHour"     the rewarded-video stand-in's frequency cap, 0 .. 3600 (0: none)
//   "cratesFromLevel"   the first level (from 1) whose sections have their crates, 1 .. 1000
//   "meleeRings", "rangedRings"  where waiting enemies stand round the hero:
//                       {"capacity": [places on each ring, innermost first, 1 .. 64],
//                        "radius": [each ring's radius, 0.5 .. 30, as many]}, at most 8 rings
//                       (the scene's own rings when not set)
//   "rocketBlastRadius" how far from a rocket's burst it hurts, 0.5 .. 10 (5 when not set)
//   "shopGiftMinutes"   the shop gift's countdown once taken, 1 .. 10080 (4 hours when not set)
//
// Other keys are left alone here.
#include <string>
#include <string_view>
#include <vector>

namespace Kovalt::Content {

struct Settings {
    std::string appkey;
    std::string appIdentifier;
    std::string privacyPolicyUrl;
    float renderScale = 1;
    int targetFps = 60;
    int videosPerHour = 0;
    int cratesFromLevel = 1;
    struct Rings {
        std::vector<int> capacity;  // empty: the scene's own rings
        std::vector<float> radius;
    };
    Rings meleeRings, rangedRings;
    float rocketBlastRadius = 5;
    int shopGiftMinutes = 0;  // 0: not set

    // Reads the document; `file` names it in messages. False with a message
    // naming the key when a value is missing or unusable.
    static bool Parse(std::string_view json, std::string_view file, Settings& out, std::string* error);
};

}  // namespace Kovalt::Content
