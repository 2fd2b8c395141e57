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
    static constexpr float kFieldOfView = 21;    // vertical, degrees: a fighter at the boom's 40 stands 8 % of the screen or more
    static constexpr float kBoomPitch = 50;      // degrees below the horizon, looking down +z
    static constexpr float kCameraPitch = 2.5f;  // the camera's own tilt on the boom

    // Builds the stage into the current scene; the persistent managers
    // (DataManager, EffectManager) must exist. Returns the level's manager.
    static Manager::GameplayManager* Build(eng::World& world, const StageOptions& options = {});
};

}  // namespace Kovalt::Content
