/*
 * Turns JSON clips into checked AnimationClip objects, samples their keys at a given time and
 * keeps the clips by name. Loading goes from the folder scan to LoadFile, which reads the file and
 * passes the parsed JSON to FromJson; that returns either a complete clip or null with a message.
 * Sampling relies on what the parser enforces, above all that key times rise strictly. The library
 * owns its clips and hands out raw pointers, which hold until the clip of that name is replaced or
 * the library goes away.
 */
#include "engine/anim/AnimationClip.h"

#include "engine/core/Json.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/platform/Paths.h"

namespace eng {

namespace {

constexpr float kMaxAngle = 3600;  // degrees: ten turns
constexpr float kMaxOffset = 100000;  // metres from a bone's rest, or pixels of a UI element
// The limits are whole numbers, so the cast loses nothing and a message reads 3600 instead of
// 3600.000000.
std::string kLimitText(float v) { return std::to_string(int(v)); }

// Accepts an array of exactly four numbers and leaves t and v untouched otherwise. Range and order
// are not checked here; readKeys in FromJson does that.
bool ReadKey(const nlohmann::json& k, float& t, Vec3& v) {
    if (!k.is_array() || k.size() != 4) return false;
    // get<float>() throws on a value that is not a number, so the types are tested first and the
    // caller can name the faulty key.
    for (auto& e : k)
        if (!e.is_number()) return false;
    t = k[0].get<float>();
    v = Vec3(k[1].get<float>(), k[2].get<float>(), k[3].get<float>());
    return true;
}

// Needs keys sorted by time. upper_bound finds the first key later than the time, and one step
// back is the key wanted: with keys at 0, 0.5 and 1 and time 0.7 it finds index 2, so the result
// is 1. At or past the last key the result is the last index, which has no successor to blend
// with.
template <class Key>
size_t FindSegment(const std::vector<Key>& keys, float time) {
    // Index of the last key at or before `time` (0 when before the first).
    auto it = std::upper_bound(keys.begin(), keys.end(), time,
                               [](float t, const Key& k) { return t < k.time; });
    // Without the test for begin(), the subtraction would wrap around in size_t.
    return it == keys.begin() ? 0 : size_t(it - keys.begin()) - 1;
}

// The strike notes: the names of the striking parts and their window.
bool ReadStrike(const nlohmann::json& s, ClipStrike& out, std::string& why) {
    // On a const json, operator[] needs the key to exist, so contains() comes first in the chain.
    // The comma in the return sets the message and then yields false.
    if (!s.is_object() || !s.contains("parts") || !s["parts"].is_array() || s["parts"].empty())
        return why = "needs a non-empty \"parts\" array", false;
    for (auto& p : s["parts"]) {
        if (!p.is_string() || p.get<std::string>().empty()) return why = p.dump() + " is not a part name", false;
        out.parts.push_back(p.get<std::string>());
    }
    if (!s.contains("begin") || !s["begin"].is_number() || !s.contains("end") || !s["end"].is_number())
        return why = "needs \"begin\" and \"end\" (normalized time)", false;
    out.begin = s["begin"].get<float>();
    out.end = s["end"].get<float>();
    // The window is a fraction of the clip's length and must not be empty: 0.3 to 0.3 is refused.
    if (out.begin < 0 || out.end > 1 || out.begin >= out.end) return why = "needs 0 <= begin < end <= 1", false;
    return true;
}

}  // namespace

// Stops at the first fault, so the message names one problem, and the half-built clip is freed on
// return. The length is read before tracks and events because their times are checked against it.
// Its lower bound keeps it above zero, which matters because Animator divides event times by it.
std::unique_ptr<AnimationClip> AnimationClip::FromJson(const nlohmann::json& j, const std::string& file,
                                                       std::string& error) {
    // Returns a plain nullptr, which converts to the empty unique_ptr. Inside readKeys, which
    // returns bool, the call is followed by ", false" instead.
    auto fail = [&](const std::string& what) {
        error = file + ": " + what;
        return nullptr;
    };
    if (!j.is_object()) return fail("a clip must be a JSON object");
    auto clip = std::make_unique<AnimationClip>();
    clip->file = file;
    if (!j.contains("name") || !j["name"].is_string() || j["name"].get<std::string>().empty())
        return fail("missing \"name\"");
    clip->name = j["name"].get<std::string>();
    std::string where = "clip \"" + clip->name + "\"";
    // A clip of a few minutes at most: a longer one is a slip of the author.
    if (!j.contains("length") || !JsonFloat(j["length"], clip->length, 1e-4f, 600))
        return fail(where + ": \"length\" must be a number of seconds above 0, at most 600");
    if (j.contains("loop")) {
        if (!j["loop"].is_boolean()) return fail(where + ": \"loop\" must be true or false");
        clip->loop = j["loop"].get<bool>();
    }
    if (j.contains("tracks")) {
        const auto& tr = j["tracks"];
        if (!tr.is_object()) return fail(where + ": \"tracks\" must be an object of bone names");
        for (auto it = tr.begin(); it != tr.end(); ++it) {
            BoneTrack track;
            track.bone = it.key();
            std::string tw = where + ", track \"" + track.bone + "\"";
            if (!it->is_object()) return fail(tw + ": must be an object");
            for (auto f = it->begin(); f != it->end(); ++f)
                if (f.key() != "rotation" && f.key() != "position")
                    return fail(tw + ": unknown field \"" + f.key() + "\"");
            // Keys of one kind: [time, x, y, z], times rising inside the clip.
            // Angles in degrees, positions in metres (pixels in the UI): a
            // value past these is no pose, and 1e38 would overflow the sums
            // that blend them.
            auto readKeys = [&](const char* kind, float limit, auto& out, auto convert) {
                // Either kind may be absent; the track then keeps an empty list for it.
                if (!it->contains(kind)) return true;
                const auto& keys = (*it)[kind];
                std::string kw = tw + ": " + kind;
                if (!keys.is_array() || keys.empty()) return fail(kw + " must be a non-empty array"), false;
                // Starts below zero so that a first key at time 0 passes the rising test.
                float last = -1;
                for (size_t i = 0; i < keys.size(); ++i) {
                    float t;
                    Vec3 v;
                    std::string ki = kw + " key " + std::to_string(i);
                    if (!ReadKey(keys[i], t, v)) return fail(ki + " must be [time, x, y, z]"), false;
                    // Written as a negated "within" test so that a NaN, for which each comparison
                    // is false, is refused too.
                    if (!(std::fabs(v.x) <= limit && std::fabs(v.y) <= limit && std::fabs(v.z) <= limit))
                        return fail(ki + ": x, y and z must lie within -" + kLimitText(limit) + " to " +
                                    kLimitText(limit)),
                               false;
                    // The slack lets a last key sit a rounding error past the end: 0.50005 passes
                    // for a length of 0.5. Equal times are refused, so two neighbouring keys
                    // always span some time.
                    if (t < 0 || t > clip->length + 1e-4f || t <= last)
                        return fail(ki + " time must rise and lie within the clip's length"), false;
                    last = t;
                    // Rotations become quaternions here, once per load, so sampling never has to
                    // convert angles.
                    out.push_back({t, convert(v)});
                }
                return true;
            };
            // readKeys has already filled the error through fail, so a bare nullptr is enough. The
            // || skips positions once rotations have failed, which keeps the first message.
            if (!readKeys("rotation", kMaxAngle, track.rotations, [](const Vec3& e) { return math::Euler(e); }) ||
                !readKeys("position", kMaxOffset, track.positions, [](const Vec3& p) { return p; }))
                return nullptr;
            clip->tracks.push_back(std::move(track));
        }
    }
    if (j.contains("events")) {
        const auto& ev = j["events"];
        if (!ev.is_array()) return fail(where + ": \"events\" must be an array");
        for (size_t i = 0; i < ev.size(); ++i) {
            const auto& e = ev[i];
            std::string ew = where + ", event " + std::to_string(i);
            if (!e.is_object() || !e.contains("name") || !e["name"].is_string() ||
                e["name"].get<std::string>().empty())
                return fail(ew + ": needs a \"name\"");
            ClipEvent ce;
            ce.name = e["name"].get<std::string>();
            ew += " \"" + ce.name + "\"";
            if (!e.contains("time") || !e["time"].is_number()) return fail(ew + ": needs a \"time\"");
            ce.time = e["time"].get<float>();
            if (ce.time < 0 || ce.time > clip->length + 1e-4f) return fail(ew + ": time lies outside the clip");
            if (e.contains("float")) {
                if (!e["float"].is_number()) return fail(ew + ": \"float\" must be a number");
                ce.floatArg = e["float"].get<float>();
            }
            if (e.contains("int")) {
                // A value written as 2.0 parses as a float and is refused; 2 is accepted.
                if (!e["int"].is_number_integer()) return fail(ew + ": \"int\" must be an integer");
                ce.intArg = e["int"].get<int>();
            }
            if (e.contains("string")) {
                if (!e["string"].is_string()) return fail(ew + ": \"string\" must be text");
                ce.stringArg = e["string"].get<std::string>();
            }
            clip->events.push_back(std::move(ce));
        }
        // The stable sort keeps events of equal time in file order, which is also the order in
        // which Animator sends them.
        std::stable_sort(clip->events.begin(), clip->events.end(),
                         [](const ClipEvent& a, const ClipEvent& b) { return a.time < b.time; });
    }
    if (j.contains("strike")) {
        std::string why;
        if (!ReadStrike(j["strike"], clip->strike, why)) return fail(where + ", strike: " + why);
        clip->hasStrike = true;
    }
    // Refuses unknown fields, so a misspelt optional one such as "event" is reported instead of
    // being silently dropped.
    for (auto it = j.begin(); it != j.end(); ++it) {
        static const char* kKeys[] = {"name", "length", "loop", "tracks", "events", "strike"};
        bool known = false;
        for (auto k : kKeys) known = known || it.key() == k;
        if (!known) return fail(where + ": unknown field \"" + it.key() + "\"");
    }
    return clip;
}

// A null from FromJson makes the guarded lambda return false. The error is overwritten only when
// GuardJson has filled why; otherwise the message FromJson wrote stands.
std::unique_ptr<AnimationClip> AnimationClip::LoadFile(const std::string& path, std::string& error) {
    nlohmann::json j;
    if (!ReadJsonFile(path, j, error)) return nullptr;
    std::unique_ptr<AnimationClip> clip;
    std::string why;
    if (!GuardJson([&] { return (clip = FromJson(j, path, error)) != nullptr; }, &why) && !why.empty())
        error = path + ": " + why;
    return clip;
}

// Linear search by exact name; null means the clip does not move that bone. The pointer leads into
// the tracks vector and dies when that is changed.
const BoneTrack* AnimationClip::FindTrack(std::string_view bone) const {
    for (auto& t : tracks)
        if (t.bone == bone) return &t;
    return nullptr;
}

namespace {
// Interpolates keys at `time`, holding the first and last values outside them.
template <class Key, class V, class Mix>
V SampleKeys(const std::vector<Key>& k, float time, V none, Mix mix) {
    if (k.empty()) return none;
    // These two exits also cover a list of one key, and they leave only times strictly between the
    // first and last key, so k[i + 1] below exists. With keys at 0.2 and 0.6 and time 0.3, i is 0,
    // the span 0.4 and u 0.25.
    if (time <= k.front().time) return k.front().value;
    if (time >= k.back().time) return k.back().value;
    size_t i = FindSegment(k, time);
    float span = k[i + 1].time - k[i].time;
    float u = span > 0 ? (time - k[i].time) / span : 0;
    return mix(k[i].value, k[i + 1].value, u);
}
}  // namespace

Quat AnimationClip::SampleRotation(const BoneTrack& t, float time) {
    // Keys are close together: a normalized lerp is as good as a slerp here.
    return SampleKeys(t.rotations, time, Quat(1, 0, 0, 0),
                      [](const Quat& a, const Quat& b, float u) { return math::Nlerp(a, b, u); });
}

Vec3 AnimationClip::SamplePosition(const BoneTrack& t, float time) {
    return SampleKeys(t.positions, time, Vec3(0),
                      [](const Vec3& a, const Vec3& b, float u) { return glm::mix(a, b, u); });
}

// Looks at the folder itself, not at its subfolders. Clips add up over several calls, and a name
// must be unique across all of them.
bool ClipLibrary::LoadDirectory(const std::string& dir, std::vector<std::string>& errors) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) {
        errors.push_back(dir + ": clip folder not found");
        return false;
    }
    std::vector<fs::path> files;
    for (auto& e : fs::directory_iterator(dir, ec))
        if (e.is_regular_file() && e.path().extension() == ".json") files.push_back(e.path());
    // Directory order is unspecified. Sorting the paths fixes which of two files with the same
    // clip name is kept: the first one.
    std::sort(files.begin(), files.end());
    bool ok = true;
    for (auto& p : files) {
        std::string err;
        auto clip = AnimationClip::LoadFile(p.string(), err);
        if (!clip) {
            errors.push_back(err);
            ok = false;
            continue;
        }
        if (clips_.count(clip->name)) {
            errors.push_back(p.string() + ": clip \"" + clip->name + "\" is already defined in " +
                             clips_[clip->name]->file);
            ok = false;
            continue;
        }
        std::string name = clip->name;
        clips_[name] = std::move(clip);
    }
    return ok;
}

// Takes ownership of the clip, which must not be null. Replacing a name destroys the earlier clip,
// so pointers to it from Find or Add are then dangling.
const AnimationClip* ClipLibrary::Add(std::unique_ptr<AnimationClip> clip) {
    const AnimationClip* raw = clip.get();
    std::string name = clip->name;
    clips_[name] = std::move(clip);
    return raw;
}

const AnimationClip* ClipLibrary::Find(std::string_view name) const {
    auto it = clips_.find(std::string(name));
    return it == clips_.end() ? nullptr : it->second.get();
}

// Sorted because the order of an unordered_map is unspecified.
std::vector<std::string> ClipLibrary::Names() const {
    std::vector<std::string> n;
    for (auto& [k, v] : clips_) n.push_back(k);
    std::sort(n.begin(), n.end());
    return n;
}

ClipLibrary& ClipLibrary::Shared() {
    // A function-local static is initialised once, even with several threads calling. Bad files
    // are only logged; the library still serves the clips that loaded.
    static ClipLibrary lib = [] {
        ClipLibrary l;
        std::vector<std::string> errors;
        l.LoadDirectory(ContentDir() + "/clips", errors);
        for (auto& e : errors) Log::Error("%s", e.c_str());
        return l;
    }();
    return lib;
}

}  // namespace eng
