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
//
// Other keys are left alone here.
#include <string>
#include <string_view>

namespace Kovalt::Content {

struct Settings {
    std::string appkey;
    std::string appIdentifier;
    std::string privacyPolicyUrl;
    float renderScale = 1;
    int targetFps = 60;
    int videosPerHour = 0;
    int cratesFromLevel = 1;

    // Reads the document; `file` names it in messages. False with a message
    // naming the key when a value is missing or unusable.
    static bool Parse(std::string_view json, std::string_view file, Settings& out, std::string* error);
};

}  // namespace Kovalt::Content
