#pragma once
// World: owns every GameObject and runs the frame.
//
// Frame order (Step):
//   1. systems' BeginFrame (input, UI pointer events)
//   2. fixed steps at 50 Hz of scaled time: FixedUpdate, then systems'
//      FixedStep (physics step, trigger callbacks)
//   3. Update
//   4. routines
//   5. systems' Animate (animators: state behaviours, clip events)
//   6. LateUpdate
//   7. tweens
//   8. destroy queue, then a pending scene load
//   9. systems' Render, skipped in a frame that loaded a scene: the new scene
//      is first drawn once its objects have started and run a frame
#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Routine.h"
#include "engine/core/Time.h"
#include "engine/core/Tween.h"

namespace eng {

class World;

// An engine service that takes part in the frame (physics, animation, audio,
// rendering, input). Each hook is optional.
class System {
public:
    virtual ~System() = default;
    virtual void BeginFrame(World&) {}
    virtual void FixedStep(World&, float dt) {}
    virtual void Animate(World&, float dt) {}
    virtual void EndFrame(World&) {}
    virtual void Render(World&) {}
    // Called once per scene load, after the old objects are gone.
    virtual void OnSceneUnloaded(World&) {}
    // The application lost or regained the foreground (World::SetApplicationPaused).
    virtual void OnApplicationPause(World&, bool paused) {}
};

// A template: a named recipe that builds an object tree under a root.
struct Template {
    std::string name;
    std::function<void(GameObject& root)> build;
    bool active = true;  // the root's active state after building
};

// Progress of a background scene load.
struct AsyncOperation {
    float progress = 0;
    bool isDone = false;
    // While false the load stops at 0.9 and the new scene is not activated.
    bool allowSceneActivation = true;
    int sceneIndex = -1;
};

class World {
public:
    World();
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // The world of the running game (the most recently created one).
    static World* Main() { return main_; }

    // ---- objects -------------------------------------------------------------
    GameObject* CreateObject(std::string name = "GameObject", Transform* parent = nullptr);
    // Builds a template; the root is named after it. Awake and OnEnable of the
    // whole tree run after it is built, in creation order.
    GameObject* Instantiate(const Template& t, Transform* parent = nullptr);
    GameObject* Instantiate(const Template& t, const Vec3& position, const Quat& rotation,
                            Transform* parent = nullptr);
    // Deferred to the end of the frame.
    void Destroy(GameObject* go);
    void Destroy(Component* c);
    // Keeps the object's root across scene loads.
    void DontDestroyOnLoad(GameObject* go);
    GameObject* Find(std::string_view name) const;  // first active root-level or nested object with this name
    size_t ObjectCount() const { return objects_.size(); }

    // Runs `fn` with Awake/OnEnable of new components held back until it ends.
    void Batch(const std::function<void()>& fn);

    // ---- scenes -------------------------------------------------------------
    void RegisterScene(int index, std::string name, std::function<void(World&)> builder);
    // Loads at the end of this frame: every object not kept is destroyed, then
    // the scene's builder runs.
    void LoadScene(int index);
    std::shared_ptr<AsyncOperation> LoadSceneAsync(int index);
    // Loads a scene right now (tests, start-up).
    void LoadSceneNow(int index);
    int activeScene() const { return activeScene_; }
    // True after a Step that loaded a scene (and so drew nothing).
    bool sceneLoadedThisFrame() const { return sceneLoadedThisFrame_; }
    // True after the Step that followed a load: the scene's first frame, which
    // started its objects and drew its first picture. That picture is its
    // first draw of every mesh and shader, which a software or mobile driver
    // compiles and uploads there and then (a frame of several hundred ms); a
    // window may keep the last picture instead of showing this one late.
    bool sceneStartedThisFrame() const { return sceneStartedThisFrame_; }
    int sceneLoadCount() const { return loadCount_; }
    bool HasScene(int index) const { return scenes_.count(index) != 0; }

    // ---- frame ----------------------------------------------------------------
    // Game time moves by at most kMaxFrameTime a frame (scaled time; the
    // unscaled clock takes what it is given).
    void Step(float realDeltaSeconds);
    static constexpr float kMaxFrameTime = 1.0f / 3.0f;
    void SetFixedDeltaTime(float dt) { Time::fixedDelta_ = dt; }
    void SetApplicationPaused(bool paused);

    TweenSystem& tweens() { return tweens_; }

    // ---- systems ------------------------------------------------------------
    template <class S>
    S* AddSystem(std::unique_ptr<S> s) {
        S* raw = s.get();
        systemsByType_[typeid(S)] = raw;
        systems_.push_back(std::move(s));
        return raw;
    }
    template <class S>
    S* GetSystem() const {
        auto it = systemsByType_.find(typeid(S));
        return it == systemsByType_.end() ? nullptr : static_cast<S*>(it->second);
    }

    // ---- routines -------------------------------------------------------------
    RoutineId StartRoutine(Component* owner, Routine r);
    void StopRoutine(RoutineId id);
    void StopRoutines(Component* owner);
    size_t RoutineCount() const;

    // Every live component, in update order (for systems that scan them).
    const std::vector<Component*>& components() const { return components_; }

private:
    friend class GameObject;
    friend class Component;

    void Register(Component* c);
    void Unregister(Component* c);
    void Activate(GameObject* go);                 // object became active in hierarchy
    void Deactivate(GameObject* go);               // object stopped being active in hierarchy
    void WakeComponent(Component* c);              // Awake then OnEnable where due
    void RunPendingStarts();
    void RunRoutines();
    void FlushDestroyQueue();
    void DestroyNow(GameObject* go);
    void DestroyComponentNow(Component* c);
    void DoSceneLoad(int index);
    void CompactComponents();
    // Closes the gaps of an ordered list and merges in what was appended
    // since it was last in order.
    void CompactInOrder(std::vector<Component*>& list, size_t& sortedCount);
    // The per-frame passes hold only what runs in them: a component joins
    // when it is started and enabled in an active object, and leaves when it
    // is disabled, deactivated or destroyed, or its hook turns out empty.
    enum Pass { kFixedPass, kUpdatePass, kLatePass };
    void JoinPasses(Component* c);
    void LeavePasses(Component* c);
    void RunPass(Pass pass);

    static inline World* main_ = nullptr;

    std::vector<std::unique_ptr<GameObject>> objects_;
    std::vector<Component*> components_;  // sorted by (ExecutionOrder, creation)
    bool componentsDirty_ = false;
    size_t sortedCount_ = 0;                 // leading components in update order
    std::vector<Component*> mergeScratch_;   // for merging new components in
    struct PassList {
        std::vector<Component*> items;  // in update order; null where one left
        size_t sortedCount = 0;         // leading items in update order
        bool dirty = false;
    };
    PassList passes_[3];
    int passDepth_ = 0;  // passes running (their lists keep their places)
    std::vector<Ref<Component>> startQueue_;
    std::vector<Ref<Component>> wakeQueue_;
    int batchDepth_ = 0;
    uint64_t nextOrder_ = 1;
    std::vector<Ref<GameObject>> destroyQueue_;
    std::vector<Ref<Component>> destroyComponentQueue_;

    struct SceneEntry {
        std::string name;
        std::function<void(World&)> builder;
    };
    std::unordered_map<int, SceneEntry> scenes_;
    int activeScene_ = -1;
    int pendingScene_ = -1;
    bool sceneLoadedThisFrame_ = false;
    bool sceneStartedThisFrame_ = false;
    int loadCount_ = 0;
    std::shared_ptr<AsyncOperation> asyncOp_;

    struct RoutineEntry {
        RoutineId id;
        Ref<Component> owner;
        Routine::Handle handle;
        bool stop = false;
    };
    std::vector<RoutineEntry> routines_;
    RoutineId nextRoutine_ = 1;
    int routineDepth_ = 0;
    Routine::Handle running_;

    TweenSystem tweens_;
    float fixedAccumulator_ = 0;

    std::vector<std::unique_ptr<System>> systems_;
    std::unordered_map<std::type_index, System*> systemsByType_;
};

}  // namespace eng
