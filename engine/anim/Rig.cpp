/*
 * Turns a JSON rig description into a checked, shared RigDescription and then into bone objects in
 * a World. Load looks in its cache, then LoadFile reads the file, loads the rig named by "base"
 * first, and has FromJson lay the file's own fields over a copy of it. Parsing stops at the first
 * fault, whose message goes into the caller's `error`. Descriptions stay at scale 1; BuildRig and
 * ScaledProp scale copies, so one description can serve many characters. BuildRig must run before
 * bones, volumes or props can be looked up on a BuiltRig.
 */
#include "engine/anim/Rig.h"

#include "engine/core/Json.h"

#include "engine/anim/AnimationClip.h"

#include <filesystem>
#include <fstream>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/platform/Paths.h"

namespace eng {

namespace {

struct BoneInfo {
    const char* name;
    HumanBone parent;
};
// Indexed by int(HumanBone), so the rows must stay in the enum's order. Each parent also stands
// above its children, which lets BuildRig create the bones in one pass.
constexpr BoneInfo kBones[kHumanBoneCount] = {
    {"Hips", HumanBone::Count},
    {"Spine", HumanBone::Hips},
    {"Chest", HumanBone::Spine},
    {"Head", HumanBone::Chest},
    {"LeftUpperArm", HumanBone::Chest},
    {"LeftForeArm", HumanBone::LeftUpperArm},
    {"LeftHand", HumanBone::LeftForeArm},
    {"RightUpperArm", HumanBone::Chest},
    {"RightForeArm", HumanBone::RightUpperArm},
    {"RightHand", HumanBone::RightForeArm},
    {"LeftThigh", HumanBone::Hips},
    {"LeftShin", HumanBone::LeftThigh},
    {"LeftFoot", HumanBone::LeftShin},
    {"RightThigh", HumanBone::Hips},
    {"RightShin", HumanBone::RightThigh},
    {"RightFoot", HumanBone::RightShin},
    {"PropSocket", HumanBone::RightHand},
};

// Parsing helpers that share one file name and error string, both held by reference, so a P must
// not outlive the strings it was made from.
struct P {
    const std::string& file;
    std::string& error;
    // Always gives false, so a bool helper can return it directly, and FromJson can write `return
    // p.Fail(...), nullptr`.
    bool Fail(const std::string& where, const std::string& what) {
        error = file + ": " + where + ": " + what;
        return false;
    }
    // An absent optional key succeeds and leaves `out` as it was, which is how defaults and values
    // inherited from a base rig survive. With minCount 1, [0.2] reads as (0.2, 0, 0).
    bool Vec(const nlohmann::json& o, const char* key, Vec3& out, const std::string& where, bool required,
             size_t minCount = 3) {
        if (!o.contains(key)) return required ? Fail(where, std::string("needs \"") + key + "\"") : true;
        const auto& a = o[key];
        if (!a.is_array() || a.size() < minCount || a.size() > 3)
            return Fail(where, std::string("\"") + key + "\" must be an array of " +
                                   (minCount == 3 ? "3" : std::to_string(minCount) + " to 3") + " numbers");
        Vec3 v(0);
        for (size_t i = 0; i < a.size(); ++i) {
            if (!JsonFloat(a[i], v[int(i)], -1000, 1000))
                return Fail(where, std::string("\"") + key + "\" must hold numbers from -1000 to 1000");
        }
        // Assigned after every element has passed, so a bad array leaves `out` untouched.
        out = v;
        return true;
    }
    bool Shape(const nlohmann::json& o, BoneShape& s, const std::string& where) {
        if (!o.is_object()) return Fail(where, "must be an object");
        // value() falls back when the key is absent but throws when it holds another JSON type;
        // LoadFile runs the parse inside GuardJson for such cases.
        std::string sh = o.value("shape", "");
        if (sh == "box") s.shape = PrimitiveShape::Box;
        else if (sh == "sphere") s.shape = PrimitiveShape::Sphere;
        else if (sh == "capsule") s.shape = PrimitiveShape::Capsule;
        else if (sh == "cylinder") s.shape = PrimitiveShape::Cylinder;
        else return Fail(where, "\"shape\" must be box, sphere, capsule or cylinder");
        Vec3 euler(0);
        // "size" may hold one to three numbers because the shapes need different counts. The
        // checks below then reject the zeros left by a short array: [0.2] is enough for a sphere,
        // but fails for a box or capsule.
        if (!Vec(o, "size", s.size, where, true, 1) || !Vec(o, "offset", s.offset, where, false) ||
            !Vec(o, "rotation", euler, where, false))
            return false;
        s.rotation = math::Euler(euler);
        if (s.size.x <= 0) return Fail(where, "\"size\" must be positive");
        if (s.shape == PrimitiveShape::Box && (s.size.y <= 0 || s.size.z <= 0))
            return Fail(where, "a box needs three positive extents");
        if ((s.shape == PrimitiveShape::Capsule || s.shape == PrimitiveShape::Cylinder) && s.size.y <= 0)
            return Fail(where, "a capsule or cylinder needs [radius, height]");
        return true;
    }
    bool Primitive(const nlohmann::json& o, BonePrimitive& p, const std::string& where) {
        if (!Shape(o, p, where)) return false;
        p.colorSlot = o.value("color", "");
        if (p.colorSlot.empty()) return Fail(where, "needs a \"color\" slot name");
        return true;
    }
    // `nameKey` is the field that names the volume ("part", "name"), or null
    // for a volume that goes unnamed.
    bool Volume(const nlohmann::json& o, RigVolume& v, const std::string& where, const char* nameKey) {
        if (!o.is_object()) return Fail(where, "must be an object");
        // Once the name is known, `w` adds it to the location, so later messages read like
        // `partVolumes 2 "head"` instead of giving the index alone.
        std::string w = where;
        if (nameKey) {
            if (!o.contains(nameKey) || !o[nameKey].is_string() || o[nameKey].get<std::string>().empty())
                return Fail(where, std::string("needs a \"") + nameKey + "\"");
            v.name = o[nameKey].get<std::string>();
            w += " \"" + v.name + "\"";
        }
        std::string bone = o.value("bone", "");
        v.bone = HumanBoneFromName(bone);
        if (v.bone == HumanBone::Count) return Fail(w, "names bone \"" + bone + "\", which does not exist");
        return Shape(o, v, w);
    }
};

}  // namespace

const char* HumanBoneName(HumanBone b) { return int(b) >= 0 && b < HumanBone::Count ? kBones[int(b)].name : ""; }
HumanBone HumanBoneParent(HumanBone b) { return b < HumanBone::Count ? kBones[int(b)].parent : HumanBone::Count; }
// Exact, case-sensitive match. Count doubles as the "not found" value, so callers must test for it
// before indexing with the result.
HumanBone HumanBoneFromName(std::string_view name) {
    for (int i = 0; i < kHumanBoneCount; ++i)
        if (name == kBones[i].name) return HumanBone(i);
    return HumanBone::Count;
}
const char* PrimitiveShapeName(PrimitiveShape s) {
    switch (s) {
        case PrimitiveShape::Box: return "box";
        case PrimitiveShape::Sphere: return "sphere";
        case PrimitiveShape::Capsule: return "capsule";
        case PrimitiveShape::Cylinder: return "cylinder";
    }
    // Reached when `s` holds a value outside the enumerators; callers get an empty string, not
    // null.
    return "";
}

// The result points into `props`, so it lasts as long as the description does and must not be kept
// beyond it.
const RigProp* RigDescription::FindProp(std::string_view n) const {
    for (auto& w : props)
        if (w.name == n) return &w;
    return nullptr;
}

std::shared_ptr<const RigDescription> RigDescription::FromJson(const nlohmann::json& j, const std::string& file,
                                                               std::string& error,
                                                               const std::shared_ptr<const RigDescription>& base) {
    P p{file, error};
    // Starts from a full copy of the base, so a field the file leaves out keeps the base's value
    // and the shared base itself stays unchanged.
    auto d = base ? std::make_shared<RigDescription>(*base) : std::make_shared<RigDescription>();
    d->file = file;
    if (!j.is_object()) return p.Fail("rig", "must be a JSON object"), nullptr;
    // Rejecting unknown top-level keys turns a misspelt field into an error instead of a silently
    // kept default. "base" is accepted here but resolved by LoadFile.
    for (auto it = j.begin(); it != j.end(); ++it) {
        static const char* keys[] = {"name", "base", "scale", "bones", "partVolumes", "bodyVolumes", "props"};
        bool ok = false;
        for (auto k : keys) ok = ok || it.key() == k;
        if (!ok) return p.Fail("rig", "unknown field \"" + it.key() + "\""), nullptr;
    }
    // Overwrites the name copied from the base, so an extending rig must give its own.
    d->name = j.value("name", "");
    if (d->name.empty()) return p.Fail("rig", "needs a \"name\""), nullptr;
    if (j.contains("scale")) {
        if (!JsonFloat(j["scale"], d->scale, 0.01f, 100))
            return p.Fail("rig", "\"scale\" must be a number from 0.01 to 100"), nullptr;
    }
    if (j.contains("bones")) {
        const auto& bj = j["bones"];
        if (!bj.is_object()) return p.Fail("rig", "\"bones\" must be an object of bone names"), nullptr;
        for (auto it = bj.begin(); it != bj.end(); ++it) {
            HumanBone b = HumanBoneFromName(it.key());
            std::string where = "bone \"" + it.key() + "\"";
            if (b == HumanBone::Count) return p.Fail(where, "is not a bone of the humanoid"), nullptr;
            if (!it->is_object()) return p.Fail(where, "must be an object"), nullptr;
            RigBone& rb = d->bones[int(b)];
            // A position is required without a base; with one, a bone entry may change just its
            // primitive.
            if (!p.Vec(*it, "position", rb.position, where, !base)) return nullptr;
            if (it->contains("primitive")) {
                // An explicit null removes a primitive inherited from the base, whereas leaving
                // the key out keeps it.
                if ((*it)["primitive"].is_null()) {
                    rb.hasPrimitive = false;
                } else {
                    // Parsed over the existing primitive: shape, size and colour must be given
                    // again, but an absent "offset" keeps the inherited one.
                    if (!p.Primitive((*it)["primitive"], rb.primitive, where + ", primitive")) return nullptr;
                    rb.hasPrimitive = true;
                }
            }
        }
        // With no base to fill gaps, all the humanoid's bones must be listed.
        if (!base)
            for (int i = 0; i < kHumanBoneCount; ++i)
                if (!bj.contains(kBones[i].name))
                    return p.Fail("rig", std::string("bone \"") + kBones[i].name + "\" is missing"), nullptr;
    } else if (!base) {
        return p.Fail("rig", "needs \"bones\""), nullptr;
    }
    // Lists are replaced whole, not merged: an absent key keeps the base's volumes, an empty array
    // removes them, and an array of two leaves exactly two.
    auto volumes = [&](const char* key, std::vector<RigVolume>& out, const char* nameKey) {
        if (!j.contains(key)) return true;
        if (!j[key].is_array()) return p.Fail("rig", std::string("\"") + key + "\" must be an array");
        out.clear();
        for (size_t i = 0; i < j[key].size(); ++i) {
            RigVolume v;
            if (!p.Volume(j[key][i], v, std::string(key) + " " + std::to_string(i), nameKey)) return false;
            out.push_back(v);
        }
        return true;
    };
    if (!volumes("partVolumes", d->partVolumes, "part") || !volumes("bodyVolumes", d->bodyVolumes, "name"))
        return nullptr;
    if (j.contains("props")) {
        const auto& wj = j["props"];
        if (!wj.is_object()) return p.Fail("rig", "\"props\" must be an object of prop names"), nullptr;
        d->props.clear();
        for (auto it = wj.begin(); it != wj.end(); ++it) {
            RigProp w;
            w.name = it.key();
            std::string where = "prop \"" + w.name + "\"";
            if (!it->is_object() || !it->contains("primitive") || !it->contains("volume"))
                return p.Fail(where, "needs \"primitive\" and \"volume\""), nullptr;
            if (!p.Primitive((*it)["primitive"], w.primitive, where + ", primitive")) return nullptr;
            // A copy, since `j` is const and the default bone has to be written in. A volume that
            // names a bone keeps its own choice.
            auto vj = (*it)["volume"];
            if (!vj.contains("bone")) vj["bone"] = "PropSocket";
            if (!p.Volume(vj, w.volume, where + ", volume", nullptr)) return nullptr;
            d->props.push_back(w);
        }
    }
    return d;
}

std::shared_ptr<const RigDescription> RigDescription::LoadFile(const std::string& path, std::string& error) {
    nlohmann::json j;
    if (!ReadJsonFile(path, j, error)) return nullptr;
    std::shared_ptr<const RigDescription> base;
    if (j.is_object() && j.contains("base")) {
        if (!j["base"].is_string()) return error = path + ": rig: \"base\" must be a rig name", nullptr;
        if (!IsPlainName(j["base"].get<std::string>()))
            return error = path + ": rig: \"base\" " + kPlainNameRule + " (it names a file beside the rig)", nullptr;
        // The base is looked up in the folder of the rig that names it, so rigs outside the
        // content directory can extend their neighbours.
        std::string bp = (std::filesystem::path(path).parent_path() / (j["base"].get<std::string>() + ".json")).string();
        if (bp == path) return error = path + ": rig: \"base\" names the rig itself", nullptr;
        base = LoadFile(bp, error);
        // Each level puts its own path in front, so an error deep in a chain of bases shows the
        // whole route to the faulty file.
        if (!base) return error = path + ": base rig: " + error, nullptr;
    }
    std::shared_ptr<const RigDescription> d;
    std::string why;
    // When FromJson reports a fault itself, `error` is already set and `why` stays empty, so the
    // more exact message is kept. A non-empty `why` comes from the guard.
    if (!GuardJson([&] { return (d = FromJson(j, path, error, base)) != nullptr; }, &why) && !why.empty())
        error = path + ": " + why;
    return d;
}

std::shared_ptr<const RigDescription> RigDescription::Load(const std::string& name, std::string* error) {
    // Holds successful loads until the program ends, so later edits to a file go unseen. Failures
    // are not stored: asking again reads the file and logs again.
    static std::unordered_map<std::string, std::shared_ptr<const RigDescription>> cache;
    auto it = cache.find(name);
    if (it != cache.end()) return it->second;
    std::string err;
    // Checked before the name becomes part of a path.
    if (!IsPlainName(name)) {
        err = "rig name \"" + name + "\" " + kPlainNameRule + " (it names a file in rigs/)";
        Log::Error("%s", err.c_str());
        if (error) *error = err;
        return nullptr;
    }
    auto d = LoadFile(ContentDir() + "/rigs/" + name + ".json", err);
    if (!d) {
        Log::Error("%s", err.c_str());
        if (error) *error = err;
        return nullptr;
    }
    cache[name] = d;
    return d;
}

// Null for Count and for a bone without an object, as in a rig built from a null description, so
// callers must check. The name overload gives null for unknown names by way of Count.
Transform* BuiltRig::Bone(HumanBone b) const {
    if (b >= HumanBone::Count) return nullptr;
    GameObject* g = bones[int(b)].get();
    return g ? &g->transform() : nullptr;
}
Transform* BuiltRig::Bone(std::string_view name) const { return Bone(HumanBoneFromName(name)); }

// Gives the first match when names repeat. The pointer is into this BuiltRig's own vector and does
// not outlive it.
const BuiltVolume* BuiltRig::PartVolume(std::string_view part) const {
    for (auto& v : partVolumes)
        if (v.volume.name == part) return &v;
    return nullptr;
}

namespace {
template <class S>
S Scaled(S s, float k) {
    s.size *= k;
    s.offset *= k;
    return s;
}
}  // namespace

std::unique_ptr<RigProp> BuiltRig::ScaledProp(std::string_view name) const {
    const RigProp* w = desc ? desc->FindProp(name) : nullptr;
    if (!w) return nullptr;
    auto out = std::make_unique<RigProp>(*w);
    out->primitive = Scaled(out->primitive, scale);
    out->volume = Scaled(out->volume, scale);
    return out;
}

// The hand changes even when the result is false: an unknown name clears `prop`. The new prop is
// also written to the RigInfo on the root, because that holds a separate copy of the rig; further
// copies do not see the change.
bool BuiltRig::HoldProp(std::string_view name) {
    auto w = ScaledProp(name);
    prop = w ? std::shared_ptr<const RigProp>(std::move(w)) : nullptr;
    if (GameObject* r = root.get())
        if (auto* info = r->GetComponent<RigInfo>()) info->rig.prop = prop;
    return prop != nullptr;
}

BuiltRig BuildRig(World& world, GameObject& root, std::shared_ptr<const RigDescription> desc) {
    BuiltRig rig;
    rig.root = &root;
    rig.desc = desc;
    // Without a description the result has just its root: no bones are made and no RigInfo is
    // added.
    if (!desc) return rig;
    rig.scale = desc->scale;
    RigInfo* info = root.GetComponent<RigInfo>();
    if (!info) info = root.AddComponent<RigInfo>();
    info->desc = desc;
    info->scale = desc->scale;
    for (int i = 0; i < kHumanBoneCount; ++i) {
        HumanBone parent = kBones[i].parent;
        // The parent's entry is already filled because kBones lists parents first; the hips hang
        // from the root itself.
        Transform* pt = parent == HumanBone::Count ? &root.transform() : &rig.bones[int(parent)]->transform();
        GameObject* g = world.CreateObject(kBones[i].name, pt);
        g->SetLayer(root.layer());
        // Scale goes into the positions, not into the transforms: (0, 0.4, 0) at scale 1.5 is
        // placed at (0, 0.6, 0). Anything attached to a bone must therefore be scaled by itself,
        // as the volumes below are.
        g->transform().SetLocalPositionAndRotation(desc->bones[i].position * desc->scale, Quat(1, 0, 0, 0));
        rig.bones[i] = g;
        // Only the primitive in `drawn` is scaled; its `position` remains the description's value
        // at scale 1.
        rig.drawn[i] = desc->bones[i];
        rig.drawn[i].primitive = Scaled(desc->bones[i].primitive, desc->scale);
    }
    for (auto& v : desc->partVolumes) rig.partVolumes.push_back({Scaled(v, desc->scale), rig.bones[int(v.bone)]});
    for (auto& v : desc->bodyVolumes) rig.bodyVolumes.push_back({Scaled(v, desc->scale), rig.bones[int(v.bone)]});
    // Copied last, when bones, primitives and volumes are all filled in; anything added to `rig`
    // after this would be missing from the component.
    info->rig = rig;
    return rig;
}

}  // namespace eng
