#pragma once
// Sections: the arena sections of the levels, read from content/sections/
// (one file per section, named after its entry in content/sections.json),
// and the templates that build them; the level themes of content/themes.json.
// The parser is Sections.cpp, the builder SectionBuilder.cpp.
//
// A section's local frame: +z is the way ahead, the floor's top is at y 0.
// Every section is entered from -z: the hero lands in its start area around
// (0, -15), which the jump pad at the end of the previous section's bridge
// reaches. The connection stands at the exit edge (local z `exit`): a bridge
// of 49 units with rails, then the jump pad tagged "JumpUp". The next section
// stands 75 units past the connection, so the pad's flight always ends at
// local z -15 of whichever section comes next.
//
// Section file:
//   "floor_color", "wall_color": [r, g, b]
//   "floor":   [{"box": [x, z, width, length]} | {"disc": [x, z, radius]}]
//   "walls":   [{"from": [x, z], "to": [x, z], "height": h}]  (h <= 1.2: a rail)
//   "scenery": [{"kind": "pillar"|"rock"|"block"|"tree"|"stall", "at": [x, z],
//                "size": [w, h, d], "yaw": degrees, "color": [r, g, b]}]
//   "crates":  [[x, z], ...]            2 to 5 breakable crates
//   "enemies": [{"kind": k, "at": [x, z], "from_lv": n}]  stands when the
//              level's enemy_lv is n or more
//   "start":   [x, z]                   the hero's start marker
//   "exit":    z                        where the connection leaves the floor
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/MathUtil.h"
#include "engine/core/World.h"
#include "game/Core/AssetManager.h"

namespace Kovalt::Content {

struct SectionLayout {
    struct Floor {
        bool disc = false;
        eng::Vec2 at{0};
        eng::Vec2 size{0};  // box: width (x), length (z)
        float radius = 0;   // disc
    };
    struct Wall {
        eng::Vec2 from{0}, to{0};
        float height = 2.5f;
    };
    struct Piece {
        std::string kind;
        eng::Vec2 at{0};
        eng::Vec3 size{1};
        float yaw = 0;
        eng::Color color{0.6f, 0.6f, 0.6f, 1};
        bool hasColor = false;
    };
    struct Spawn {
        std::string kind;
        eng::Vec2 at{0};
        int fromLv = 0;
    };

    std::string name;
    bool boss = false;
    eng::Color floorColor{0.6f, 0.6f, 0.55f, 1};
    eng::Color wallColor{0.55f, 0.52f, 0.5f, 1};
    std::vector<Floor> floor;
    std::vector<Wall> walls;
    std::vector<Piece> scenery;
    std::vector<eng::Vec2> crates;
    std::vector<Spawn> enemies;
    eng::Vec2 start{0, -15};
    float exit = 0;

    // Enemies that stand in the section at a level's enemy_lv.
    int EnemiesAt(int enemyLv) const;
    // The point lies on the floor, at least `margin` inside an edge.
    bool OnFloor(eng::Vec2 p, float margin = 0) const;
};

// How much lower each floor piece of a section is drawn than the one before
// it (its collision stays at 0), so overlapping pieces never share a depth.
constexpr float kFloorPieceStep = 0.004f;

// The way from one section to the next.
constexpr float kBridgeLength = 49;
constexpr float kBridgeWidth = 5;
constexpr float kPadLength = 2;
// The low bar across the way past the pad, this far beyond it.
constexpr float kEndBarGap = 0.6f;
constexpr float kEndBarHeight = 0.5f;
// Where the pad's flight lands in the next section, and how close to it the
// start marker must stand.
inline const eng::Vec2 kLandingPoint{0, -15};
constexpr float kStartAreaRadius = 5;

// Parses one section file. `file` names it in messages; `kinds` are the enemy
// kinds the fighters catalogue has. False with a message naming the file and
// the entry.
bool ParseSectionLayout(std::string_view json, std::string_view file, const std::vector<std::string>& kinds,
                        SectionLayout& out, std::string* error);

// Parses content/themes.json: an array of at least five themes.
bool ParseThemes(std::string_view json, std::string_view file, std::vector<AssetManager::ThemeMap>& out,
                 std::string* error);

// A template that builds the section: floor, walls and rails tinted by the
// theme, scenery, crates (from level `cratesFromLevel` on, counted from 1),
// enemies (those the level's enemy_lv asks for, none in a start area), the
// start marker and the hidden connection, under a MapModule on the root.
AssetManager::SectionTemplate MakeSectionTemplate(std::shared_ptr<const SectionLayout> layout, int cratesFromLevel = 1);

// The squared camera distances over which a scenery mesh whose centre stands
// `height` above the floor fades (DitherFade's minDistance and maxDistance):
// with the hero on the same floor under the fight camera, the least opacity
// once the mesh stands a unit nearer the camera than the hero, whole a unit
// beyond it.
struct FadeRange {
    float minDistance = 0, maxDistance = 0;
};
FadeRange FadeRangeAt(float height);

}  // namespace Kovalt::Content
