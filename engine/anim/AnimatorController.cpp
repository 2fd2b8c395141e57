/*
 * Builds a finished AnimatorController from a JSON description and keeps the registry of factories
 * that make state behaviours by type name. Load checks its cache and the name, LoadFile reads the
 * JSON, and FromJson walks it with the parsing helpers below; the first problem ends the walk with
 * a message and a null result. Names are resolved during the walk, parameters, states and bones to
 * indexes and clips to pointers, so the sections have to be read in a fixed order. Behaviours stay
 * as a type name plus JSON until a registry is asked to create them, which ValidateBehaviours does
 * as a trial.
 */
#include "engine/anim/AnimatorController.h"

#include "engine/core/Json.h"

#include <algorithm>
#include <initializer_list>

#include "engine/core/Hash.h"
#include "engine/core/Log.h"
#include "engine/platform/Paths.h"

namespace eng {

// Hashes the text once and accepts a match with either hash, so both the plain state name and the
// layer-qualified path work, the same rule FindState follows.
bool AnimatorStateInfo::IsName(std::string_view stateName) const {
    int32_t h = StringToHash(stateName);
    return h == shortNameHash || h == fullPathHash;
}

// ---- behaviour registry -------------------------------------------------------

BehaviourRegistry& BehaviourRegistry::Instance() {
    // Built on the first call, so code that registers a factory during static initialisation does
    // not depend on the order in which source files are initialised.
    static BehaviourRegistry r;
    return r;
}
// Registering a type a second time replaces the earlier factory without notice.
void BehaviourRegistry::Register(const std::string& type, Factory f) { factories_[type] = std::move(f); }
void BehaviourRegistry::Unregister(const std::string& type) { factories_.erase(type); }
bool BehaviourRegistry::Has(std::string_view type) const { return factories_.count(std::string(type)) != 0; }
// A null result means failure, and error then holds the reason. Pass error in empty: an old
// message would stop the fallback text below from being set when a factory returns null without
// giving a reason.
std::unique_ptr<StateMachineBehaviour> BehaviourRegistry::Create(const std::string& type,
                                                                 const nlohmann::json& params,
                                                                 std::string& error) const {
    auto it = factories_.find(type);
    if (it == factories_.end()) {
        error = "unknown behaviour type \"" + type + "\"";
        return nullptr;
    }
    auto b = it->second(params, error);
    // Covers a factory that refuses its parameters silently, so the caller still gets a message
    // that names the type.
    if (!b && error.empty()) error = "behaviour \"" + type + "\" rejected its parameters";
    return b;
}

// ---- parsing ------------------------------------------------------------------

namespace {

// Carries the file name and the caller's error string through the parsing helpers. Both are
// references, so a Parser must not outlive the strings it was made from. The helpers return false
// on failure, which lets callers chain them with || and stop at the first error, keeping that
// error's message.
struct Parser {
    const std::string& file;
    std::string& error;
    // Overwrites the message and always returns false, so a caller can report and leave in one
    // statement. The result reads like: file: state "Idle", transition 0 to "Run", condition 1:
    // needs a "value".
    bool Fail(const std::string& where, const std::string& what) {
        error = file + ": " + where + ": " + what;
        return false;
    }
    // Turns a misspelt key into an error instead of a silently ignored setting. The value must
    // already be known to be an object, because key() on an iterator of any other non-empty JSON
    // value throws.
    bool OnlyKeys(const nlohmann::json& o, const std::string& where, std::initializer_list<const char*> keys) {
        for (auto it = o.begin(); it != o.end(); ++it) {
            bool known = false;
            for (const char* k : keys) known = known || it.key() == k;
            if (!known) return Fail(where, "unknown field \"" + it.key() + "\"");
        }
        return true;
    }
    // Reads an optional field: a missing key counts as success and leaves out as it was, so
    // whatever the caller put there beforehand is the default. Only a present value of the wrong
    // type fails. Bool works the same way.
    bool Number(const nlohmann::json& o, const char* key, float& out, const std::string& where) {
        if (!o.contains(key)) return true;
        if (!o[key].is_number()) return Fail(where, std::string("\"") + key + "\" must be a number");
        out = o[key].get<float>();
        return true;
    }
    bool Bool(const nlohmann::json& o, const char* key, bool& out, const std::string& where) {
        if (!o.contains(key)) return true;
        if (!o[key].is_boolean()) return Fail(where, std::string("\"") + key + "\" must be true or false");
        out = o[key].get<bool>();
        return true;
    }
    // Unlike Number and Bool, this reads a required field: a missing key, a value that is not text
    // and an empty string all fail with the same message.
    bool Text(const nlohmann::json& o, const char* key, std::string& out, const std::string& where) {
        if (!o.contains(key) || !o[key].is_string() || o[key].get<std::string>().empty())
            return Fail(where, std::string("needs \"") + key + "\" (text)");
        out = o[key].get<std::string>();
        return true;
    }
};

// The match is exact and case-sensitive, so "ifnot" is refused. On failure m is left unchanged.
bool ParseMode(const std::string& s, ConditionMode& m) {
    static const std::pair<const char*, ConditionMode> modes[] = {
        {"if", ConditionMode::If},           {"ifNot", ConditionMode::IfNot},   {"greater", ConditionMode::Greater},
        {"less", ConditionMode::Less},       {"equals", ConditionMode::Equals}, {"notEqual", ConditionMode::NotEqual}};
    for (auto& [n, v] : modes)
        if (s == n) {
            m = v;
            return true;
        }
    return false;
}

// Bools and triggers can only be tested for being set or not set, ints take the four comparisons,
// and floats take only greater and less, so an exact equality test on a float is refused while
// loading.
bool ModeFits(AnimatorParameterType t, ConditionMode m) {
    switch (t) {
        case AnimatorParameterType::Bool:
        case AnimatorParameterType::Trigger: return m == ConditionMode::If || m == ConditionMode::IfNot;
        case AnimatorParameterType::Int: return m != ConditionMode::If && m != ConditionMode::IfNot;
        case AnimatorParameterType::Float: return m == ConditionMode::Greater || m == ConditionMode::Less;
    }
    return false;
}

// Fills out from one transition object. Every parameter must already be in c, because conditions
// are stored as parameter indexes. Destinations are looked up in stateNames rather than c.states,
// which is still incomplete while states are being parsed.
bool ParseTransition(Parser& p, AnimatorController& c, const nlohmann::json& t, const std::string& where,
                     bool anyState, const std::vector<std::string>& stateNames, AnimatorTransition& out) {
    if (!t.is_object()) return p.Fail(where, "a transition must be an object");
    if (!p.OnlyKeys(t, where,
                    {"to", "conditions", "hasExitTime", "exitTime", "duration", "fixedDuration", "offset",
                     "canTransitionToSelf"}))
        return false;
    std::string to;
    if (!p.Text(t, "to", to, where)) return false;
    auto it = std::find(stateNames.begin(), stateNames.end(), to);
    if (it == stateNames.end()) return p.Fail(where, "names state \"" + to + "\", which does not exist");
    // The place in stateNames is also the state's index in c.states, since both follow the order
    // of the JSON array. With states Idle, Run and Jump, "to": "Run" gives 1 even while Idle
    // itself is being parsed and c.states is still empty.
    out.destination = int(it - stateNames.begin());
    std::string tw = where + " to \"" + to + "\"";
    if (!p.Bool(t, "hasExitTime", out.hasExitTime, tw) || !p.Number(t, "exitTime", out.exitTime, tw) ||
        !p.Number(t, "duration", out.duration, tw) || !p.Bool(t, "fixedDuration", out.fixedDuration, tw) ||
        !p.Number(t, "offset", out.offset, tw) || !p.Bool(t, "canTransitionToSelf", out.canTransitionToSelf, tw))
        return false;
    // Zero is allowed; only negative durations are refused.
    if (out.duration < 0) return p.Fail(tw, "\"duration\" must not be negative");
    // Tests whether the key is present, not its value, so even "canTransitionToSelf": false is an
    // error on a transition that belongs to a state.
    if (t.contains("canTransitionToSelf") && !anyState)
        return p.Fail(tw, "\"canTransitionToSelf\" is only for any-state transitions");
    if (t.contains("conditions")) {
        const auto& cs = t["conditions"];
        if (!cs.is_array()) return p.Fail(tw, "\"conditions\" must be an array");
        for (size_t i = 0; i < cs.size(); ++i) {
            std::string cw = tw + ", condition " + std::to_string(i);
            const auto& cj = cs[i];
            if (!cj.is_object()) return p.Fail(cw, "must be an object");
            if (!p.OnlyKeys(cj, cw, {"parameter", "mode", "value"})) return false;
            std::string param, mode;
            if (!p.Text(cj, "parameter", param, cw) || !p.Text(cj, "mode", mode, cw)) return false;
            TransitionCondition cond;
            cond.parameter = c.FindParameter(std::string_view(param));
            if (cond.parameter < 0) return p.Fail(cw, "names parameter \"" + param + "\", which does not exist");
            if (!ParseMode(mode, cond.mode))
                return p.Fail(cw, "unknown mode \"" + mode + "\" (if, ifNot, greater, less, equals, notEqual)");
            auto type = c.parameters[cond.parameter].type;
            if (!ModeFits(type, cond.mode))
                return p.Fail(cw, "mode \"" + mode + "\" does not fit the type of parameter \"" + param + "\"");
            // Bool and trigger conditions are complete without a number. If one has a "value"
            // anyway, the Number call below still insists that it is numeric.
            bool needsValue = type == AnimatorParameterType::Int || type == AnimatorParameterType::Float;
            if (needsValue && !cj.contains("value")) return p.Fail(cw, "needs a \"value\"");
            if (!p.Number(cj, "value", cond.threshold, cw)) return false;
            out.conditions.push_back(cond);
        }
    }
    // An exit time alone or conditions alone are enough. The test has to come after both were
    // read, since either can make the transition valid.
    if (out.conditions.empty() && !out.hasExitTime)
        return p.Fail(tw, "has neither conditions nor an exit time, so it would fire at once, every frame");
    return true;
}

// One entry of "parameters"; `i` is its place in the list.
bool ParseParameter(Parser& p, AnimatorController& c, const nlohmann::json& pj, size_t i) {
    std::string where = "parameter " + std::to_string(i);
    if (!pj.is_object()) return p.Fail(where, "must be an object");
    AnimatorParameter prm;
    std::string type;
    if (!p.OnlyKeys(pj, where, {"name", "type", "default"}) || !p.Text(pj, "name", prm.name, where)) return false;
    where = "parameter \"" + prm.name + "\"";
    if (!p.Text(pj, "type", type, where)) return false;
    // Names must be unique across types, so a float "Speed" and an int "Speed" cannot both exist.
    // The check runs before the push below, otherwise the parameter would find itself.
    if (c.FindParameter(std::string_view(prm.name)) >= 0) return p.Fail(where, "is defined twice");
    prm.hash = StringToHash(prm.name);
    // Points into pj instead of copying; null means no default was given, and the parameter then
    // keeps the initial value from its struct.
    const nlohmann::json* def = pj.contains("default") ? &pj["default"] : nullptr;
    if (type == "float") {
        prm.type = AnimatorParameterType::Float;
        if (def && !def->is_number()) return p.Fail(where, "default must be a number");
        if (def) prm.defaultFloat = def->get<float>();
    } else if (type == "int") {
        prm.type = AnimatorParameterType::Int;
        // Integer here means how the JSON number is written: 1 is accepted and 1.0 is refused,
        // because the JSON library stores the latter as floating point. A float parameter accepts
        // both.
        if (def && !def->is_number_integer()) return p.Fail(where, "default must be an integer");
        if (def) prm.defaultInt = def->get<int>();
    } else if (type == "bool" || type == "trigger") {
        prm.type = type == "bool" ? AnimatorParameterType::Bool : AnimatorParameterType::Trigger;
        if (def && !def->is_boolean()) return p.Fail(where, "default must be true or false");
        if (def) prm.defaultBool = def->get<bool>();
    } else {
        return p.Fail(where, "unknown type \"" + type + "\" (float, int, bool, trigger)");
    }
    // The position in this vector is the parameter's identity from here on: conditions, blend
    // trees and speedParameter store it as an index, so entries must not be reordered or removed
    // afterwards.
    c.parameters.push_back(prm);
    return true;
}

// The names of all states, read before the states themselves so that
// transitions can point forward.
bool ParseStateNames(Parser& p, const nlohmann::json& sj, std::vector<std::string>& names) {
    for (size_t i = 0; i < sj.size(); ++i) {
        std::string n;
        if (!sj[i].is_object() || !p.Text(sj[i], "name", n, "state " + std::to_string(i))) {
            // Text has already written its own message if the name was at fault. An empty error
            // means the entry was not an object and nothing has been reported yet. This relies on
            // error being empty when parsing began, as do the similar checks in the blend tree and
            // behaviour parsers.
            if (p.error.empty()) p.Fail("state " + std::to_string(i), "must be an object with a \"name\"");
            return false;
        }
        if (std::find(names.begin(), names.end(), n) != names.end())
            return p.Fail("state \"" + n + "\"", "is defined twice");
        // Exactly one name is added per entry, so names[i] belongs to sj[i]; FromJson and the
        // transition destinations depend on that.
        names.push_back(n);
    }
    return true;
}

// Adds the bones a clip animates to the controller's bone list, once per clip.
void AddClipBones(AnimatorController& c, const AnimationClip* clip) {
    // The clip's address is the key, so a clip used by several states is mapped once, and clips
    // have to stay alive at the same address for as long as the controller is used.
    if (c.boneOfTrack.count(clip)) return;
    std::vector<int> map;
    // Builds one bone index per track, in track order. If the first clip animates Hips and Spine,
    // its map is 0, 1; a second clip with Spine and Head then gets 1, 2, and the controller's list
    // becomes Hips, Spine, Head.
    for (auto& t : clip->tracks) {
        auto it = std::find(c.bones.begin(), c.bones.end(), t.bone);
        if (it == c.bones.end()) {
            c.bones.push_back(t.bone);
            map.push_back(int(c.bones.size()) - 1);
        } else {
            map.push_back(int(it - c.bones.begin()));
        }
    }
    c.boneOfTrack[clip] = std::move(map);
}

// A state's "blendTree": a float parameter and clips at rising thresholds.
bool ParseBlendTree(Parser& p, AnimatorController& c, const ClipLibrary& clips, const nlohmann::json& bt,
                    const std::string& where, AnimatorStateDef& st) {
    const std::string bw = where + ", blendTree";
    if (!bt.is_object() || !p.OnlyKeys(bt, bw, {"parameter", "children"})) {
        if (p.error.empty()) p.Fail(bw, "must be an object");
        return false;
    }
    std::string param;
    if (!p.Text(bt, "parameter", param, bw)) return false;
    st.blendParameter = c.FindParameter(std::string_view(param));
    // The index test must come first: an unknown name gives -1, which must not be used to index
    // parameters.
    if (st.blendParameter < 0 || c.parameters[st.blendParameter].type != AnimatorParameterType::Float)
        return p.Fail(bw, "parameter \"" + param + "\" must be a float parameter of the controller");
    if (!bt.contains("children") || !bt["children"].is_array() || bt["children"].empty())
        return p.Fail(bw, "needs a non-empty \"children\" array");
    for (size_t k = 0; k < bt["children"].size(); ++k) {
        const auto& ch = bt["children"][k];
        std::string cw = bw + ", child " + std::to_string(k);
        if (!ch.is_object() || !p.OnlyKeys(ch, cw, {"clip", "threshold"})) {
            if (p.error.empty()) p.Fail(cw, "must be an object");
            return false;
        }
        std::string cn;
        BlendChild bc;
        if (!p.Text(ch, "clip", cn, cw)) return false;
        bc.clip = clips.Find(cn);
        if (!bc.clip) return p.Fail(cw, "names clip \"" + cn + "\", which does not exist");
        if (!ch.contains("threshold")) return p.Fail(cw, "needs a \"threshold\"");
        if (!p.Number(ch, "threshold", bc.threshold, cw)) return false;
        // Equal thresholds are refused as well, so two neighbouring children never share a value.
        // Thresholds 0, 2, 5 pass, while 0, 2, 2 fails at child 2. The children are not sorted
        // here; the file has to list them in order.
        if (!st.blend.empty() && bc.threshold <= st.blend.back().threshold)
            return p.Fail(cw, "thresholds must rise from child to child");
        st.blend.push_back(bc);
        AddClipBones(c, bc.clip);
    }
    // Only a starting value: ParseState reads the state's own "loop" afterwards, and that can turn
    // looping off.
    st.loop = true;
    return true;
}

// A state's "behaviours": each an object with a "type"; the rest of the
// object is handed to the behaviour when it is made.
bool ParseBehaviours(Parser& p, const nlohmann::json& s, const std::string& where, AnimatorStateDef& st) {
    if (!s.contains("behaviours")) return true;
    if (!s["behaviours"].is_array()) return p.Fail(where, "\"behaviours\" must be an array");
    for (size_t k = 0; k < s["behaviours"].size(); ++k) {
        const auto& b = s["behaviours"][k];
        BehaviourEntry be;
        if (!b.is_object() || !p.Text(b, "type", be.type, where + ", behaviour " + std::to_string(k))) {
            if (p.error.empty()) p.Fail(where + ", behaviour " + std::to_string(k), "must be an object");
            return false;
        }
        // Stores the whole object, "type" included, so a factory that rejects unknown keys has to
        // allow for that one. Whether the type is registered is not checked here;
        // ValidateBehaviours finds that out.
        be.params = b;
        st.behaviours.push_back(std::move(be));
    }
    return true;
}

// One entry of "states", whose name was read already.
bool ParseState(Parser& p, AnimatorController& c, const ClipLibrary& clips, const nlohmann::json& s,
                const std::string& name, const std::vector<std::string>& names, AnimatorStateDef& st) {
    st.name = name;
    const std::string where = "state \"" + st.name + "\"";
    if (!p.OnlyKeys(s, where,
                    {"name", "clip", "blendTree", "speed", "speedParameter", "loop", "behaviours", "transitions"}))
        return false;
    // Both hashes are computed once here, so lookups at run time compare integers instead of
    // building and comparing strings.
    st.shortNameHash = StringToHash(st.name);
    st.fullPathHash = StringToHash(std::string(AnimatorController::kLayerName) + "." + st.name);
    const bool hasClip = s.contains("clip"), hasTree = s.contains("blendTree");
    // The two flags are equal when both keys are present and when neither is, so one comparison
    // refuses both cases.
    if (hasClip == hasTree) return p.Fail(where, "needs exactly one of \"clip\" and \"blendTree\"");
    if (hasClip) {
        std::string cn;
        if (!p.Text(s, "clip", cn, where)) return false;
        st.clip = clips.Find(cn);
        if (!st.clip) return p.Fail(where, "names clip \"" + cn + "\", which does not exist");
        st.loop = st.clip->loop;
        AddClipBones(c, st.clip);
    } else if (!ParseBlendTree(p, c, clips, s["blendTree"], where, st)) {
        return false;
    }
    // Has to follow the clip or blend tree, which sets st.loop first. A missing "loop" keeps that
    // value and a present one overrides it: a looping clip with "loop": false gives a state that
    // does not loop. Read any earlier, the override would be lost.
    if (!p.Number(s, "speed", st.speed, where) || !p.Bool(s, "loop", st.loop, where)) return false;
    if (s.contains("speedParameter")) {
        std::string sp;
        if (!p.Text(s, "speedParameter", sp, where)) return false;
        st.speedParameter = c.FindParameter(std::string_view(sp));
        if (st.speedParameter < 0 || c.parameters[st.speedParameter].type != AnimatorParameterType::Float)
            return p.Fail(where, "speedParameter \"" + sp + "\" must be a float parameter of the controller");
    }
    if (!ParseBehaviours(p, s, where, st)) return false;
    if (s.contains("transitions")) {
        if (!s["transitions"].is_array()) return p.Fail(where, "\"transitions\" must be an array");
        for (size_t k = 0; k < s["transitions"].size(); ++k) {
            AnimatorTransition tr;
            if (!ParseTransition(p, c, s["transitions"][k], where + ", transition " + std::to_string(k), false, names,
                                 tr))
                return false;
            st.transitions.push_back(std::move(tr));
        }
    }
    return true;
}

}  // namespace

// Returns null with error set at the first problem, and the partly built controller is freed with
// its shared_ptr. Pass error in empty, since some helpers add their general message only when
// nothing has been written yet.
std::shared_ptr<const AnimatorController> AnimatorController::FromJson(const nlohmann::json& j,
                                                                       const std::string& file,
                                                                       const ClipLibrary& clips,
                                                                       std::string& error) {
    Parser p{file, error};
    auto c = std::make_shared<AnimatorController>();
    c->file = file;
    if (!j.is_object()) {
        p.Fail("controller", "must be a JSON object");
        return nullptr;
    }
    if (!p.OnlyKeys(j, "controller", {"name", "parameters", "defaultState", "states", "anyState"})) return nullptr;
    if (!p.Text(j, "name", c->name, "controller")) return nullptr;

    if (j.contains("parameters")) {
        if (!j["parameters"].is_array()) {
            p.Fail("controller", "\"parameters\" must be an array");
            return nullptr;
        }
        // Parameters come before everything that refers to them. If states were parsed first, each
        // condition, blend tree or speedParameter would fail with an unknown parameter.
        for (size_t i = 0; i < j["parameters"].size(); ++i)
            if (!ParseParameter(p, *c, j["parameters"][i], i)) return nullptr;
    }

    if (!j.contains("states") || !j["states"].is_array() || j["states"].empty()) {
        p.Fail("controller", "needs a non-empty \"states\" array");
        return nullptr;
    }
    const auto& sj = j["states"];
    std::vector<std::string> names;
    // A separate first pass over the states collects their names, so a transition in the first
    // state can already point to the last one.
    if (!ParseStateNames(p, sj, names)) return nullptr;
    for (size_t i = 0; i < sj.size(); ++i) {
        AnimatorStateDef st;
        if (!ParseState(p, *c, clips, sj[i], names[i], names, st)) return nullptr;
        // Pushed in JSON order, one per entry, which keeps the destination indexes stored in
        // transitions correct.
        c->states.push_back(std::move(st));
    }

    if (j.contains("anyState")) {
        if (!j["anyState"].is_array()) {
            p.Fail("controller", "\"anyState\" must be an array");
            return nullptr;
        }
        for (size_t k = 0; k < j["anyState"].size(); ++k) {
            AnimatorTransition tr;
            if (!ParseTransition(p, *c, j["anyState"][k], "anyState transition " + std::to_string(k), true, names, tr))
                return nullptr;
            c->anyStateTransitions.push_back(std::move(tr));
        }
    }
    if (j.contains("defaultState")) {
        std::string d;
        if (!p.Text(j, "defaultState", d, "controller")) return nullptr;
        // Needs the filled states vector, so it runs after the states loop. The lookup goes by
        // hash, so the full path is accepted here as well as the plain name, whereas a
        // transition's "to" takes only the plain name.
        c->defaultState = c->FindState(std::string_view(d));
        if (c->defaultState < 0) {
            p.Fail("controller", "defaultState names state \"" + d + "\", which does not exist");
            return nullptr;
        }
    }
    return c;
}

std::shared_ptr<const AnimatorController> AnimatorController::LoadFile(const std::string& path,
                                                                       const ClipLibrary& clips,
                                                                       std::string& error) {
    nlohmann::json j;
    if (!ReadJsonFile(path, j, error)) return nullptr;
    std::shared_ptr<const AnimatorController> c;
    std::string why;
    // When FromJson refuses the content it has already written error, and that message is kept.
    // The text in why replaces it only if GuardJson supplied one. If FromJson throws, the
    // assignment to c never happens, so c is still null at the return.
    if (!GuardJson([&] { return (c = FromJson(j, path, clips, error)) != nullptr; }, &why) && !why.empty())
        error = path + ": " + why;
    return c;
}

std::shared_ptr<const AnimatorController> AnimatorController::Load(const std::string& name, std::string* error) {
    // Lives until the program ends and has no lock, so calls from several threads need outside
    // locking. A later change to a file is not seen once its controller is cached, and all callers
    // of one name share the same const object.
    static std::unordered_map<std::string, std::shared_ptr<const AnimatorController>> cache;
    auto it = cache.find(name);
    if (it != cache.end()) return it->second;
    std::string err;
    // The name becomes part of a file path below, so it is checked before the path is built.
    if (!IsPlainName(name)) {
        err = "controller name \"" + name + "\" " + kPlainNameRule + " (it names a file in animators/)";
        Log::Error("%s", err.c_str());
        if (error) *error = err;
        return nullptr;
    }
    auto c = LoadFile(ContentDir() + "/animators/" + name + ".json", ClipLibrary::Shared(), err);
    // A failure is logged but not cached, so the next call with the same name reads the file again
    // and can succeed once it has been corrected.
    if (!c) {
        Log::Error("%s", err.c_str());
        if (error) *error = err;
        return nullptr;
    }
    cache[name] = c;
    return c;
}

// Returns the index of the first match, or -1. Callers have to test for -1 before indexing
// parameters.
int AnimatorController::FindParameter(int32_t hash) const {
    for (size_t i = 0; i < parameters.size(); ++i)
        if (parameters[i].hash == hash) return int(i);
    return -1;
}
int AnimatorController::FindParameter(std::string_view n) const {
    for (size_t i = 0; i < parameters.size(); ++i)
        if (parameters[i].name == n) return int(i);
    return -1;
}
// Accepts the short or the full-path hash and returns the first state that matches either, or -1
// if there is none.
int AnimatorController::FindState(int32_t hash) const {
    for (size_t i = 0; i < states.size(); ++i)
        if (states[i].shortNameHash == hash || states[i].fullPathHash == hash) return int(i);
    return -1;
}
int AnimatorController::FindState(std::string_view n) const { return FindState(StringToHash(n)); }

// Really creates each behaviour and destroys it at once, so factories and constructors run here
// with whatever side effects they have. It goes on after a failure and appends one message per bad
// entry; errors is not cleared first, so several controllers can be checked into one list.
bool AnimatorController::ValidateBehaviours(const BehaviourRegistry& registry, std::vector<std::string>& errors) const {
    bool ok = true;
    for (auto& s : states)
        for (size_t k = 0; k < s.behaviours.size(); ++k) {
            std::string err;
            if (!registry.Create(s.behaviours[k].type, s.behaviours[k].params, err)) {
                errors.push_back(file + ": state \"" + s.name + "\", behaviour " + std::to_string(k) + ": " + err);
                ok = false;
            }
        }
    return ok;
}

}  // namespace eng
