#pragma once
// The game scene's device objects: the reminder notification, the display
// settings (screen kept awake, render scale, frame-rate target) and the
// frame-time overlay.
namespace eng {
class World;
}

namespace Kovalt::Content {
struct Settings;
}

namespace Kovalt::Services {

void AddPlatformObjects(eng::World& world, const Content::Settings& settings);

}  // namespace Kovalt::Services
