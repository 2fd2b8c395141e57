#pragma once
// Tweens: animate a value over a duration with an easing curve.
//     world.tweens().Int(500, 600, 0.25f, [&](int v) { shown = v; })
//         .OnComplete([&] { ... });
// A tween may be tied to a target (any pointer used as a key, for Kill) and
// linked to an Object, which kills it when the object is destroyed.
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/core/MathUtil.h"
#include "engine/core/Object.h"

namespace eng {

class Transform;
class TweenSystem;

enum class Ease { Default, OutQuad, InQuad, OutQuart, OutBounce, OutBack, Linear };
enum class LoopType { Restart, Yoyo };

// Eased progress for t in [0, 1]. Default is ease-out-quad.
float Evaluate(Ease ease, float t);

struct TweenRec {
    enum class Kind { Float, Int, Vec2, Vec3, Vec4 };
    uint32_t gen = 1;
    bool active = false;
    Kind kind = Kind::Float;
    Vec4 from{0}, to{0};
    int fromI = 0, toI = 0;  // an Int tween's ends, exact (a float holds ints only to 2^24)
    float duration = 0, elapsed = 0, delay = 0;
    Ease ease = Ease::Default;
    int loops = 1;
    LoopType loopType = LoopType::Restart;
    bool unscaled = false;
    bool linked = false;
    const void* target = nullptr;
    Ref<Object> link;
    std::function<void(float)> setF;
    std::function<void(int)> setI;
    std::function<void(const Vec4&)> setV;
    std::function<void()> onComplete;
};

class Tween {
public:
    Tween() = default;
    Tween& SetEase(Ease e);
    // loops < 0 loops forever.
    Tween& SetLoops(int loops, LoopType type = LoopType::Restart);
    Tween& OnComplete(std::function<void()> fn);
    // true: runs on unscaled time, so it plays while the time scale is 0.
    Tween& SetUpdate(bool unscaledTime);
    Tween& SetTarget(const void* target);
    Tween& SetLink(Object* owner);
    Tween& SetDelay(float seconds);
    void Kill(bool complete = false);
    bool IsActive() const;

private:
    Tween(TweenSystem* s, uint32_t index, uint32_t gen) : sys_(s), index_(index), gen_(gen) {}
    TweenRec* rec() const;
    TweenSystem* sys_ = nullptr;
    uint32_t index_ = 0, gen_ = 0;
    friend class TweenSystem;
};

class TweenSystem {
public:
    TweenSystem() = default;
    TweenSystem(const TweenSystem&) = delete;
    TweenSystem& operator=(const TweenSystem&) = delete;

    Tween Float(float from, float to, float duration, std::function<void(float)> set);
    Tween Int(int from, int to, float duration, std::function<void(int)> set);
    Tween Vector2(const Vec2& from, const Vec2& to, float duration, std::function<void(const Vec2&)> set);
    Tween Vector3(const Vec3& from, const Vec3& to, float duration, std::function<void(const Vec3&)> set);
    Tween Vector4(const Vec4& from, const Vec4& to, float duration, std::function<void(const Vec4&)> set);
    // The transform's local scale to `to`; target and link are the transform's object.
    Tween Scale(Transform& t, const Vec3& to, float duration);
    // A colour's alpha (the colour must outlive the tween: link it to its owner).
    Tween Alpha(Color* colour, float to, float duration);

    // Kills every tween of `target`. With complete, each jumps to its end
    // value and its completion callback runs. Returns how many were killed.
    int Kill(const void* target, bool complete = false);
    void KillAll();
    size_t ActiveCount() const;
    // Advances every tween; called by the world after LateUpdate.
    void Update(float scaledDt, float unscaledDt);

private:
    Tween Add(TweenRec&& r);
    void Finish(uint32_t index, bool complete);
    void Apply(TweenRec& r, float progress);
    std::vector<TweenRec> recs_;
    std::vector<uint32_t> free_;
    friend class Tween;
};

}  // namespace eng
