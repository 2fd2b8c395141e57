#pragma once
// Arena: the fighting ground the game scene shows until the map sections
// arrive: a floor with a few pillars and crates, the light and theme, the
// scene managers, the joystick, the selected hero and a group of enemies of
// every kind. Tests and benchmarks build the same arena with their own lists.
#include <string>
#include <vector>

#include "engine/core/MathUtil.h"

namespace eng {
class World;
class GameObject;
struct Template;
}
namespace Kovalt {
class AssetManager;
}

namespace Kovalt::Content {

struct FighterCatalog;

struct ArenaOptions {
    struct Spawn {
        std::string kind;  // an enemy kind of fighters.json
        eng::Vec3 position{0};
    };
    int heroId = -1;                  // -1: the profile's selected hero
    eng::Vec3 heroPosition{0, 0, -3};
    bool defaultEnemies = true;       // one of every kind when `enemies` is empty
    // Play mode: the first group (one of every kind) stands ready and joins
    // the fight at the first touch; a bigger wave comes whenever the last
    // one is down.
    bool waves = false;
    std::vector<Spawn> enemies;
    float floorSize = 40;
    bool decor = true;                // pillars and crates at the edges
    bool camera = true;
};

class Arena {
public:
    // Reads content/fighters.json once and makes the asset catalogue the
    // managers use (hero bodies by id). False with a message naming the file
    // and the entry.
    static bool LoadContent(const std::string& contentDir, std::string* error);
    static const FighterCatalog& Catalog();
    // The template of an enemy kind of fighters.json; null for an unknown kind.
    static const eng::Template* EnemyTemplate(const std::string& kind);
    static Kovalt::AssetManager& Assets();

    // Builds the arena into the current scene. The persistent managers
    // (DataManager, EffectManager) must exist.
    static void Build(eng::World& world, const ArenaOptions& options = {});
    // An enemy of `kind` at `position`, facing the arena's centre, registered
    // with the character registry. Null for an unknown kind.
    // With enlist false the enemy stands aside until it is registered
    // (as the fighters of a section that is not active yet).
    static eng::GameObject* SpawnEnemy(eng::World& world, const std::string& kind, const eng::Vec3& position,
                                       bool enlist = true);
};

}  // namespace Kovalt::Content
