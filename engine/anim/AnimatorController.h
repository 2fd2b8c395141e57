#pragma once
// AnimatorController: the shared, read-only description of a state machine
// (parameters, states, transitions), loaded once from JSON in
// content/animators/ and used by any number of Animators. Schema in
// docs/animation.md.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/anim/AnimationClip.h"

namespace eng {

class Animator;

enum class AnimatorParameterType { Float, Int, Bool, Trigger };

struct AnimatorParameter {
    std::string name;
    int32_t hash = 0;
    AnimatorParameterType type = AnimatorParameterType::Float;
    float defaultFloat = 0;
    int defaultInt = 0;
    bool defaultBool = false;
};

enum class ConditionMode { If, IfNot, Greater, Less, Equals, NotEqual };

struct TransitionCondition {
    int parameter = -1;  // index into AnimatorController::parameters
    ConditionMode mode = ConditionMode::If;
    float threshold = 0;  // compared with floats; ints compare with int(threshold)
};

struct AnimatorTransition {
    int destination = -1;  // state index
    std::vector<TransitionCondition> conditions;  // all must hold
    bool hasExitTime = false;
    float exitTime = 1;    // normalized time of the source state
    float duration = 0.1f; // fade length
    bool fixedDuration = true;  // duration in seconds, else in source-state normalized time
    float offset = 0;      // normalized start time in the destination
    bool canTransitionToSelf = false;  // any-state transitions only
};

// What the engine tells a behaviour about the state it is called for.
struct AnimatorStateInfo {
    int32_t fullPathHash = 0;   // StringToHash("Base Layer.<state>")
    int32_t shortNameHash = 0;  // StringToHash("<state>")
    float normalizedTime = 0;   // 1 per play-through, counts on past 1 while looping
    float length = 0;           // seconds of one play-through at speed 1
    float speed = 1;            // the state's own speed
    float speedMultiplier = 1;  // its speed parameter's value (1 without one)
    bool loop = false;
    bool IsName(std::string_view stateName) const;
};

// A per-state script, created per Animator from the controller's behaviour
// entries. Called on enter, every frame while the state plays (also while the
// machine fades away from it) and on exit at the end of the fade.
class StateMachineBehaviour {
public:
    virtual ~StateMachineBehaviour() = default;
    virtual void OnStateEnter(Animator& animator, const AnimatorStateInfo& info) {}
    virtual void OnStateUpdate(Animator& animator, const AnimatorStateInfo& info) {}
    virtual void OnStateExit(Animator& animator, const AnimatorStateInfo& info) {}
};

// Behaviour factories by type name. The game registers its classes before
// animators bind. A factory gets the entry's JSON parameters (the whole entry
// object) and returns null with `error` set when they are wrong.
class BehaviourRegistry {
public:
    using Factory =
        std::function<std::unique_ptr<StateMachineBehaviour>(const nlohmann::json& params, std::string& error)>;
    static BehaviourRegistry& Instance();
    void Register(const std::string& type, Factory f);
    void Unregister(const std::string& type);
    bool Has(std::string_view type) const;
    std::unique_ptr<StateMachineBehaviour> Create(const std::string& type, const nlohmann::json& params,
                                                  std::string& error) const;

private:
    std::unordered_map<std::string, Factory> factories_;
};

struct BehaviourEntry {
    std::string type;
    nlohmann::json params;  // the whole entry object
};

struct BlendChild {
    const AnimationClip* clip = nullptr;
    float threshold = 0;
};

struct AnimatorStateDef {
    std::string name;
    int32_t shortNameHash = 0;
    int32_t fullPathHash = 0;
    const AnimationClip* clip = nullptr;      // a clip state
    std::vector<BlendChild> blend;            // or a 1D blend tree, thresholds rising
    int blendParameter = -1;                  // float parameter of the blend tree
    float speed = 1;
    int speedParameter = -1;                  // optional float multiplier
    bool loop = false;
    std::vector<BehaviourEntry> behaviours;
    std::vector<AnimatorTransition> transitions;
};

class AnimatorController {
public:
    static constexpr const char* kLayerName = "Base Layer";

    std::string name;
    std::string file;
    std::vector<AnimatorParameter> parameters;
    std::vector<AnimatorStateDef> states;
    std::vector<AnimatorTransition> anyStateTransitions;
    int defaultState = 0;
    // Every bone any clip of this controller animates; clip tracks map into it.
    std::vector<std::string> bones;
    // boneOfTrack[clip][track] = index into `bones`.
    std::unordered_map<const AnimationClip*, std::vector<int>> boneOfTrack;

    // Parses a controller; clips are resolved in `clips`. On failure returns
    // null with `error` naming the file and the entry.
    static std::shared_ptr<const AnimatorController> FromJson(const nlohmann::json& j, const std::string& file,
                                                              const ClipLibrary& clips, std::string& error);
    static std::shared_ptr<const AnimatorController> LoadFile(const std::string& path, const ClipLibrary& clips,
                                                              std::string& error);
    // content/animators/<name>.json against the shared clip library, loaded
    // once and shared. Null (and an error logged) when it does not load.
    static std::shared_ptr<const AnimatorController> Load(const std::string& name, std::string* error = nullptr);

    int FindParameter(int32_t hash) const;
    int FindParameter(std::string_view name) const;
    // By full-path or short-name hash.
    int FindState(int32_t hash) const;
    int FindState(std::string_view name) const;
    // Checks every behaviour entry against `registry` (type known, factory
    // accepts its parameters). Appends one line per fault.
    bool ValidateBehaviours(const BehaviourRegistry& registry, std::vector<std::string>& errors) const;
};

}  // namespace eng
