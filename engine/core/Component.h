#pragma once
// Component: behaviour attached to a GameObject. The world calls the
// lifecycle hooks in this order: Awake (once, when the object is first active),
// OnEnable, Start (once, before the first update), FixedUpdate / Update /
// LateUpdate while active and enabled, OnDisable, OnDestroy.
#include <cstdint>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/Routine.h"

namespace eng {

class GameObject;
class Transform;
class World;
class Collider;
struct ControllerHit;

class Component : public Object {
public:
    ~Component() override;

    GameObject* gameObject() const { return owner_; }
    Transform& transform() const;
    World& world() const;

    bool enabled() const { return enabled_; }
    void SetEnabled(bool e);
    bool isActiveAndEnabled() const;

    template <class T>
    T* GetComponent() const;
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    T* GetComponentInParent() const;

    // Routines: C++20 coroutines owned by this component. The body runs at
    // once up to its first co_await; it stops when the object is deactivated
    // or destroyed.
    RoutineId StartRoutine(Routine r);
    void StopRoutine(RoutineId id);
    void StopAllRoutines();

    // Lower numbers update first; the world orders components by this, then by
    // creation.
    virtual int ExecutionOrder() const { return 0; }

    // Lifecycle hooks. The three per-frame ones note, when reached here,
    // that the component does not have them, and the world stops calling
    // them (most components have one or none): an override must not call
    // these base versions.
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void FixedUpdate() { missingHooks_ |= kNoFixedUpdate; }
    virtual void Update() { missingHooks_ |= kNoUpdate; }
    virtual void LateUpdate() { missingHooks_ |= kNoLateUpdate; }
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnTriggerEnter(Collider* other) {}
    virtual void OnTriggerExit(Collider* other) {}
    virtual void OnControllerColliderHit(const ControllerHit& hit) {}
    virtual void OnApplicationPause(bool paused) {}
    // Clip events arrive here by name; return true when handled.
    virtual bool OnAnimationEvent(std::string_view name, float floatArg, int intArg, std::string_view stringArg) {
        return false;
    }

protected:
    Component() = default;

private:
    static constexpr uint8_t kNoFixedUpdate = 1, kNoUpdate = 2, kNoLateUpdate = 4;
    uint8_t missingHooks_ = 0;  // per-frame hooks found to be the empty base ones
    GameObject* owner_ = nullptr;
    uint64_t order_ = 0;  // creation sequence, for stable update order
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool enableCalled_ = false;
    bool destroyPending_ = false;
    bool inStartQueue_ = false;
    bool destroyed_ = false;
    size_t slot_ = 0;  // index in the world's list of every component
    // Index in each of the world's per-frame passes (FixedUpdate, Update,
    // LateUpdate) while it is in them: started, enabled, active, the hook
    // not found empty.
    static constexpr uint32_t kNotInPass = 0xffffffffu;
    uint32_t passSlot_[3] = {kNotInPass, kNotInPass, kNotInPass};
    friend class GameObject;
    friend class World;
};

}  // namespace eng
