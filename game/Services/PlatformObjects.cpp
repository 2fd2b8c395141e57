/*
 * Builds a Device object with the reminder and display components, and a separate FPSDisplay
 * object, taking the render scale and frame-rate target from the settings once, when the objects
 * are created.
 */
#include "game/Services/PlatformObjects.h"

#include "engine/core/World.h"
#include "game/Content/Settings.h"
#include "game/Services/AvoidNativeResolution.h"
#include "game/Services/FPSDisplay.h"
#include "game/Services/MobileNotification.h"

namespace Kovalt::Services {

void AddPlatformObjects(eng::World& world, const Content::Settings& settings) {
    eng::GameObject* device = world.CreateObject("Device");
    device->AddComponent<MobileNotification>();
    auto* display = device->AddComponent<AvoidNativeResolution>();
    display->overideScale = settings.renderScale;
    display->perfectFps = settings.targetFps;
    world.CreateObject("FPSDisplay")->AddComponent<FPSDisplay>();
}

}  // namespace Kovalt::Services
