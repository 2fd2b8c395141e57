#pragma once
// Stage: what every fighting scene has, whichever ground it stands on: the
// sun, the scene managers (GameplayManager, CharacterManager, AttackManager,
// Trail_manager), the joystick with the touch input, and the camera rig with
// the fight view. The level (map sections) and the test arena build their
// ground on it.
namespace eng {
class World;
}
namespace Kovalt::Manager {
class GameplayManager;
}

namespace Kovalt::Content {

struct StageOptions {
    bool camera = true;
};

class Stage {
public:
    // The camera's lens and the rig's angles of the fight view.
    // At the boom's 40 the portrait view spans 13.6 units at the hero (the
    // ranged ring of radius 5 on both sides with a margin) and a fighter
    // still stands about 6 % of the screen's height. A wider lens shows more
    // and makes everyone smaller, so both are measured by the level's tests.
    static constexpr float kFieldOfView = 31;  // vertical, degrees
    static constexpr float kBoomPitch = 48;    // degrees below the horizon, looking down +z
    static constexpr float kCameraPitch = 3;   // the camera's own tilt on the boom: the hero a little below the centre

    // Builds the stage into the current scene; the persistent managers
    // (DataManager, EffectManager) must exist. Returns the level's manager.
    static Manager::GameplayManager* Build(eng::World& world, const StageOptions& options = {});
};

}  // namespace Kovalt::Content
