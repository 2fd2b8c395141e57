#pragma once
// The humanoid rig: a fixed bone layout whose proportions, drawn primitives
// and collision volumes come from a rig description in content/rigs/.
// BuildRig makes the bones scene objects under a character's root, so
// anything attached to a bone (colliders, primitives) moves with the clips.
//
// Bind pose: every bone has identity local rotation; limbs hang straight
// down, +z is the character's forward, +y up, +x its right. A clip rotation
// is the bone's local rotation (see docs/animation.md).
#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/Component.h"
#include "engine/core/MathUtil.h"
#include "engine/core/Object.h"

namespace eng {

class World;
class GameObject;
class Transform;

enum class HumanBone : int {
    Hips,
    Spine,
    Chest,
    Head,
    LeftUpperArm,
    LeftForeArm,
    LeftHand,
    RightUpperArm,
    RightForeArm,
    RightHand,
    LeftThigh,
    LeftShin,
    LeftFoot,
    RightThigh,
    RightShin,
    RightFoot,
    PropSocket,  // child of RightHand; a held prop extends along its +z
    Count
};
constexpr int kHumanBoneCount = int(HumanBone::Count);
// The bone's scene-object name ("Hips", "LeftUpperArm", ..., "PropSocket").
const char* HumanBoneName(HumanBone b);
HumanBone HumanBoneParent(HumanBone b);  // Count for the hips
// Count when no bone has this name.
HumanBone HumanBoneFromName(std::string_view name);

enum class PrimitiveShape { Box, Sphere, Capsule, Cylinder };
const char* PrimitiveShapeName(PrimitiveShape s);

// A shape fixed to a bone. Box: size = full extents. Sphere: size.x = radius.
// Capsule / cylinder: size.x = radius, size.y = full height along the bone's y.
struct BoneShape {
    PrimitiveShape shape = PrimitiveShape::Box;
    Vec3 size{0.1f};
    Vec3 offset{0};  // centre, in the bone's local frame
    Quat rotation{1, 0, 0, 0};  // of the shape in the bone's frame ("rotation": Euler degrees)
};

// What a renderer draws for a bone.
struct BonePrimitive : BoneShape {
    std::string colorSlot;  // "skin", "cloth", "armor", "hair", "weapon", ... mapped to colours per character
};

// A collision volume riding on a bone. `name` is what the rig calls it: the
// "part" of a part volume, the "name" of a body volume, empty for a held
// prop's volume. The engine gives the names no meaning; whoever builds
// colliders from the volumes does.
struct RigVolume : BoneShape {
    std::string name;
    HumanBone bone = HumanBone::Hips;
};

struct RigProp {
    std::string name;  // "sword", "spear", ...
    BonePrimitive primitive;  // on the prop socket
    RigVolume volume;         // on the prop socket
};

struct RigBone {
    Vec3 position{0};  // local to the parent, at scale 1
    bool hasPrimitive = false;
    BonePrimitive primitive;
};

struct RigDescription {
    std::string name;
    std::string file;
    float scale = 1;  // applied to every position, size and offset at build
    std::array<RigBone, kHumanBoneCount> bones{};
    std::vector<RigVolume> partVolumes;
    std::vector<RigVolume> bodyVolumes;
    std::vector<RigProp> props;

    const RigProp* FindProp(std::string_view name) const;

    // `base` resolves a "base" entry (a rig this one extends); may be null.
    static std::shared_ptr<const RigDescription> FromJson(
        const nlohmann::json& j, const std::string& file, std::string& error,
        const std::shared_ptr<const RigDescription>& base = nullptr);
    static std::shared_ptr<const RigDescription> LoadFile(const std::string& path, std::string& error);
    // content/rigs/<name>.json, loaded once and shared.
    static std::shared_ptr<const RigDescription> Load(const std::string& name, std::string* error = nullptr);
};

// A built volume, already scaled, with the bone object it rides on.
struct BuiltVolume {
    RigVolume volume;
    Ref<GameObject> bone;
};

struct BuiltRig {
    Ref<GameObject> root;
    std::array<Ref<GameObject>, kHumanBoneCount> bones{};
    std::shared_ptr<const RigDescription> desc;
    float scale = 1;
    std::vector<BuiltVolume> partVolumes;
    std::vector<BuiltVolume> bodyVolumes;
    // Scaled primitives per bone (hasPrimitive false where none is drawn).
    std::array<RigBone, kHumanBoneCount> drawn{};

    Transform* Bone(HumanBone b) const;
    Transform* Bone(std::string_view name) const;
    // The part volume of that part name, or null.
    const BuiltVolume* PartVolume(std::string_view part) const;
    // The scaled prop entry of that name, or null (an empty hand).
    std::unique_ptr<RigProp> ScaledProp(std::string_view name) const;
    // The prop in the right hand (scaled), or none for an empty hand.
    std::shared_ptr<const RigProp> prop;
    // Puts the named prop of the description in the hand; a name the
    // description lacks (such as "fists") empties the hand and gives false.
    bool HoldProp(std::string_view name);
};

// Marks a rig root and keeps what BuildRig made; the Animator reads the
// scale from it, renderers and colliders the bones, primitives and volumes.
class RigInfo : public Component {
public:
    std::shared_ptr<const RigDescription> desc;
    float scale = 1;
    BuiltRig rig;
};

// Creates the bones as scene objects under `root` (which gets a RigInfo).
BuiltRig BuildRig(World& world, GameObject& root, std::shared_ptr<const RigDescription> desc);

}  // namespace eng
