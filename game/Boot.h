#pragma once
// Boot: the game's content check and its two scenes.
//
//   scene 0 "Loading"  loads the game scene in the background
//   scene 1 "Game"     loaded anew for every level; creates the persistent
//                      managers (DataManager, then TimeManager), which keep
//                      the first copy and destroy the ones later loads bring
//
//     Kovalt::GameContent content;
//     if (!Kovalt::Boot::LoadContent(eng::ContentDir(), content, &error)) ... stop, show error
//     Kovalt::Boot::RegisterScenes(world, content);
//     Kovalt::Boot::Start(world);
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "game/Content/Arena.h"
#include "game/Content/Sections.h"
#include "game/Content/Settings.h"

namespace eng {
class World;
}

namespace Kovalt {

// One arena section template of content/sections.json. Ordinary sections and
// boss sections are two lists; the level catalogue indexes them.
struct SectionTemplate {
    int index = -1;
    std::string name;
    std::string shape;        // "square", "long", "round", ...
    float width = 0, length = 0;  // floor size in world units (x, z)
    std::string description;
    std::string theme;        // a hint for the dressing
    // The section's geometry, enemies and way out: content/sections/<name>.json.
    std::string layoutFile;
    std::shared_ptr<const Content::SectionLayout> layout;
};

struct SectionCatalogue {
    std::vector<SectionTemplate> sections;      // indexed by level configs
    std::vector<SectionTemplate> bossSections;  // indexed by the last entry of a boss level

    // Parses sections.json: {"sections": [...], "boss_sections": [...]}, each
    // entry's "index" its position. `file` names the document in messages.
    static bool Parse(std::string_view json, std::string_view file, SectionCatalogue& out, std::string* error);
};

// The shipped documents the game scene needs, read once at start-up.
struct GameContent {
    std::string heroFile, levelFile, sectionFile, themeFile;  // paths, for messages
    std::string heroDataJson, levelDataJson;
    SectionCatalogue sections;
    std::vector<AssetManager::ThemeMap> themes;
    std::string settingsFile;
    Content::Settings settings;  // content/settings.json
};

// Settings of the game scene.
struct GameSceneSettings {
    // Length of the shop gift countdown; all three negative: content/settings.json's
    // "shopGiftMinutes" (4 hours when it is not set).
    int shopRewardHours = -1, shopRewardMinutes = -1, shopRewardSeconds = -1;
    // What the fight stands on: the level's sections from the level catalogue,
    // the test arena (development, benchmarks), or nothing (tests of the
    // managers alone).
    enum class Ground { Level, Arena, None };
    Ground ground = Ground::Level;
    Content::ArenaOptions arenaOptions;
    // Seconds the loading bar takes to fill before the game scene shows.
    float loadingSeconds = 4;
    // The screens, popups and joystick (off for tests of the managers alone).
    bool screens = true;
};

class Boot {
public:
    static constexpr int kLoadingScene = 0;
    static constexpr int kGameScene = 1;

    // Reads heroes.json, levels.json, sections.json and settings.json from
    // `contentDir` and checks them (CheckContent), then the fighters, every
    // section's layout (content/sections/) and the themes, and checks the
    // sections of every level (CheckLevelSections). On a fault returns false
    // with a message naming the file and the entry.
    static bool LoadContent(const std::string& contentDir, GameContent& out, std::string* error);
    // The catalogues parse; hero ids and level ids run 0..N-1 (the first of a
    // repeated id counts); every level lists at least one section and names
    // only sections that exist.
    static bool CheckContent(const GameContent& content, std::string* error);

    // Every section of every level after its first (the start area; the only
    // one of a one-section level) has an enemy at the level's enemy_lv (the
    // boss stands in a boss section). Needs the layouts.
    static bool CheckLevelSections(const GameContent& content, std::string* error);

    static void RegisterScenes(eng::World& world, const GameContent& content, GameSceneSettings settings = {});
    // Loads the loading scene now.
    static void Start(eng::World& world);
};

}  // namespace Kovalt
