/*
 * Plays an AnimatorController's state machine on a game object and writes the blended pose into
 * its bones. AnimatorSystem ticks the registered animators; a tick takes up the last Play or
 * CrossFade request, advances time and sends clip events, looks for a transition, runs the
 * behaviours and writes the pose. The current state sits in cur_, and next_ counts only while a
 * fade runs. Event handlers and behaviours run inside the tick, so a new controller or a rebind
 * asked for there waits until its end. Parameter, behaviour and bone arrays share the indices of
 * the controller's lists.
 */
#include "engine/anim/Animator.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Hash.h"
#include "engine/core/Log.h"

namespace eng {

namespace {
// Critically damped approach (the classic smooth-damp spring).
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float dt) {
    // No time has passed, so both the value and its velocity stay as they are.
    if (dt <= 0) return current;
    // The floor avoids a division by zero; a smooth time of 0 then all but jumps to the target.
    smoothTime = std::max(0.0001f, smoothTime);
    float omega = 2.0f / smoothTime;
    float x = omega * dt;
    float e = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    float change = current - target;
    float temp = (velocity + omega * change) * dt;
    velocity = (velocity - omega * temp) * e;
    float out = target + (change + temp) * e;
    // True when the result has reached or crossed the target from the side it started on: going
    // from 0 to 1, an out of 1.02 is cut to 1. Zeroing the velocity keeps the next call from
    // carrying on past it.
    if ((target - current > 0) == (out > target)) {  // no overshoot
        out = target;
        velocity = 0;
    }
    return out;
}
}  // namespace

// Only stores the controller. Behaviours are created and bones bound in Awake, since binding needs
// the game object.
Animator::Animator(std::shared_ptr<const AnimatorController> controller) : controller_(std::move(controller)) {
    calls_.reserve(16);
}

// The system holds raw pointers, so an animator that is still registered must take itself out. A
// slot of SIZE_MAX means it is not registered.
Animator::~Animator() {
    if (systemSlot_ != SIZE_MAX && gameObject()) {
        if (auto* s = world().GetSystem<AnimatorSystem>()) s->Remove(this);
    }
}

void Animator::Awake() {
    if (controller_) SetController(controller_);
}

void Animator::OnEnable() { AnimatorSystem::Of(world()).Add(this); }
// Only looks the system up, where OnEnable creates it if needed; with no system there is nothing
// to leave.
void Animator::OnDisable() {
    if (auto* s = world().GetSystem<AnimatorSystem>()) s->Remove(this);
}

void Animator::SetController(std::shared_ptr<const AnimatorController> controller) {
    // During a tick the states and behaviours are being walked, so the swap is parked. If several
    // controllers are set in one tick, the last one wins.
    if (ticking_) {
        pendingController_ = std::move(controller);
        controllerPending_ = true;
        return;
    }
    controller_ = std::move(controller);
    CreateBehaviours();
    // Emptying the bone lists makes Bind record the bones' present local transforms as the bind
    // pose. A plain Rebind keeps the recorded one for bones that are still the same.
    bones_.clear();
    bindPos_.clear();
    bindRot_.clear();
    Rebind();
}

// Builds one list per state, empty where a state has no behaviours, so Call_ can index by state. A
// behaviour that cannot be created is logged and left out while the rest of its state's list still
// works.
void Animator::CreateBehaviours() {
    behaviours_.clear();
    if (!controller_) return;
    behaviours_.resize(controller_->states.size());
    auto& reg = BehaviourRegistry::Instance();
    for (size_t i = 0; i < controller_->states.size(); ++i) {
        auto& st = controller_->states[i];
        for (size_t k = 0; k < st.behaviours.size(); ++k) {
            std::string err;
            auto b = reg.Create(st.behaviours[k].type, st.behaviours[k].params, err);
            if (b) behaviours_[i].push_back(std::move(b));
            else
                Log::Error("%s: state \"%s\", behaviour %zu: %s", controller_->file.c_str(), st.name.c_str(), k,
                           err.c_str());
        }
    }
}

// ---- parameters -----------------------------------------------------------------

int Animator::ParamIndex(int32_t hash, AnimatorParameterType type) const {
    // Gives -1 for no controller, an unknown hash or a parameter of another type; setters then do
    // nothing and getters return zero or false. Bool and Trigger are interchangeable because both
    // live in bools_, which is what lets SetTrigger go through SetBool.
    if (!controller_) return -1;
    int i = controller_->FindParameter(hash);
    if (i < 0) return -1;
    auto t = controller_->parameters[i].type;
    bool boolish = type == AnimatorParameterType::Bool || type == AnimatorParameterType::Trigger;
    bool tBoolish = t == AnimatorParameterType::Bool || t == AnimatorParameterType::Trigger;
    if (t != type && !(boolish && tBoolish)) return -1;
    return i;
}

// Sets the value at once and clears its damping velocity, so a later damped call starts from rest.
void Animator::SetFloat(int32_t hash, float v) {
    int i = ParamIndex(hash, AnimatorParameterType::Float);
    if (i >= 0) floats_[i] = v, dampVelocity_[i] = 0;
}
void Animator::SetFloat(std::string_view n, float v) { SetFloat(StringToHash(n), v); }
// Moves only part of the way per call, so it has to be called repeatedly with the elapsed time.
// The velocity is kept per parameter between calls.
void Animator::SetFloat(int32_t hash, float v, float dampTime, float dt) {
    int i = ParamIndex(hash, AnimatorParameterType::Float);
    if (i >= 0) floats_[i] = SmoothDamp(floats_[i], v, dampVelocity_[i], dampTime, dt);
}
void Animator::SetFloat(std::string_view n, float v, float dampTime, float dt) {
    SetFloat(StringToHash(n), v, dampTime, dt);
}
float Animator::GetFloat(int32_t hash) const {
    int i = ParamIndex(hash, AnimatorParameterType::Float);
    return i >= 0 ? floats_[i] : 0.0f;
}
float Animator::GetFloat(std::string_view n) const { return GetFloat(StringToHash(n)); }
void Animator::SetInt(int32_t hash, int v) {
    int i = ParamIndex(hash, AnimatorParameterType::Int);
    if (i >= 0) ints_[i] = v;
}
void Animator::SetInt(std::string_view n, int v) { SetInt(StringToHash(n), v); }
int Animator::GetInt(int32_t hash) const {
    int i = ParamIndex(hash, AnimatorParameterType::Int);
    return i >= 0 ? ints_[i] : 0;
}
int Animator::GetInt(std::string_view n) const { return GetInt(StringToHash(n)); }
void Animator::SetBool(int32_t hash, bool v) {
    int i = ParamIndex(hash, AnimatorParameterType::Bool);
    if (i >= 0) bools_[i] = v;
}
void Animator::SetBool(std::string_view n, bool v) { SetBool(StringToHash(n), v); }
bool Animator::GetBool(int32_t hash) const {
    int i = ParamIndex(hash, AnimatorParameterType::Bool);
    return i >= 0 && bools_[i];
}
bool Animator::GetBool(std::string_view n) const { return GetBool(StringToHash(n)); }
// The trigger stays set until a transition that tests it fires, ResetTrigger is called or a rebind
// restores the defaults.
void Animator::SetTrigger(int32_t hash) { SetBool(hash, true); }
void Animator::SetTrigger(std::string_view n) { SetBool(n, true); }
void Animator::ResetTrigger(int32_t hash) { SetBool(hash, false); }
void Animator::ResetTrigger(std::string_view n) { SetBool(n, false); }
bool Animator::HasParameter(int32_t hash) const { return controller_ && controller_->FindParameter(hash) >= 0; }

// ---- playback requests ------------------------------------------------------------

void Animator::Play(int32_t stateHash, float normalizedTime) {
    // Only records the request; the next tick carries it out, and until then the state info still
    // shows the old state. There is one request slot, so a later Play or CrossFade before that
    // tick replaces this one. An unknown state leaves an earlier request in place.
    int s = controller_ ? controller_->FindState(stateHash) : -1;
    if (s < 0) {
        Log::Warning("Animator on \"%s\": Play of an unknown state (hash %d)", gameObject()->name.c_str(), stateHash);
        return;
    }
    pending_ = Pending::Play;
    pendingState_ = s;
    pendingOffset_ = normalizedTime;
}
void Animator::Play(std::string_view n, float t) { Play(StringToHash(n), t); }

void Animator::CrossFade(int32_t stateHash, float seconds, float offset) {
    int s = controller_ ? controller_->FindState(stateHash) : -1;
    if (s < 0) {
        Log::Warning("Animator on \"%s\": cross-fade to an unknown state (hash %d)", gameObject()->name.c_str(),
                     stateHash);
        return;
    }
    pending_ = Pending::Fade;
    pendingState_ = s;
    // A fade of 0 seconds is allowed: it starts and finishes within the same tick.
    pendingSeconds_ = std::max(0.0f, seconds);
    pendingOffset_ = offset;
}
void Animator::CrossFade(std::string_view n, float seconds, float offset) { CrossFade(StringToHash(n), seconds, offset); }

// ---- state info ---------------------------------------------------------------------

float Animator::StateLength(int state) const {
    // For a blend tree the length is mixed with the same weights as the pose, so both children
    // share one normalized time. Clips of 1.0 s and 0.6 s at u = 0.25 give 0.9 s.
    const auto& st = controller_->states[state];
    if (st.clip) return st.clip->length;
    int a, b;
    float u;
    BlendWeights(st, a, b, u);
    return st.blend[a].clip->length * (1 - u) + st.blend[b].clip->length * u;
}

AnimatorStateInfo Animator::InfoOf(const Slot& s) const {
    AnimatorStateInfo info;
    if (!controller_ || s.state < 0) return info;
    const auto& st = controller_->states[s.state];
    info.fullPathHash = st.fullPathHash;
    info.shortNameHash = st.shortNameHash;
    // Not wrapped: 2.25 in a looping state started at 0 means two full passes and a quarter.
    info.normalizedTime = s.time;
    info.length = StateLength(s.state);
    info.speed = st.speed;
    info.speedMultiplier = st.speedParameter >= 0 ? floats_[st.speedParameter] : 1.0f;
    info.loop = st.loop;
    return info;
}

AnimatorStateInfo Animator::GetCurrentStateInfo() const { return InfoOf(cur_); }
AnimatorStateInfo Animator::GetNextStateInfo() const { return inTransition_ ? InfoOf(next_) : AnimatorStateInfo{}; }
float Animator::TransitionProgress() const {
    if (!inTransition_) return 0;
    // A fade without length counts as complete, which also avoids dividing by zero.
    return fadeSeconds_ > 0 ? std::min(1.0f, fadeElapsed_ / fadeSeconds_) : 1.0f;
}

// ---- the tick -------------------------------------------------------------------------

void Animator::BlendWeights(const AnimatorStateDef& s, int& a, int& b, float& u) const {
    // Finds the two children around the parameter; a gets the weight 1 - u and b gets u. Beyond
    // either end a and b are the same child. The list must not be empty and its thresholds must
    // rise. With thresholds 0, 2 and 6 and a value of 3, a is 1, b is 2 and u is 0.25.
    float v = floats_[s.blendParameter];
    int n = int(s.blend.size());
    if (n == 1 || v <= s.blend.front().threshold) {
        a = b = 0;
        u = 0;
        return;
    }
    if (v >= s.blend.back().threshold) {
        a = b = n - 1;
        u = 0;
        return;
    }
    int i = 0;
    while (i + 1 < n && v > s.blend[i + 1].threshold) ++i;
    a = i;
    b = i + 1;
    // Here the value lies above a's threshold and not above b's, so the divisor is positive.
    u = (v - s.blend[a].threshold) / (s.blend[b].threshold - s.blend[a].threshold);
}

void Animator::FireEvents(const AnimationClip& clip, float from, float to, bool loop, bool inclusive) {
    // Times are normalized and the range excludes from but includes to, so an event on the border
    // of two ticks fires once. The inclusive flag adds the start itself, or an event at time 0
    // would be lost on entry. Time running backwards sends nothing.
    if (clip.events.empty() || to < from) return;
    if (!loop) {
        // Clamping to 1 lets an event at the very end fire as time passes it. On later ticks both
        // ends are 1 and the function returns early.
        from = std::min(from, 1.0f);
        to = std::min(to, 1.0f);
        if (to == from && !inclusive) return;
        for (auto& e : clip.events) {
            float n = e.time / clip.length;
            if ((n > from || (inclusive && n == from)) && n <= to) SendEvent(e);
        }
        return;
    }
    // Each loop the clip passes through counts: the event fires once per pass.
    int k0 = int(std::floor(from)), k1 = int(std::floor(to));
    // Shifts each event by the number of the pass. From 0.9 to 1.2 with an event at a tenth of the
    // clip, k takes 0 and 1: 0.1 is outside the range and 1.1 fires.
    for (int k = k0; k <= k1; ++k)
        for (auto& e : clip.events) {
            float n = k + e.time / clip.length;
            if ((n > from || (inclusive && n == from)) && n <= to) SendEvent(e);
        }
}

void Animator::SendEvent(const ClipEvent& e) {
    GameObject* go = gameObject();
    const auto& comps = go->components();
    // Each component of the object hears the event. The loop indexes and rereads the size at each
    // step, so it holds no iterator while handlers run.
    for (size_t i = 0; i < comps.size(); ++i) comps[i]->OnAnimationEvent(e.name, e.floatArg, e.intArg, e.stringArg);
}

// Turns seconds into normalized time: 0.1 s at speed 2 in a state of 0.5 s adds 0.4. The previous
// time is kept for the event range and for exit times in CheckTransitions.
void Animator::Advance(Slot& s, float dt) {
    const auto& st = controller_->states[s.state];
    float len = StateLength(s.state);
    float spd = st.speed * (st.speedParameter >= 0 ? floats_[st.speedParameter] : 1.0f);
    s.prevTime = s.time;
    s.time += len > 0 ? dt * spd / len : 0;
    // Good for one advance only; left set, an event on a tick border would fire twice.
    bool inclusive = s.inclusiveStart;
    s.inclusiveStart = false;
    // Events come from the clip, or from the heaviest child of a blend tree.
    const AnimationClip* clip = st.clip;
    if (!clip) {
        int a, b;
        float u;
        BlendWeights(st, a, b, u);
        clip = st.blend[u < 0.5f ? a : b].clip;
    }
    FireEvents(*clip, s.prevTime, s.time, st.loop, inclusive);
}

// All conditions must hold. An empty list holds too, so a transition with just an exit time fires
// once that is reached.
bool Animator::ConditionsHold(const AnimatorTransition& t) const {
    for (auto& c : t.conditions) {
        const auto& p = controller_->parameters[c.parameter];
        bool ok = false;
        switch (p.type) {
            case AnimatorParameterType::Bool:
            case AnimatorParameterType::Trigger:
                ok = (c.mode == ConditionMode::If) == bool(bools_[c.parameter]);
                break;
            case AnimatorParameterType::Int: {
                // Thresholds are stored as floats, so they are rounded to the nearest integer
                // before an Int parameter is compared.
                int v = ints_[c.parameter], th = int(std::lround(c.threshold));
                ok = c.mode == ConditionMode::Equals     ? v == th
                     : c.mode == ConditionMode::NotEqual ? v != th
                     : c.mode == ConditionMode::Greater  ? v > th
                                                          : v < th;
                break;
            }
            case AnimatorParameterType::Float:
                ok = c.mode == ConditionMode::Greater ? floats_[c.parameter] > c.threshold
                                                      : floats_[c.parameter] < c.threshold;
                break;
        }
        if (!ok) return false;
    }
    return true;
}

// Clears just the triggers tested by the transition that fires; those seen by transitions that did
// not fire stay set.
void Animator::ConsumeTriggers(const AnimatorTransition& t) {
    for (auto& c : t.conditions)
        if (controller_->parameters[c.parameter].type == AnimatorParameterType::Trigger) bools_[c.parameter] = 0;
}

// Any-state transitions go first, then the state's own, each in list order. The first that
// qualifies starts its fade and ends the search, so at most one fires per tick.
bool Animator::CheckTransitions() {
    const auto& st = controller_->states[cur_.state];
    auto fire = [&](const AnimatorTransition& t) {
        ConsumeTriggers(t);
        // A duration that is not fixed is a fraction of the state being left: 0.25 of a 0.8 s
        // state is 0.2 s.
        float seconds = t.fixedDuration ? t.duration : t.duration * StateLength(cur_.state);
        StartFade(t.destination, seconds, t.offset);
        return true;
    };
    for (auto& t : controller_->anyStateTransitions) {
        // Without this test a condition that stays true would keep restarting the state it leads
        // to.
        if (t.destination == cur_.state && !t.canTransitionToSelf) continue;
        if (t.hasExitTime && cur_.time < t.exitTime) continue;
        if (ConditionsHold(t)) return fire(t);
    }
    for (auto& t : st.transitions) {
        if (t.hasExitTime) {
            bool reached;
            // An exit time of 1 or more is a plain "at least this long" test and stays reached.
            // Below 1, a looping state passes only in the tick that crosses it: for 0.75, going
            // from 1.7 to 1.8 gives floor(1.05) = 1 against floor(0.95) = 0.
            if (!st.loop || t.exitTime >= 1) {
                reached = cur_.time >= t.exitTime;
            } else {
                // A looping state offers its exit time once per loop.
                reached = std::floor(cur_.time - t.exitTime) > std::floor(cur_.prevTime - t.exitTime);
            }
            if (!reached) continue;
        }
        if (ConditionsHold(t)) return fire(t);
    }
    return false;
}

void Animator::Call_(CallKind k, const Slot& s) {
    if (behaviours_[s.state].empty()) return;
    // The info is copied at this moment, so an Exit still reports the time at which the state was
    // left, even after cur_ has been overwritten.
    calls_.push_back({k, s.state, InfoOf(s)});
}

void Animator::StartFade(int state, float seconds, float offset) {
    if (inTransition_) {
        // A new fade cuts the running one short: the state being left is done.
        Call_(CallKind::Exit, cur_);
        // The target of the interrupted fade becomes the source of the new one at full weight; the
        // mix reached so far is not kept.
        cur_ = next_;
    }
    // Time and previous time both start at the offset. A fresh slot is neither advanced nor
    // updated in the tick that creates it, so its first pose is exactly at the offset.
    next_ = Slot{state, offset, offset, true, true};
    Call_(CallKind::Enter, next_);
    inTransition_ = true;
    fadeSeconds_ = seconds;
    fadeElapsed_ = 0;
    fadeFresh_ = true;
}

void Animator::Tick(float dt) {
    if (!controller_ || !enabled() || cur_.state < 0) return;
    ticking_ = true;
    calls_.clear();
    // The speed scales fades as well as clip time.
    dt *= speed;
    if (cur_.fresh) Call_(CallKind::Enter, cur_);  // the default state after a rebind

    // 1. Requests made since the last tick.
    if (pending_ == Pending::Play) {
        // A state that is fading in has already had its Enter, so it gets an Exit too.
        Call_(CallKind::Exit, cur_);
        if (inTransition_) Call_(CallKind::Exit, next_);
        inTransition_ = false;
        cur_ = Slot{pendingState_, pendingOffset_, pendingOffset_, true, true};
        Call_(CallKind::Enter, cur_);
    } else if (pending_ == Pending::Fade) {
        StartFade(pendingState_, pendingSeconds_, pendingOffset_);
    }
    // Cleared before any event handler or behaviour runs, so a Play or CrossFade they ask for
    // survives until the next tick.
    pending_ = Pending::None;

    // 2. Time runs on for every state that was already playing.
    if (!cur_.fresh) Advance(cur_, dt);
    // Both sides of a fade keep moving, and both send their events.
    if (inTransition_ && !next_.fresh) Advance(next_, dt);
    // 3. The fade.
    if (inTransition_ && !fadeFresh_) fadeElapsed_ += dt;
    // 4. Transitions, only while no fade runs.
    if (!inTransition_ && !cur_.fresh) CheckTransitions();

    // 5. Behaviours.
    // (a hair of slack so that n frames of dt end a fade of n * dt)
    bool finishing = inTransition_ && fadeElapsed_ >= fadeSeconds_ - 1e-5f;
    // In the last tick of a fade the state being left gets its Exit in place of an Update, while
    // the arriving state is still updated as next_.
    if (!cur_.fresh && !finishing) Call_(CallKind::Update, cur_);
    if (inTransition_ && !next_.fresh) Call_(CallKind::Update, next_);
    if (finishing) {
        Call_(CallKind::Exit, cur_);
        cur_ = next_;
        inTransition_ = false;
    }
    cur_.fresh = false;
    next_.fresh = false;
    fadeFresh_ = false;
    // Runs after the slots have settled, so behaviours that query the animator see the new state.
    // It comes before the pose, so float parameters they set already count in this tick's blend
    // trees.
    RunCalls();

    // 6. Pose.
    WritePose();
    // Must be cleared first, or SetController and Rebind below would only defer themselves again.
    ticking_ = false;
    if (controllerPending_) {
        controllerPending_ = false;
        // SetController rebinds by itself, so a rebind waiting alongside it is dropped.
        rebindPending_ = false;
        SetController(std::move(pendingController_));
    }
    if (rebindPending_) {
        rebindPending_ = false;
        Rebind();
    }
}

void Animator::RunCalls() {
    for (size_t i = 0; i < calls_.size(); ++i) {
        // Calls run in the order they were queued, so the Exit of a state that was cut short comes
        // before the Enter of its successor.
        const Call c = calls_[i];
        for (auto& b : behaviours_[c.state]) {
            switch (c.kind) {
                case CallKind::Enter: b->OnStateEnter(*this, c.info); break;
                case CallKind::Update: b->OnStateUpdate(*this, c.info); break;
                case CallKind::Exit: b->OnStateExit(*this, c.info); break;
            }
        }
    }
    calls_.clear();
}

// ---- pose ------------------------------------------------------------------------------

void Animator::SampleClip(const AnimationClip& clip, float seconds, Pose& out) const {
    // Maps each track to its index in the controller's bone list; at() throws for a clip the
    // controller has not mapped. Only bones with keys are written, so the caller must fill the
    // pose with defaults first.
    const auto& map = controller_->boneOfTrack.at(&clip);
    for (size_t k = 0; k < clip.tracks.size(); ++k) {
        const auto& t = clip.tracks[k];
        int b = map[k];
        if (!t.rotations.empty()) out.rot[b] = AnimationClip::SampleRotation(t, seconds);
        if (!t.positions.empty()) out.pos[b] = AnimationClip::SamplePosition(t, seconds);
    }
}

void Animator::SampleState(const Slot& s, Pose& out) {
    const auto& st = controller_->states[s.state];
    size_t n = controller_->bones.size();
    // Bones without keys stay at their bind rotation with no offset, since positions are offsets
    // from the bind position.
    for (size_t i = 0; i < n; ++i) {
        out.rot[i] = bindRot_[i];
        out.pos[i] = Vec3(0);
    }
    auto clipSeconds = [&](const AnimationClip& c) {
        // Looping time is wrapped, 2.25 to 0.25, and floor keeps negative times in range as well:
        // -0.25 becomes 0.75. Otherwise the time is clamped, so a finished clip holds its last
        // pose.
        float t = st.loop ? s.time - std::floor(s.time) : std::clamp(s.time, 0.0f, 1.0f);
        return t * c.length;
    };
    if (st.clip) {
        SampleClip(*st.clip, clipSeconds(*st.clip), out);
        return;
    }
    int a, b;
    float u;
    BlendWeights(st, a, b, u);
    SampleClip(*st.blend[a].clip, clipSeconds(*st.blend[a].clip), out);
    if (a == b || u <= 0) return;
    // The second child needs a buffer of its own, because out is already poseA_ or poseB_. It gets
    // the same defaults, so a bone that only one child moves blends with its bind pose.
    for (size_t i = 0; i < n; ++i) {
        poseTmp_.rot[i] = bindRot_[i];
        poseTmp_.pos[i] = Vec3(0);
    }
    SampleClip(*st.blend[b].clip, clipSeconds(*st.blend[b].clip), poseTmp_);
    for (size_t i = 0; i < n; ++i) {
        out.rot[i] = math::Nlerp(out.rot[i], poseTmp_.rot[i], u);
        out.pos[i] = glm::mix(out.pos[i], poseTmp_.pos[i], u);
    }
}

void Animator::WritePose() {
    size_t n = controller_->bones.size();
    if (n == 0) return;
    SampleState(cur_, poseA_);
    if (inTransition_) {
        SampleState(next_, poseB_);
        float w = TransitionProgress();
        for (size_t i = 0; i < n; ++i) {
            poseA_.rot[i] = math::Nlerp(poseA_.rot[i], poseB_.rot[i], w);
            poseA_.pos[i] = glm::mix(poseA_.pos[i], poseB_.pos[i], w);
        }
    }
    for (size_t i = 0; i < n; ++i) {
        GameObject* g = bones_[i].get();
        // A bone Bind did not find has an empty reference; the others are still posed.
        if (!g) continue;
        // The sampled offset is scaled to the rig's size and added to the bind position, while the
        // rotation replaces the local one.
        g->transform().SetLocalPositionAndRotation(bindPos_[i] + poseA_.pos[i] * positionScale, poseA_.rot[i]);
    }
}

// ---- binding ---------------------------------------------------------------------------

void Animator::Bind() {
    size_t n = controller_ ? controller_->bones.size() : 0;
    // The old lists are kept aside so that bones bound before can be recognised by index and
    // object.
    std::vector<Ref<GameObject>> old = std::move(bones_);
    std::vector<Vec3> oldPos = std::move(bindPos_);
    std::vector<Quat> oldRot = std::move(bindRot_);
    bones_.assign(n, Ref<GameObject>());
    bindPos_.assign(n, Vec3(0));
    bindRot_.assign(n, Quat(1, 0, 0, 0));
    Transform& self = gameObject()->transform();
    for (size_t i = 0; i < n; ++i) {
        Transform* t = self.FindDeep(controller_->bones[i]);
        if (!t) continue;
        bones_[i] = t->gameObject();
        // Otherwise a rebind in the middle of a clip would take the animated pose for the bind
        // pose, and offsets would pile up on it.
        if (i < old.size() && old[i] == t->gameObject()) {
            // The same bone as before: keep its bind pose and go back to it.
            bindPos_[i] = oldPos[i];
            bindRot_[i] = oldRot[i];
            t->SetLocalPositionAndRotation(bindPos_[i], bindRot_[i]);
        } else {
            bindPos_[i] = t->localPosition();
            bindRot_[i] = t->localRotation();
        }
    }
    // Looked up by their own names, apart from the controller's bones, so GetBoneTransform also
    // finds bones that no clip moves.
    for (int b = 0; b < kHumanBoneCount; ++b) {
        Transform* t = self.FindDeep(HumanBoneName(HumanBone(b)));
        humanBones_[b] = t ? t->gameObject() : nullptr;
    }
    for (Pose* p : {&poseA_, &poseB_, &poseTmp_}) {
        p->rot.assign(n, Quat(1, 0, 0, 0));
        p->pos.assign(n, Vec3(0));
    }
    // Without a RigInfo the scale keeps its present value.
    if (auto* info = gameObject()->GetComponent<RigInfo>()) positionScale = info->scale;
}

void Animator::Rebind() {
    if (!gameObject()) return;
    // A rebind during the tick would reset the slots and parameters it is working with, so it is
    // carried out at the end.
    if (ticking_) {
        rebindPending_ = true;
        return;
    }
    if (!controller_) return;
    size_t np = controller_->parameters.size();
    floats_.assign(np, 0);
    ints_.assign(np, 0);
    bools_.assign(np, 0);
    dampVelocity_.assign(np, 0);
    for (size_t i = 0; i < np; ++i) {
        const auto& p = controller_->parameters[i];
        floats_[i] = p.defaultFloat;
        ints_[i] = p.defaultInt;
        bools_[i] = p.defaultBool;
    }
    // The slot is fresh, so the next tick queues its Enter and poses it at time 0; time starts to
    // run in the tick after.
    cur_ = Slot{controller_->defaultState, 0, 0, true, true};
    next_ = Slot{};
    inTransition_ = false;
    fadeElapsed_ = fadeSeconds_ = 0;
    pending_ = Pending::None;
    Bind();
}

Transform* Animator::GetBoneTransform(HumanBone bone) const {
    if (bone >= HumanBone::Count) return nullptr;
    GameObject* g = humanBones_[int(bone)].get();
    return g ? &g->transform() : nullptr;
}
Transform* Animator::GetBoneTransform(std::string_view name) const {
    // Known human bone names use the references cached by Bind; any other name costs a search
    // through the hierarchy on each call.
    HumanBone b = HumanBoneFromName(name);
    if (b != HumanBone::Count) return GetBoneTransform(b);
    return gameObject()->transform().FindDeep(name);
}
Vec3 Animator::GetLeftFootPosition() const {
    Transform* t = GetBoneTransform(HumanBone::LeftFoot);
    // Falls back to the object's own position when the rig has no such bone.
    return t ? t->position() : gameObject()->transform().position();
}
Vec3 Animator::GetRightFootPosition() const {
    Transform* t = GetBoneTransform(HumanBone::RightFoot);
    return t ? t->position() : gameObject()->transform().position();
}

// ---- system -----------------------------------------------------------------------------

AnimatorSystem& AnimatorSystem::Of(World& world) {
    if (auto* s = world.GetSystem<AnimatorSystem>()) return *s;
    return *world.AddSystem(std::make_unique<AnimatorSystem>());
}

void AnimatorSystem::Add(Animator* a) {
    // Registering twice has no effect. The slot stored in the animator lets Remove find it without
    // a search. One added while Animate runs is still ticked in that pass, since the loop rereads
    // the size.
    if (a->systemSlot_ != SIZE_MAX) return;
    a->systemSlot_ = animators_.size();
    animators_.push_back(a);
}

void AnimatorSystem::Remove(Animator* a) {
    size_t i = a->systemSlot_;
    // Also covers an animator that was never added or has already been removed.
    if (i == SIZE_MAX || i >= animators_.size() || animators_[i] != a) return;
    a->systemSlot_ = SIZE_MAX;
    if (depth_ > 0) {  // inside Animate: leave a hole, compact afterwards
        animators_[i] = nullptr;
        ++holes_;
        return;
    }
    // Moves the last entry into the gap, so removal takes constant time but does not keep the
    // order. If the animator was itself the last, nothing is left to move.
    Animator* last = animators_.back();
    animators_.pop_back();
    if (i < animators_.size()) {
        animators_[i] = last;
        if (last) last->systemSlot_ = i;
    }
}

void AnimatorSystem::Animate(World&, float dt) {
    // Counts nested calls, so that only the outermost one compacts and no running loop has its
    // entries shifted under it.
    ++depth_;
    for (size_t i = 0; i < animators_.size(); ++i)
        if (Animator* a = animators_[i]) a->Tick(dt);
    --depth_;
    if (holes_ && depth_ == 0) {
        // Closes the holes in place, keeping the order, and gives each animator that moves its new
        // slot.
        size_t w = 0;
        for (size_t i = 0; i < animators_.size(); ++i)
            if (animators_[i]) {
                animators_[w] = animators_[i];
                animators_[w]->systemSlot_ = w;
                ++w;
            }
        animators_.resize(w);
        holes_ = 0;
    }
}

}  // namespace eng
