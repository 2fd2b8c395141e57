#pragma once
// Animator: plays an AnimatorController on the bones under its object.
// AnimatorSystem ticks every enabled Animator once a frame, after routines
// and before LateUpdate. Per frame, in order: pending Play/CrossFade calls
// are applied, playing states advance (clip events fire), a running fade
// advances, transitions are checked, then the behaviours are called (enter
// of a newly entered state first, then update of every state still playing,
// also the one being faded away from, then exit of a state whose fade ended)
// and finally the blended pose is written to the bone Transforms.
#include <array>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/anim/AnimatorController.h"
#include "engine/anim/Rig.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/World.h"

namespace eng {

class Animator : public Component {
public:
    explicit Animator(std::shared_ptr<const AnimatorController> controller = nullptr);
    ~Animator() override;

    // Replaces the controller; creates this animator's behaviours and rebinds
    // (at the end of the tick when called from a behaviour or an event).
    void SetController(std::shared_ptr<const AnimatorController> controller);
    const AnimatorController* controller() const { return controller_.get(); }

    // ---- parameters (unknown names and hashes are ignored, reads give 0) ----
    void SetFloat(int32_t hash, float value);
    void SetFloat(std::string_view name, float value);
    // Damped: moves the parameter toward `value`, reaching it in about
    // `dampTime` seconds (a critically damped spring), over `deltaTime`.
    void SetFloat(int32_t hash, float value, float dampTime, float deltaTime);
    void SetFloat(std::string_view name, float value, float dampTime, float deltaTime);
    float GetFloat(int32_t hash) const;
    float GetFloat(std::string_view name) const;
    void SetInt(int32_t hash, int value);
    void SetInt(std::string_view name, int value);
    int GetInt(int32_t hash) const;
    int GetInt(std::string_view name) const;
    void SetBool(int32_t hash, bool value);
    void SetBool(std::string_view name, bool value);
    bool GetBool(int32_t hash) const;
    bool GetBool(std::string_view name) const;
    void SetTrigger(int32_t hash);
    void SetTrigger(std::string_view name);
    void ResetTrigger(int32_t hash);
    void ResetTrigger(std::string_view name);
    bool HasParameter(int32_t hash) const;

    // ---- playback (applied at the next tick; the last call of a frame wins) --
    // Jumps to a state (by short or full-path hash) without a fade.
    void Play(int32_t stateHash, float normalizedTime = 0);
    void Play(std::string_view stateName, float normalizedTime = 0);
    // Fades from whatever plays now to the state over `seconds`; the target
    // starts at `normalizedOffset`. A fade to the playing state restarts it.
    void CrossFade(int32_t stateHash, float seconds, float normalizedOffset = 0);
    void CrossFade(std::string_view stateName, float seconds, float normalizedOffset = 0);
    void CrossFadeInFixedTime(int32_t stateHash, float seconds, float normalizedOffset = 0) {
        CrossFade(stateHash, seconds, normalizedOffset);
    }
    void CrossFadeInFixedTime(std::string_view stateName, float seconds, float normalizedOffset = 0) {
        CrossFade(stateName, seconds, normalizedOffset);
    }

    AnimatorStateInfo GetCurrentStateInfo() const;
    // The state being faded to; all zero when no fade runs.
    AnimatorStateInfo GetNextStateInfo() const;
    bool IsInTransition() const { return inTransition_; }
    // 0..1 through the running fade.
    float TransitionProgress() const;

    float speed = 1;  // multiplies time for states, fades and events

    // Back to the default state at time 0 and the parameters' defaults; bones
    // are found again under this object and returned to their bind pose. The
    // default state is entered at the next tick.
    void Rebind();

    // Advances the machine by dt seconds (AnimatorSystem calls it; tests may
    // call it directly). Does nothing while disabled or without a controller.
    void Tick(float dt);

    // ---- bones ---------------------------------------------------------------
    Transform* GetBoneTransform(HumanBone bone) const;
    Transform* GetBoneTransform(std::string_view boneName) const;
    Vec3 GetLeftFootPosition() const;
    Vec3 GetRightFootPosition() const;
    Vec3 GetFootPosition() const { return (GetLeftFootPosition() + GetRightFootPosition()) * 0.5f; }
    // Position offsets of clips are multiplied by this (the rig's scale; taken
    // from the RigInfo on this object at rebind).
    float positionScale = 1;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    struct Slot {
        int state = -1;
        float time = 0;      // normalized
        float prevTime = 0;
        bool fresh = false;  // started this tick: neither advanced nor updated yet
        bool inclusiveStart = true;  // the first advance also fires events at its start time
    };
    enum class CallKind : uint8_t { Enter, Update, Exit };
    struct Call {
        CallKind kind;
        int state;
        AnimatorStateInfo info;
    };
    struct Pose {
        std::vector<Quat> rot;
        std::vector<Vec3> pos;
    };

    int ParamIndex(int32_t hash, AnimatorParameterType type) const;
    AnimatorStateInfo InfoOf(const Slot& s) const;
    float StateLength(int state) const;
    void Advance(Slot& s, float dt);
    void FireEvents(const AnimationClip& clip, float from, float to, bool loop, bool inclusive);
    void SendEvent(const ClipEvent& e);
    bool CheckTransitions();
    bool ConditionsHold(const AnimatorTransition& t) const;
    void ConsumeTriggers(const AnimatorTransition& t);
    void StartFade(int state, float seconds, float offset);
    void BlendWeights(const AnimatorStateDef& s, int& a, int& b, float& u) const;
    void SampleClip(const AnimationClip& clip, float seconds, Pose& out) const;
    void SampleState(const Slot& s, Pose& out);
    void WritePose();
    void Bind();
    void CreateBehaviours();
    void Call_(CallKind k, const Slot& s);
    void RunCalls();

    std::shared_ptr<const AnimatorController> controller_;
    std::vector<float> floats_;
    std::vector<int> ints_;
    std::vector<uint8_t> bools_;
    std::vector<float> dampVelocity_;
    std::vector<std::vector<std::unique_ptr<StateMachineBehaviour>>> behaviours_;

    Slot cur_, next_;
    bool inTransition_ = false;
    float fadeSeconds_ = 0;
    float fadeElapsed_ = 0;
    bool fadeFresh_ = false;

    enum class Pending : uint8_t { None, Play, Fade };
    Pending pending_ = Pending::None;
    int pendingState_ = -1;
    float pendingSeconds_ = 0;
    float pendingOffset_ = 0;
    bool ticking_ = false;
    bool rebindPending_ = false;
    bool controllerPending_ = false;
    std::shared_ptr<const AnimatorController> pendingController_;

    std::vector<Call> calls_;
    std::vector<Ref<GameObject>> bones_;  // per controller bone
    std::vector<Vec3> bindPos_;
    std::vector<Quat> bindRot_;
    std::array<Ref<GameObject>, size_t(HumanBone::Count)> humanBones_{};
    Pose poseA_, poseB_, poseTmp_;

    size_t systemSlot_ = SIZE_MAX;
    friend class AnimatorSystem;
};

// Ticks every enabled Animator of a world in its Animate hook.
class AnimatorSystem : public System {
public:
    // The world's animator system, created on first use.
    static AnimatorSystem& Of(World& world);
    void Animate(World& world, float dt) override;
    size_t AnimatorCount() const { return animators_.size() - holes_; }

private:
    friend class Animator;
    void Add(Animator* a);
    void Remove(Animator* a);
    std::vector<Animator*> animators_;
    size_t holes_ = 0;
    int depth_ = 0;
};

}  // namespace eng
