#pragma once
// MapManager: builds the level's chain of sections from the level catalogue,
// dresses the scene with the level's theme and opens the way from section to
// section. Sections stand one behind the other along +z: each one 75 units
// past the connection of the one before. After SpawnMap section 0 is active
// and in place, section 1 drops in, the rest wait hidden.
//
//   clear section k   -> its connection opens, section k + 1 drops in
//   land in k + 1     -> k goes, the enemies of k + 1 join the fight
//   clear the last    -> the level is won
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/MathUtil.h"
#include "engine/core/Object.h"
#include "game/Core/AssetManager.h"

namespace eng {
class GameObject;
}

namespace Kovalt::Controller {

class MapModule;

class MapManager : public eng::Component {
public:
    // How far past a section's connection the next section stands.
    static constexpr float kModuleSpacing = 75;

    static MapManager* Instance() { return instance_.get(); }

    float local_y = 0;
    int currentModulesIndex = 0;
    std::vector<eng::Ref<MapModule>> modules;
    bool HasBoss = false;

    int CurrentModule() const { return currentModulesIndex; }
    int TotalModules() const { return int(modules.size()); }
    // The theme SpawnMap put on the scene (the section builders tint with it).
    const AssetManager::ThemeMap& theme() const { return theme_; }

    void SpawnMap();
    void SpawnPlayer(int id);
    MapModule* GetCurrentModule() const;
    bool CanNextModule();
    void ShowNextModule();
    void LoadNextModule();
    // The next section's hero position; null on the last section.
    eng::GameObject* GetNextPlayerPosition() const;

    // Puts `themeMaps`[level mod count] on the scene: sky, fog and sunlight.
    void ApplyTheme(int level);

    void Awake() override;

private:
    static inline eng::Ref<MapManager> instance_;
    AssetManager::ThemeMap theme_;
};

}  // namespace Kovalt::Controller
