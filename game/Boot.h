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
    std::string heroFile, levelFile, sectionFile;  // paths, for messages
    std::string heroDataJson, levelDataJson;
    SectionCatalogue sections;
    std::string settingsFile;
    Content::Settings settings;  // content/settings.json
};

// Settings of the game scene.
struct GameSceneSettings {
    // Length of the shop gift countdown.
    int shopRewardHours = 4, shopRewardMinutes = 0, shopRewardSeconds = 0;
    // Build the fighting arena into the scene (off for tests of the managers alone).
    bool arena = true;
    Content::ArenaOptions arenaOptions;
    // The screens, popups and joystick (off for tests of the managers alone).
    bool screens = true;
};

class Boot {
public:
    static constexpr int kLoadingScene = 0;
    static constexpr int kGameScene = 1;

    // Reads heroes.json, levels.json, sections.json and settings.json from `contentDir` and
    // checks them (CheckContent). On a fault returns false with a message
    // naming the file and the entry.
    static bool LoadContent(const std::string& contentDir, GameContent& out, std::string* error);
    // The catalogues parse; hero ids and level ids run 0..N-1 (the first of a
    // repeated id counts); every level lists at least one section and names
    // only sections that exist.
    static bool CheckContent(const GameContent& content, std::string* error);

    static void RegisterScenes(eng::World& world, const GameContent& content, GameSceneSettings settings = {});
    // Loads the loading scene now.
    static void Start(eng::World& world);
};

}  // namespace Kovalt
