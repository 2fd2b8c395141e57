/*
 * Stores running tweens in reusable slots and advances them once per Update. A Tween is only an
 * index plus a generation number, so a handle whose tween has ended finds no record and its calls
 * do nothing. Update turns elapsed time into eased progress and Apply hands the value to the
 * setter; Finish ends a tween, whether it ran out or was killed. Callbacks may add tweens and so
 * move recs_, which is why Finish works from moved-out copies and looks the slot up again.
 */
#include "engine/core/Tween.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"

namespace eng {

float Evaluate(Ease ease, float t) {
    // The ends are returned exactly, so no curve leaves a rounding error at its final value.
    if (t <= 0) return 0;
    if (t >= 1) return 1;
    switch (ease) {
        case Ease::Linear: return t;
        case Ease::InQuad: return t * t;
        case Ease::OutQuart: {
            float u = t - 1;
            return 1 - u * u * u * u;
        }
        case Ease::OutBounce: {
            // Four parabolas that meet at 1, with dips to 0.75, 0.9375 and 0.984375 between the
            // contacts.
            const float n = 7.5625f, d = 2.75f;
            if (t < 1 / d) return n * t * t;
            if (t < 2 / d) { t -= 1.5f / d; return n * t * t + 0.75f; }
            if (t < 2.5f / d) { t -= 2.25f / d; return n * t * t + 0.9375f; }
            t -= 2.625f / d;
            return n * t * t + 0.984375f;
        }
        case Ease::OutBack: {
            const float s = 1.70158f;
            float u = t - 1;
            // Goes past the end and comes back: t = 0.5 gives about 1.088. Setters must therefore
            // expect values outside from..to.
            return u * u * ((s + 1) * u + s) + 1;
        }
        case Ease::Default:
        case Ease::OutQuad:
        // Ease-out-quad: t = 0.5 gives 0.75.
        default: return -t * (t - 2);
    }
}

// The pointer is good only until recs_ grows, so look it up for each use instead of keeping it.
TweenRec* Tween::rec() const {
    if (!sys_ || index_ >= sys_->recs_.size()) return nullptr;
    TweenRec& r = sys_->recs_[index_];
    return (r.active && r.gen == gen_) ? &r : nullptr;
}
Tween& Tween::SetEase(Ease e) { if (auto* r = rec()) r->ease = e; return *this; }
Tween& Tween::SetLoops(int loops, LoopType type) {
    if (auto* r = rec()) { r->loops = loops == 0 ? 1 : loops; r->loopType = type; }
    return *this;
}
Tween& Tween::OnComplete(std::function<void()> fn) { if (auto* r = rec()) r->onComplete = std::move(fn); return *this; }
Tween& Tween::SetUpdate(bool unscaled) { if (auto* r = rec()) r->unscaled = unscaled; return *this; }
Tween& Tween::SetTarget(const void* t) { if (auto* r = rec()) r->target = t; return *this; }
Tween& Tween::SetLink(Object* o) {
    // linked is kept beside the handle so that Update can tell "never linked" from "linked, and
    // the object is gone".
    if (auto* r = rec()) { r->link = Ref<Object>(o); r->linked = o != nullptr; }
    return *this;
}
Tween& Tween::SetDelay(float s) { if (auto* r = rec()) r->delay = s; return *this; }
void Tween::Kill(bool complete) { if (rec()) sys_->Finish(index_, complete); }
bool Tween::IsActive() const { return rec() != nullptr; }

Tween TweenSystem::Add(TweenRec&& r) {
    uint32_t index;
    if (!free_.empty()) {
        index = free_.back();
        free_.pop_back();
        // Carries the slot's generation over; the fresh record's 1 could make old handles valid
        // again. A slot whose tween has ended twice is at 3.
        r.gen = recs_[index].gen;
        recs_[index] = std::move(r);
    } else {
        index = uint32_t(recs_.size());
        recs_.push_back(std::move(r));
    }
    recs_[index].active = true;
    return Tween(this, index, recs_[index].gen);
}

Tween TweenSystem::Float(float from, float to, float d, std::function<void(float)> set) {
    TweenRec r;
    r.kind = TweenRec::Kind::Float;
    r.from.x = from; r.to.x = to; r.duration = d; r.setF = std::move(set);
    return Add(std::move(r));
}
Tween TweenSystem::Int(int from, int to, float d, std::function<void(int)> set) {
    TweenRec r;
    r.kind = TweenRec::Kind::Int;
    r.fromI = from; r.toI = to; r.duration = d; r.setI = std::move(set);
    return Add(std::move(r));
}
Tween TweenSystem::Vector2(const Vec2& from, const Vec2& to, float d, std::function<void(const Vec2&)> set) {
    TweenRec r;
    r.kind = TweenRec::Kind::Vec2;
    r.from = Vec4(from, 0, 0); r.to = Vec4(to, 0, 0); r.duration = d;
    r.setV = [s = std::move(set)](const Vec4& v) { s(Vec2(v)); };
    return Add(std::move(r));
}
Tween TweenSystem::Vector3(const Vec3& from, const Vec3& to, float d, std::function<void(const Vec3&)> set) {
    TweenRec r;
    r.kind = TweenRec::Kind::Vec3;
    r.from = Vec4(from, 0); r.to = Vec4(to, 0); r.duration = d;
    r.setV = [s = std::move(set)](const Vec4& v) { s(Vec3(v)); };
    return Add(std::move(r));
}
Tween TweenSystem::Vector4(const Vec4& from, const Vec4& to, float d, std::function<void(const Vec4&)> set) {
    TweenRec r;
    r.kind = TweenRec::Kind::Vec4;
    r.from = from; r.to = to; r.duration = d; r.setV = std::move(set);
    return Add(std::move(r));
}
Tween TweenSystem::Scale(Transform& t, const Vec3& to, float d) {
    // The setter captures only a handle, so it fits std::function's inline
    // buffer: a scale tween (warning discs, pop-ins) allocates nothing.
    TweenRec r;
    r.kind = TweenRec::Kind::Vec3;
    // The start value is read now, not when a later SetDelay runs out.
    r.from = Vec4(t.localScale(), 0);
    r.to = Vec4(to, 0);
    r.duration = d;
    r.setV = [owner = Ref<GameObject>(t.gameObject())](const Vec4& v) {
        if (GameObject* g = owner.get()) g->transform().SetLocalScale(Vec3(v));
    };
    // The key for Kill is the address of the transform; the link is its object.
    return Add(std::move(r)).SetTarget(&t).SetLink(t.gameObject());
}
Tween TweenSystem::Alpha(Color* c, float to, float d) {
    return Float(c->a, to, d, [c](float a) { c->a = a; }).SetTarget(c);
}

void TweenSystem::Apply(TweenRec& r, float p) {
    Vec4 v = r.from + (r.to - r.from) * p;
    switch (r.kind) {
        case TweenRec::Kind::Float: if (r.setF) r.setF(v.x); break;
        case TweenRec::Kind::Int:
            if (r.setI) {
                // In double, which holds every int; an easing that overshoots
                // stays inside int (a purse at its cap counts up to the cap).
                const double at = double(r.fromI) + (double(r.toI) - double(r.fromI)) * double(p);
                // Clamped before the cast, since converting a double outside int's range is
                // undefined. From 500 to 600, p = 0.75 gives 575.
                r.setI(int(std::clamp(std::nearbyint(at), double(INT_MIN), double(INT_MAX))));
            }
            break;
        default: if (r.setV) r.setV(v); break;
    }
}

void TweenSystem::Finish(uint32_t index, bool complete) {
    TweenRec& r = recs_[index];
    if (!r.active) return;
    // Marked ended before a callback runs, so a callback that kills this same tween changes
    // nothing.
    r.active = false;
    // Makes existing handles stale. On wrap-around 0 is skipped, as it is the value a default
    // Tween holds.
    if (++r.gen == 0) r.gen = 1;
    // Keep the callbacks alive while they run: they may start new tweens,
    // which can reallocate recs_.
    auto onComplete = std::move(r.onComplete);
    if (complete) {
        // An even number of yoyo cycles ends where it began: with 2 loops the last value set is
        // the start, with 3 the end.
        bool yoyoBack = r.loopType == LoopType::Yoyo && r.loops > 0 && r.loops % 2 == 0;
        TweenRec copy = std::move(r);
        Apply(copy, yoyoBack ? 0.0f : 1.0f);
        recs_[index].setF = nullptr;
        recs_[index].setI = nullptr;
        recs_[index].setV = nullptr;
        // Freed only after the setter has run, so a tween started there cannot land in this slot;
        // one started by onComplete can.
        free_.push_back(index);
        if (onComplete) onComplete();
        return;
    }
    r.setF = nullptr;
    r.setI = nullptr;
    r.setV = nullptr;
    free_.push_back(index);
}

// The size is read again each round, so a tween of the same target that a completion callback
// appends is killed too. A null target matches the tweens that were given none.
int TweenSystem::Kill(const void* target, bool complete) {
    int n = 0;
    for (uint32_t i = 0; i < recs_.size(); ++i) {
        if (recs_[i].active && recs_[i].target == target) {
            Finish(i, complete);
            ++n;
        }
    }
    return n;
}

// Sets no end values and runs no completion callbacks.
void TweenSystem::KillAll() {
    for (uint32_t i = 0; i < recs_.size(); ++i)
        if (recs_[i].active) Finish(i, false);
}

size_t TweenSystem::ActiveCount() const {
    size_t n = 0;
    for (auto& r : recs_) n += r.active;
    return n;
}

void TweenSystem::Update(float scaledDt, float unscaledDt) {
    // Tweens appended during the walk wait for the next Update; one that takes a free slot further
    // on is still advanced in this one.
    const uint32_t count = uint32_t(recs_.size());
    for (uint32_t i = 0; i < count; ++i) {
        if (!recs_[i].active) continue;
        {
            TweenRec& r = recs_[i];
            if (r.linked && !r.link) {  // its owner is gone
                Finish(i, false);
                continue;
            }
            float dt = r.unscaled ? unscaledDt : scaledDt;
            if (r.delay > 0) {
                r.delay -= dt;
                if (r.delay > 0) continue;
                // Time beyond the delay counts towards the tween: 0.01 s of delay left and a 0.016
                // s step give 0.006 s of progress.
                dt = -r.delay;
                r.delay = 0;
            }
            r.elapsed += dt;
            float dur = r.duration > 0 ? r.duration : 0;
            // A zero duration ends here on its first step. Negative loop counts never do.
            if (r.loops > 0 && r.elapsed >= dur * float(r.loops)) {
                // done: the end value of the last cycle, then the callback
            } else {
                float cycle = dur > 0 ? std::floor(r.elapsed / dur) : 0;
                // With a duration of 0.5, 0.7 s elapsed is cycle 1 at 0.4; a yoyo plays it
                // backwards, so 0.6 is eased.
                float local = dur > 0 ? (r.elapsed - cycle * dur) / dur : 1;
                bool backwards = r.loopType == LoopType::Yoyo && (int64_t(cycle) % 2 == 1);
                float p = Evaluate(r.ease, backwards ? 1 - local : local);
                Apply(r, p);
                continue;
            }
        }
        Finish(i, true);
    }
}

}  // namespace eng
