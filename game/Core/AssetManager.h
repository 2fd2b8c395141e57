#pragma once
// AssetManager: every template a level needs, built from content/ at start-up
// (hero bodies by hero id, enemies, projectiles and their markers, map
// sections, boss sections and the themes).
#include <functional>
#include <string>
#include <vector>

#include "engine/core/MathUtil.h"
#include "engine/core/World.h"

namespace Kovalt {

class AssetManager {
public:
    // The dressing of a level: its sky and fog, the tint its floors take
    // and its sunlight (content/themes.json).
    struct ThemeMap {
        std::string name;
        // The sky material's three colours.
        eng::Color skyTop{0.3f, 0.5f, 0.8f, 1};
        eng::Color skyHorizon{0.8f, 0.85f, 0.9f, 1};
        eng::Color skyBottom{0.5f, 0.5f, 0.5f, 1};
        eng::Color fogColor{0.7f, 0.75f, 0.8f, 1};
        float fogStart = 30, fogEnd = 110;
        eng::Color floorTint{1, 1, 1, 1};  // multiplies the colours of floors and walls
        eng::Color lightColor{1, 0.96f, 0.9f, 1};
        float lightIntensity = 1;
        eng::Vec3 lightAngles{55, -35, 0};  // the sun's Euler angles
        eng::Color ambientSky{0.36f, 0.4f, 0.48f, 1};
        eng::Color ambientGround{0.2f, 0.18f, 0.16f, 1};
    };

    // What only the level knows when one of its sections is built.
    struct SectionOptions {
        // The level's first section when it has two or more: the hero waits
        // there on the main menu, so it holds no enemies. (A level of one
        // section fights in it.)
        bool startArea = false;
        int enemyLv = 0;                     // the level's enemy_lv: which enemies stand
        eng::Color floorTint{1, 1, 1, 1};    // the theme's tint of floors and walls
    };
    // A section template: MapManager instantiates it with the level's options.
    struct SectionTemplate {
        std::string name;
        std::function<void(eng::GameObject& root, const SectionOptions& options)> build;
    };

    std::vector<eng::Template> playerCharacters;  // index = hero id
    eng::Template rocket, knife;
    eng::Template rocketAreaNotify, knifeAreaNotify;
    std::vector<SectionTemplate> mapModules;
    std::vector<SectionTemplate> bossModules;
    std::vector<ThemeMap> themeMaps;
};

}  // namespace Kovalt
