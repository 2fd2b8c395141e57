#pragma once
// AnimationClip: keyframed local rotations (and optional local position
// offsets) of rig bones by name, plus timed events. Loaded from JSON in
// content/clips/ (schema in docs/animation.md).
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/MathUtil.h"

namespace eng {

struct RotationKey {
    float time;
    Quat value;
};
struct PositionKey {
    float time;
    Vec3 value;  // offset from the bone's bind position, in rig units of scale 1
};

struct BoneTrack {
    std::string bone;
    std::vector<RotationKey> rotations;  // sorted by time; may be empty
    std::vector<PositionKey> positions;  // sorted by time; may be empty
};

struct ClipEvent {
    float time = 0;  // seconds into the clip
    std::string name;
    float floatArg = 0;
    int intArg = 0;
    std::string stringArg;
};

// Authoring notes of a motion that reaches out: which parts of the body do it
// and in which part of the clip (normalized time) they sweep the space in
// front of it. The part names are the game's; the engine gives them no
// meaning.
struct ClipStrike {
    std::vector<std::string> parts;
    float begin = 0;
    float end = 0;
};

class AnimationClip {
public:
    std::string name;
    std::string file;  // where it was loaded from (for messages)
    float length = 1;  // seconds, > 0
    bool loop = false; // default loop flag for states that do not set one
    std::vector<BoneTrack> tracks;
    std::vector<ClipEvent> events;  // sorted by time
    bool hasStrike = false;
    ClipStrike strike;

    // Parses one clip; on failure returns null and sets `error` to a message
    // naming `file` and the faulty entry.
    static std::unique_ptr<AnimationClip> FromJson(const nlohmann::json& j, const std::string& file,
                                                   std::string& error);
    static std::unique_ptr<AnimationClip> LoadFile(const std::string& path, std::string& error);

    const BoneTrack* FindTrack(std::string_view bone) const;
    // Samples one track at `time` seconds (clamped to the keys).
    static Quat SampleRotation(const BoneTrack& t, float time);
    static Vec3 SamplePosition(const BoneTrack& t, float time);
};

// All clips of a folder, loaded once and looked up by name.
class ClipLibrary {
public:
    // Loads every *.json of `dir`. Returns false and fills `errors` (one line
    // per bad file) when any clip fails; the good ones are still kept.
    bool LoadDirectory(const std::string& dir, std::vector<std::string>& errors);
    // Adds a clip (tests, generated content). Replaces one of the same name.
    const AnimationClip* Add(std::unique_ptr<AnimationClip> clip);
    const AnimationClip* Find(std::string_view name) const;
    size_t size() const { return clips_.size(); }
    std::vector<std::string> Names() const;

    // The library of content/clips/, loaded at first use.
    static ClipLibrary& Shared();

private:
    std::unordered_map<std::string, std::unique_ptr<AnimationClip>> clips_;
};

}  // namespace eng
