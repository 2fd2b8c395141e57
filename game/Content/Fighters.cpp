/*
 * Turns fighters.json into checked definitions and each definition into a template that assembles
 * a complete fighter. FighterCatalog::Load stops at the first bad entry and reports it, and
 * ParseDef also loads the named rig and animator so that a broken reference shows up at load time
 * rather than at a spawn. MakeFighterTemplate stores a copy of the definition in a build function
 * that runs on each new root object. Its steps depend on their order: the rig supplies the bones,
 * the volumes put colliders on them, the ragdoll takes just the bones with colliders, and the
 * striking parts found on the way go to the damage detector.
 */
#include "game/Content/Fighters.h"
#include "game/Content/Props.h"

#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <tuple>

#include "engine/anim/Animator.h"
#include "engine/anim/Rig.h"
#include "engine/core/Json.h"
#include "engine/core/Layers.h"
#include "engine/core/Log.h"
#include "engine/physics/Physics.h"
#include "engine/platform/Paths.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/SkinnedBody.h"
#include "game/Controller/Character.h"
#include "game/Controller/CharacterAnimator.h"
#include "game/Controller/CharacterStateData.h"
#include "game/Controller/DamageDetector.h"
#include "game/Controller/TriggerDetector.h"
#include "game/Controller/EnemyController.h"
#include "game/Controller/PlayerController.h"
#include "game/Core/ThreatMarker.h"
#include "game/Core/WeaponInfo.h"
#include "game/Manager/SlashManager.h"
#include "game/Core/GameLayers.h"

namespace Kovalt::Content {

using nlohmann::json;

namespace {

// Accepts three or four numbers, with alpha 1 when the fourth is left out. The range test is
// written as a negation so a NaN fails it too. `out` is written only after every number has
// passed.
bool ReadColor(const json& j, eng::Color& out) {
    if (!j.is_array() || (j.size() != 3 && j.size() != 4)) return false;
    for (auto& v : j)
        if (!v.is_number() || !(v.get<double>() >= 0 && v.get<double>() <= 1)) return false;
    out = eng::Color(j[0].get<float>(), j[1].get<float>(), j[2].get<float>(), j.size() == 4 ? j[3].get<float>() : 1.0f);
    return true;
}

// The longest pause between two attack requests that content may set: an
// enemy that waits longer stands idle in a fight.
constexpr float kMostRequestPause = 60;

// Fills `s` from one entry and leaves the defaults for absent keys. On false, `why` holds a text
// without the entry's name, which the caller puts in front, and `s` may be half filled, so it must
// be dropped.
bool ParseDef(const json& e, FighterDef& s, std::string& why) {
    if (!e.is_object()) {
        why = "is not an object";
        return false;
    }
    // An absent key counts as success and leaves `out` as it was; only a value of the wrong type
    // fails.
    auto str = [&](const char* k, std::string& out) {
        if (!e.contains(k)) return true;
        if (!e[k].is_string()) {
            why = std::string("\"") + k + "\" is not a string";
            return false;
        }
        out = e[k].get<std::string>();
        return true;
    };
    // These texts are turned into enum values below. Starting them at valid words lets an absent
    // key take the same path as a written one.
    std::string fx = "hand", voice = "male";
    if (!str("rig", s.rig) || !str("controller", s.controller) || !str("weapon", s.weapon) || !str("weaponFx", fx) ||
        !str("voice", voice))
        return false;
    // These two name files of the content's rigs/ and animators/ folders.
    for (auto [key, name, folder] : {std::tuple{"rig", &s.rig, "rigs/"}, std::tuple{"controller", &s.controller, "animators/"}})
        if (!eng::IsPlainName(*name)) {
            why = std::string("\"") + key + "\" " + eng::kPlainNameRule + " (it names a file in " + folder + ")";
            return false;
        }
    if (e.contains("weaponId") && !eng::JsonInt(e["weaponId"], s.weaponId, 0)) {
        why = "\"weaponId\" is not an integer of 0 or more";
        return false;
    }
    if (fx == "hand") s.weaponFx = SoundType::hand;
    else if (fx == "sword") s.weaponFx = SoundType::sword;
    else if (fx == "spear") s.weaponFx = SoundType::spear;
    else {
        why = "\"weaponFx\" is \"" + fx + "\" (hand, sword or spear)";
        return false;
    }
    if (voice == "male") s.voice = VoiceType::male;
    else if (voice == "female") s.voice = VoiceType::female;
    else if (voice == "boss_male") s.voice = VoiceType::boss_male;
    else {
        why = "\"voice\" is \"" + voice + "\" (male, female or boss_male)";
        return false;
    }
    // Pairs each key with the field it fills, so a new flag needs just one more pair here. The
    // same pattern serves the two pauses further down.
    for (auto [key, flag] : {std::pair{"buffAttack", &s.buffAttack}, std::pair{"isBoss", &s.isBoss}}) {
        if (e.contains(key) && !eng::JsonBool(e[key], *flag)) {
            why = std::string("\"") + key + "\" is not true or false";
            return false;
        }
    }
    if (e.contains("forceDeath") && !eng::JsonFloat(e["forceDeath"], s.forceDeath, 0.0f, 1.0e6f)) {
        why = "\"forceDeath\" must be a number from 0 to 1000000";
        return false;
    }
    for (auto [key, value] : {std::pair{"minRequestAttackTime", &s.minRequestAttackTime},
                              std::pair{"maxRequestAttackTime", &s.maxRequestAttackTime}}) {
        if (e.contains(key) && !eng::JsonFloat(e[key], *value, 0.0f, kMostRequestPause)) {
            why = std::string("\"") + key + "\" must be a number of seconds from 0 to " +
                  std::to_string(int(kMostRequestPause));
            return false;
        }
    }
    // Compared after both are read, because an entry may set just one of them and clash with the
    // default of the other.
    if (s.minRequestAttackTime > s.maxRequestAttackTime) {
        char text[96];
        std::snprintf(text, sizeof text, "\"minRequestAttackTime\" (%g) is above \"maxRequestAttackTime\" (%g)",
                      double(s.minRequestAttackTime), double(s.maxRequestAttackTime));
        why = text;
        return false;
    }
    if (e.contains("firePoint")) {
        const json& f = e["firePoint"];
        if (!f.is_array() || f.size() != 3 || !f[0].is_number() || !f[1].is_number() || !f[2].is_number()) {
            why = "\"firePoint\" must be [x, y, z]";
            return false;
        }
        s.hasFirePoint = true;
        s.firePoint = eng::Vec3(f[0].get<float>(), f[1].get<float>(), f[2].get<float>());
    }
    // Checked once firePoint has been read. AddFighterComponents creates the WeaponInfo only for a
    // fighter with a fire point, so without this test a ranged fighter would be built with no
    // place to shoot from.
    if ((s.weaponId == 4 || s.weaponId == 5) && !s.hasFirePoint) {
        why = "a ranged fighter (weaponId " + std::to_string(s.weaponId) + ") needs a \"firePoint\"";
        return false;
    }
    if (e.contains("colors")) {
        if (!e["colors"].is_object()) {
            why = "\"colors\" is not an object";
            return false;
        }
        // Slot names are not compared with the rig. A misspelt slot still loads, and the part it
        // was meant for is drawn in the grey fallback of AddDrawn.
        for (auto& [slot, c] : e["colors"].items()) {
            eng::Color col;
            if (!ReadColor(c, col)) {
                why = "colour \"" + slot + "\" is not [r, g, b] or [r, g, b, a] in 0..1";
                return false;
            }
            s.colors[slot] = col;
        }
    }
    std::string err;
    // Loaded here just to prove that it works and to check its limb names; the template's build
    // function loads the rig again by name.
    auto rig = eng::RigDescription::Load(s.rig, &err);
    if (!rig) {
        why = "rig \"" + s.rig + "\" does not load: " + err;
        return false;
    }
    if (!CheckLimbParts(*rig, err)) {
        why = "rig \"" + s.rig + "\": " + err;
        return false;
    }
    if (!eng::AnimatorController::Load(s.controller, &err)) {
        why = "controller \"" + s.controller + "\" does not load: " + err;
        return false;
    }
    return true;
}

eng::PrimitiveType ToPrimitive(eng::PrimitiveShape s) {
    switch (s) {
        case eng::PrimitiveShape::Box: return eng::PrimitiveType::Box;
        case eng::PrimitiveShape::Sphere: return eng::PrimitiveType::Sphere;
        case eng::PrimitiveShape::Capsule: return eng::PrimitiveType::Capsule;
        case eng::PrimitiveShape::Cylinder: return eng::PrimitiveType::Cylinder;
    }
    // Reached only by a value outside the four shapes, which is then drawn as a box.
    return eng::PrimitiveType::Box;
}

// Scale of a unit primitive (box 1, sphere diameter 1, capsule/cylinder radius 0.5 height 2) to the shape.
eng::Vec3 PrimitiveScale(const eng::BoneShape& s) {
    switch (s.shape) {
        case eng::PrimitiveShape::Box: return s.size;
        // For the round shapes size.x is a radius, and the unit sphere has diameter 1, so a radius
        // of 0.12 needs a scale of 0.24.
        case eng::PrimitiveShape::Sphere: return eng::Vec3(s.size.x * 2);
        case eng::PrimitiveShape::Capsule:
        // size.y is the full height, while the unit shape is already 2 high. Radius 0.1 and height
        // 0.6 give the scale (0.2, 0.3, 0.2), and 2 * 0.3 is the wanted 0.6.
        case eng::PrimitiveShape::Cylinder: return {s.size.x * 2, s.size.y * 0.5f, s.size.x * 2};
    }
    return s.size;
}

// The primitive gets an object of its own under the bone, so its scale and offset do not reach the
// bone's other children or its collider.
void AddDrawn(eng::World& world, eng::GameObject& bone, const eng::BonePrimitive& p, const FighterDef& def) {
    eng::GameObject* m = world.CreateObject("mesh", &bone.transform());
    m->tag = "Avoider";  // not a body part
    m->transform().SetLocalPosition(p.offset);
    m->transform().SetLocalScale(PrimitiveScale(p));
    auto it = def.colors.find(p.colorSlot);
    // A slot the definition does not colour gets a neutral grey, so the part stays visible.
    eng::Color c = it != def.colors.end() ? it->second : eng::Color(0.55f, 0.55f, 0.6f, 1);
    // A fighter's parts are small on screen at every camera the game has.
    auto* r = m->AddComponent<eng::MeshRenderer>(ToPrimitive(p.shape), eng::Material::Lit(c), eng::MeshDetail::Small);
    r->material().SetColor(eng::prop::EmissionColor, eng::Color(0, 0, 0, 1));
}

// Puts the collider on the bone itself, unlike the drawn mesh, so that a rigid body or trigger
// detector added to the same bone works with it.
eng::Collider* AddVolume(eng::GameObject& bone, const eng::BoneShape& v) {
    switch (v.shape) {
        case eng::PrimitiveShape::Sphere: {
            auto* c = bone.AddComponent<eng::SphereCollider>();
            c->radius = v.size.x;
            c->center = v.offset;
            return c;
        }
        case eng::PrimitiveShape::Capsule:
        // A cylinder volume collides as a capsule, so its ends are rounded even where the drawn
        // shape is flat.
        case eng::PrimitiveShape::Cylinder: {
            auto* c = bone.AddComponent<eng::CapsuleCollider>();
            c->radius = v.size.x;
            // A capsule cannot be shorter than its two end caps. Radius 0.1 with height 0.15 is
            // raised to 0.2, which is a plain sphere.
            c->height = std::max(v.size.y, 2 * v.size.x);
            c->center = v.offset;
            return c;
        }
        case eng::PrimitiveShape::Box:
        default: {
            auto* c = bone.AddComponent<eng::BoxCollider>();
            c->size = v.size;
            c->center = v.offset;
            return c;
        }
    }
}

// Bones that carry a ragdoll body, each hanging from the nearest listed ancestor.
constexpr eng::HumanBone kRagdollBones[] = {
    eng::HumanBone::Hips,         eng::HumanBone::Chest,       eng::HumanBone::Head,
    eng::HumanBone::LeftUpperArm, eng::HumanBone::LeftForeArm, eng::HumanBone::RightUpperArm,
    eng::HumanBone::RightForeArm, eng::HumanBone::LeftThigh,   eng::HumanBone::LeftShin,
    eng::HumanBone::RightThigh,   eng::HumanBone::RightShin,
};

bool IsRagdollBone(eng::HumanBone b) {
    for (auto r : kRagdollBones)
        if (r == b) return true;
    return false;
}

}  // namespace

// AddVolumes finds a striking part by its volume's name. A name that maps to no limb would still
// get a collider but be left out of the striking parts, so it is refused here. Body volumes are
// not held to this rule.
bool CheckLimbParts(const eng::RigDescription& rig, std::string& why) {
    for (size_t i = 0; i < rig.partVolumes.size(); ++i) {
        const std::string& part = rig.partVolumes[i].name;
        if (AttackPartFromName(part) == AttackPartEnum::None) {
            why = "partVolumes " + std::to_string(i) + " \"" + part + "\": is not a limb (LeftHand ... RightWeapon)";
            return false;
        }
    }
    return true;
}

bool FighterCatalog::Load(const std::string& path, FighterCatalog& out, std::string* error) {
    // Puts the file's path in front of the message and returns false, so a check can report and
    // leave in one statement. `error` may be null.
    auto fail = [&](const std::string& m) {
        if (error) *error = path + ": " + m;
        return false;
    };
    json doc;
    std::string why;
    if (!eng::ReadJsonFile(path, doc, why)) {
        // Passed on without the path prefix that `fail` would add.
        if (error) *error = why;
        return false;
    }
    if (!doc.is_object()) return fail("is not a JSON object");
    if (!doc.contains("heroes") || !doc["heroes"].is_array()) return fail("has no \"heroes\" array");
    if (!doc.contains("enemies") || !doc["enemies"].is_array()) return fail("has no \"enemies\" array");
    // Cleared once the outer shape of the file is known to be right. An entry that fails later
    // leaves the ones before it in `out`, so the result may be used only when Load returns true.
    out = {};
    const json& heroes = doc["heroes"];
    for (size_t i = 0; i < heroes.size(); ++i) {
        FighterDef s;
        const json& e = heroes[i];
        std::string entry = "heroes entry " + std::to_string(i);
        if (!e.is_object()) return fail(entry + ": is not an object");
        s.name = "hero " + std::to_string(i);
        if (e.contains("name") && !eng::JsonString(e["name"], s.name)) return fail(entry + ": \"name\" is not a string");
        entry += " (" + s.name + ")";
        int id = -1;
        // The id must equal the position, since hero templates are kept in a plain list and picked
        // by index. The third entry has to carry id 2; a gap, a duplicate or a swapped pair is
        // refused.
        if (!e.contains("id") || !eng::JsonInt(e["id"], id) || id != int(i))
            return fail(entry + ": \"id\" must be the integer " + std::to_string(i));
        s.isPlayer = true;
        // A reader that misses a type check still fails with a message, never an abort.
        if (!eng::GuardJson([&] { return ParseDef(e, s, why); }, &why)) return fail(entry + ": " + why);
        out.heroes.push_back(std::move(s));
    }
    const json& enemies = doc["enemies"];
    for (size_t i = 0; i < enemies.size(); ++i) {
        FighterDef s;
        const json& e = enemies[i];
        if (!e.is_object() || !e.contains("kind") || !e["kind"].is_string())
            return fail("enemies entry " + std::to_string(i) + ": no \"kind\"");
        // The kind serves as the name in messages, as the key of the catalogue and as part of the
        // template's name.
        s.name = e["kind"].get<std::string>();
        if (!eng::GuardJson([&] { return ParseDef(e, s, why); }, &why))
            return fail("enemies entry " + std::to_string(i) + " (" + s.name + "): " + why);
        out.enemies.emplace(s.name, std::move(s));
    }
    return true;
}

int CharacterLayer() {
    GameLayers::Name();
    return GameLayers::kCharacter;
}

// Runs for every fighter built, and repeating it is harmless because it sets the same pairs each
// time. True means that two layers pass through each other, false that they meet.
void SetupFighterLayers() {
    using eng::Layers;
    using eng::Physics;
    GameLayers::Install();
    const int ch = CharacterLayer();
    const int all[] = {Layers::kDefault, GameLayers::kGround, GameLayers::kPlayer, GameLayers::kEnemy, GameLayers::kDeath,
                       GameLayers::kProjectile, GameLayers::kItem, ch};
    // Body parts meet only the other team's body parts (and projectiles, items).
    for (int l : all) {
        // Closes the three body layers against everything in the list, themselves included, so a
        // fighter's parts do not meet those of its own team. The pairs opened below must come
        // after this loop or it would close them again.
        Physics::IgnoreLayerCollision(GameLayers::kPlayer, l, true);
        Physics::IgnoreLayerCollision(GameLayers::kEnemy, l, true);
        Physics::IgnoreLayerCollision(GameLayers::kDeath, l, true);
    }
    // Opens the one pair that lets the two teams' body parts touch.
    Physics::IgnoreLayerCollision(GameLayers::kPlayer, GameLayers::kEnemy, false);
    Physics::IgnoreLayerCollision(GameLayers::kPlayer, GameLayers::kProjectile, false);
    Physics::IgnoreLayerCollision(GameLayers::kPlayer, GameLayers::kItem, false);
    // Ragdolls fall onto the scenery and nothing else.
    Physics::IgnoreLayerCollision(GameLayers::kDeath, Layers::kDefault, false);
    Physics::IgnoreLayerCollision(GameLayers::kDeath, GameLayers::kGround, false);
    // Capsule movers stand on the scenery and push each other.
    Physics::IgnoreLayerCollision(ch, Layers::kDefault, false);
    Physics::IgnoreLayerCollision(ch, GameLayers::kGround, false);
    // The movers' own layer is opened against itself, which keeps two fighters from walking
    // through each other.
    Physics::IgnoreLayerCollision(ch, ch, false);
}

namespace {

using namespace Kovalt::Controller;

// The drawn primitives on the rig's bones, and the weapon in the prop socket.
void AddDrawnBody(eng::World& world, const eng::BuiltRig& rig, const FighterDef& def) {
    for (int b = 0; b < eng::kHumanBoneCount; ++b) {
        eng::GameObject* bone = rig.bones[b].get();
        // A rig need not have every bone, and a bone need not have a shape, so both are tested.
        if (bone && rig.drawn[b].hasPrimitive) AddDrawn(world, *bone, rig.drawn[b].primitive, def);
    }
    auto weapon = rig.ScaledProp(def.weapon);
    eng::GameObject* socket = rig.bones[int(eng::HumanBone::PropSocket)].get();
    // Needs both the prop and the socket bone. If either is missing the fighter is built without a
    // drawn weapon, and AddVolumes skips the weapon's collider under the same condition.
    if (weapon && socket) AddDrawn(world, *socket, weapon->primitive, def);
}

// Collision volumes: one collider per volume on its bone; the limb objects
// become the damage detector's striking parts, the body volumes get their
// TriggerDetectors.
DamageDetector::BodyParts AddVolumes(const eng::BuiltRig& rig, const FighterDef& def) {
    auto weapon = rig.ScaledProp(def.weapon);
    eng::GameObject* socket = rig.bones[int(eng::HumanBone::PropSocket)].get();
    // Maps each limb to the object that strikes with it. If two volumes name the same limb both
    // get colliders, but the later bone takes the entry.
    DamageDetector::BodyParts parts;
    for (const eng::BuiltVolume& v : rig.partVolumes) {
        eng::GameObject* bone = v.bone.get();
        if (!bone) continue;
        AddVolume(*bone, v.volume);
        if (const AttackPartEnum part = AttackPartFromName(v.volume.name); part != AttackPartEnum::None)
            parts[part] = eng::Ref<eng::GameObject>(bone);
    }
    if (weapon && socket) {
        AddVolume(*socket, weapon->volume);
        // Set after the rig's own volumes, so a held weapon replaces any bone the rig listed as
        // RightWeapon.
        parts[AttackPartEnum::RightWeapon] = eng::Ref<eng::GameObject>(socket);
    }
    for (const eng::BuiltVolume& v : rig.bodyVolumes) {
        eng::GameObject* bone = v.bone.get();
        if (!bone) continue;
        AddVolume(*bone, v.volume);
        // Several body volumes may share a bone, and one detector per bone is enough.
        if (!bone->GetComponent<TriggerDetector>()) bone->AddComponent<TriggerDetector>();
    }
    return parts;
}

// Ragdoll bodies and joints: kinematic while the animation drives the bones
// (no solver work for the living), dynamic once the body falls.
void AddRagdoll(const eng::BuiltRig& rig) {
    // Indexed by bone and filled as the loop below goes on; a null entry means that the bone has
    // no body, or none yet.
    std::array<eng::Rigidbody*, eng::kHumanBoneCount> bodies{};
    // Relies on the list naming a parent before its children. A child handled first would find no
    // body on its parent and be joined to a bone further up, or to none.
    for (eng::HumanBone hb : kRagdollBones) {
        eng::GameObject* bone = rig.bones[int(hb)].get();
        // A bone without a collider gets no body, and its children hang from the next ancestor
        // that has one: with no collider on the chest, the head is joined to the hips.
        if (!bone || !bone->GetComponent<eng::Collider>()) continue;
        auto* rb = bone->AddComponent<eng::Rigidbody>();
        // The trunk is heavier than the limbs so that it leads the fall. With all eleven bones
        // present the total is 2 * 8 + 9 * 3 = 43.
        rb->mass = hb == eng::HumanBone::Hips || hb == eng::HumanBone::Chest ? 8.0f : 3.0f;
        rb->drag = 0.2f;
        rb->angularDrag = 0.8f;
        rb->SetKinematic(true);  // the animation drives it until the ragdoll takes over
        bodies[int(hb)] = rb;
        // Climbs until it meets an ancestor with a body and makes one joint to it. The hips find
        // none and stay the free root of the ragdoll. Count marks the end of the chain.
        for (eng::HumanBone p = eng::HumanBoneParent(hb); p != eng::HumanBone::Count; p = eng::HumanBoneParent(p)) {
            if (!IsRagdollBone(p) || !bodies[int(p)]) continue;
            auto* joint = bone->AddComponent<eng::CharacterJoint>();
            joint->connectedBody = eng::Ref<eng::Rigidbody>(bodies[int(p)]);
            joint->axis = eng::Vec3(0, 1, 0);
            joint->swingLimit1 = 40;
            joint->swingLimit2 = 40;
            joint->twistLimit = 25;
            break;
        }
    }
}

// Slash anchors in a ring in front of the chest, each turned so its slash
// sweeps along its own direction.
void AddSlashAnchors(eng::World& world, eng::GameObject& root, const FighterDef& def, float scale) {
    auto* slashes = root.AddComponent<Kovalt::Manager::SlashManager>();
    // Bosses use set 3 whatever they carry. Others use their weaponId if it is 0 to 2 and set 0
    // otherwise, so a thrower with weaponId 4 gets 0.
    slashes->slashId = def.isBoss ? 3 : (def.weaponId >= 0 && def.weaponId <= 2 ? def.weaponId : 0);
    eng::GameObject* ring = world.CreateObject("SlashAnchors", &root.transform());
    ring->tag = "Avoider";
    // The ring object itself is not scaled, so the offsets here and below are multiplied by hand.
    // At scale 1.5 the ring sits 1.725 up and 0.825 forward.
    ring->transform().SetLocalPosition(eng::Vec3(0, 1.15f, 0.55f) * scale);
    struct A {
        const char* name;
        // A pointer to the SlashManager field that the anchor is stored in, so one loop can both
        // create the objects and fill all eight fields.
        eng::Ref<eng::GameObject> Kovalt::Manager::SlashManager::*field;
        // The roll is the angle of (x, y) in degrees, measured from the right: (-0.3, 0.3) gives
        // 135. A changed position needs its roll changed too.
        float x, y, roll;
    };
    const A anchors[] = {{"up", &Kovalt::Manager::SlashManager::up, 0, 0.4f, 90},
                         {"down", &Kovalt::Manager::SlashManager::down, 0, -0.4f, -90},
                         {"left", &Kovalt::Manager::SlashManager::left, -0.4f, 0, 180},
                         {"right", &Kovalt::Manager::SlashManager::right, 0.4f, 0, 0},
                         {"upRight", &Kovalt::Manager::SlashManager::upRight, 0.3f, 0.3f, 45},
                         {"upLeft", &Kovalt::Manager::SlashManager::upLeft, -0.3f, 0.3f, 135},
                         {"downRight", &Kovalt::Manager::SlashManager::downRight, 0.3f, -0.3f, -45},
                         {"downLeft", &Kovalt::Manager::SlashManager::downLeft, -0.3f, -0.3f, -135}};
    for (const A& a : anchors) {
        eng::GameObject* g = world.CreateObject(a.name, &ring->transform());
        g->transform().SetLocalPosition(eng::Vec3(a.x, a.y, 0) * scale);
        g->transform().SetLocalEulerAngles({0, 0, a.roll});
        (slashes->*a.field) = eng::Ref<eng::GameObject>(g);
    }
}

// The fighter's components: body, animator, damage, brain, off-screen
// marker and health bar.
void AddFighterComponents(eng::World& world, eng::GameObject& root, const FighterDef& def,
                          const DamageDetector::BodyParts& parts, float scale) {
    root.AddComponent<eng::SkinnedBody>();
    auto* animator = root.AddComponent<eng::Animator>(eng::AnimatorController::Load(def.controller));
    (void)animator;
    root.AddComponent<CharacterStateData>();
    root.AddComponent<CharacterAnimator>();
    auto* dd = root.AddComponent<DamageDetector>();
    dd->TeamID = def.isPlayer ? kHeroTeam : kEnemyTeam;
    dd->isBoss = def.isBoss;
    dd->forceDeath = def.forceDeath;
    dd->BodyPartsRef = parts;
    // The point hangs from the root, not from a hand, so it turns with the fighter but does not
    // follow the arm's animation. Without a fire point the detector's weaponInfo is not set here.
    if (def.hasFirePoint) {
        eng::GameObject* fp = world.CreateObject("FirePoint", &root.transform());
        fp->transform().SetLocalPosition(def.firePoint * scale);
        auto* wi = root.AddComponent<Kovalt::WeaponInfo>();
        wi->firePoint = fp;
        dd->weaponInfo = wi;
    }
    // The shared base lets weapon, sound and voice be set once for both kinds of brain. The buff
    // flag and the request pauses exist for enemies; in a hero entry they are checked but not
    // applied.
    Kovalt::Controller::Controller* brain;
    if (def.isPlayer) {
        brain = root.AddComponent<PlayerController>();
    } else {
        auto* e = root.AddComponent<EnemyController>();
        e->buffAttack = def.buffAttack;
        e->minRequestAttackTime = def.minRequestAttackTime;
        e->maxRequestAttackTime = def.maxRequestAttackTime;
        brain = e;
    }
    brain->weaponId = def.weaponId;
    brain->weaponFx = def.weaponFx;
    brain->voice = def.voice;
    root.AddComponent<Character>();
    if (!def.isPlayer) {
        // The colour of the arrow that points at this enemy while it is off screen.
        auto* threat = root.AddComponent<Kovalt::ThreatMarker>();
        threat->fighter = true;
        threat->height = 1.1f * scale;
        // "marker" is a slot of the colours table that names no body part by itself; without it
        // the arrow keeps its default colour.
        if (auto it = def.colors.find("marker"); it != def.colors.end()) threat->color = it->second;
    }
    // At 2.3 the bar floats above the mover's capsule, which ends at 1.8, both times the scale.
    // The hero style is chosen first, so a hero marked isBoss still gets the hero bar.
    AttachHealthBar(world, root, 2.3f * scale,
                    def.isPlayer ? BarStyle::Hero : def.isBoss ? BarStyle::Boss : BarStyle::Enemy);
}

}  // namespace

eng::Template MakeFighterTemplate(const FighterDef& def) {
    eng::Template t;
    t.name = def.isPlayer ? "Player_" + def.name : "Enemy_" + def.name;
    // The definition is captured by value, so the template keeps working after the catalogue it
    // came from has changed or gone.
    t.build = [def](eng::GameObject& root) {
        eng::World& world = root.world();
        SetupFighterLayers();
        root.SetLayer(CharacterLayer());
        root.tag = def.isPlayer ? "Player" : "Untagged";

        auto desc = eng::RigDescription::Load(def.rig);
        // If the rig cannot be loaded the fighter is sized at scale 1 and BuildRig is not run. A
        // definition that passed ParseDef had a rig that loaded then.
        float scale = desc ? desc->scale : 1.0f;
        auto* mover = root.AddComponent<eng::CharacterController>();
        // Wide enough that two fighters' bodies stay apart (0.8 between
        // centres), narrow enough that fists still reach in a combo.
        mover->radius = 0.4f * scale;
        mover->height = 1.8f * scale;
        // Half the height, so the capsule's foot is at the root's origin and a fighter placed at y
        // = 0 stands on the ground. At scale 1.5 the height is 2.7 and the centre 1.35.
        mover->center = eng::Vec3(0, 0.9f * scale, 0);
        // Not scaled, so fighters of every size climb the same steps.
        mover->stepOffset = 0.35f;
        mover->slopeLimit = 50;

        eng::BuiltRig rig;
        if (desc) rig = eng::BuildRig(world, root, desc);
        AddDrawnBody(world, rig, def);
        const DamageDetector::BodyParts parts = AddVolumes(rig, def);
        AddRagdoll(rig);
        AddSlashAnchors(world, root, def, scale);
        AddFighterComponents(world, root, def, parts, scale);
    };
    return t;
}

}  // namespace Kovalt::Content
