#pragma once
// AssetManager: every template a level needs, built from content/ at start-up
// (hero bodies by hero id, enemies, projectiles and their markers, map
// sections, boss sections and the themes).
#include <string>
#include <vector>

#include "engine/core/MathUtil.h"
#include "engine/core/World.h"

namespace Kovalt {

class AssetManager {
public:
    struct ThemeMap {
        std::string name;
        eng::Color skyTop{0.3f, 0.5f, 0.8f, 1};
        eng::Color skyHorizon{0.8f, 0.85f, 0.9f, 1};
        eng::Color skyBottom{0.5f, 0.5f, 0.5f, 1};
        eng::Color fogColor{0.7f, 0.75f, 0.8f, 1};
    };

    std::vector<eng::Template> playerCharacters;  // index = hero id
    eng::Template rocket, knife;
    eng::Template rocketAreaNotify, knifeAreaNotify;
    std::vector<eng::Template> mapModules;
    std::vector<eng::Template> bossModules;
    std::vector<ThemeMap> themeMaps;
};

}  // namespace Kovalt
