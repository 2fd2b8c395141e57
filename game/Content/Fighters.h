#pragma once
// Fighters: the templates of every character body, built from
// content/fighters.json over the humanoid rig: the capsule mover on the
// root, the bones with their drawn primitives, the limb and body volumes
// (colliders that carry the hits), the ragdoll bodies and joints, the
// animator with the fighter's controller, and the fighter components
// (state data, animation bridge, damage detector, brain, body).
#include <map>
#include <string>
#include <vector>

#include "engine/core/MathUtil.h"
#include "engine/core/World.h"
#include "game/Core/Types.h"

namespace eng {
struct RigDescription;
}

namespace Kovalt::Content {

struct FighterDef {
    std::string name;        // hero name or enemy kind
    std::string rig = "humanoid";
    std::string controller = "melee";
    std::string weapon = "fists";  // a weapon of the rig ("sword", "spear") or none
    int weaponId = 0;
    SoundType weaponFx = SoundType::hand;
    VoiceType voice = VoiceType::male;
    bool isPlayer = false;
    bool buffAttack = false;
    bool isBoss = false;
    float forceDeath = 7;  // speed of the death push (units per second per unit of push)
    // An enemy's pause between two attack requests, picked at random between
    // these (seconds): how hard it presses the hero.
    float minRequestAttackTime = 0.1f, maxRequestAttackTime = 0.4f;
    // Where the shots of a ranged fighter (weaponId 4 rocket, 5 knife) leave,
    // in the fighter's own space; they leave along its facing.
    bool hasFirePoint = false;
    eng::Vec3 firePoint{0};
    std::map<std::string, eng::Color> colors;  // rig colour slot -> colour
};

struct FighterCatalog {
    std::vector<FighterDef> heroes;                 // index = hero id
    std::map<std::string, FighterDef> enemies;      // by kind
    // Reads content/fighters.json; false with a message naming the file and entry.
    static bool Load(const std::string& path, FighterCatalog& out, std::string* error);
};

// Every limb volume of the rig names a striking part ("LeftHand" ...
// "RightWeapon"); false with a message naming the first that does not.
bool CheckLimbParts(const eng::RigDescription& rig, std::string& why);

// Team of the hero and of every enemy (attacks never hit their own team).
constexpr int kHeroTeam = 0;
constexpr int kEnemyTeam = 1;

// The layer every capsule mover stands on; body parts use "Player"/"Enemy".
int CharacterLayer();
// Sets the collision matrix the fighters rely on (idempotent).
void SetupFighterLayers();

// A template that builds one fighter under its root.
eng::Template MakeFighterTemplate(const FighterDef& def);

}  // namespace Kovalt::Content
