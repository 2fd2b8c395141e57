/*
 * Runs the game frame by frame and holds its objects, systems, routines and tweens. Step sets the
 * clocks, then runs pending starts, fixed steps, Update, routines, animation, LateUpdate and
 * tweens, and after those carries out queued destruction and scene loads. A component passes from
 * WakeComponent (Awake, OnEnable) through the start queue into the pass lists, and leaves them
 * when disabled or destroyed. Hooks can create, disable or destroy in the middle of this, so many
 * loops go by index, lists get null holes that are closed later, and Ref handles are tested again
 * after calls.
 */
#include "engine/core/World.h"

#include <algorithm>
#include <cassert>

#include "engine/core/Log.h"

namespace eng {

World::World() {
    main_ = this;
    Time::Reset();
}

World::~World() {
    // Tear down in a defined order: routines, then objects (with their
    // OnDisable/OnDestroy hooks), then the systems.
    for (auto& r : routines_)
        if (r.handle) r.handle.destroy();
    // Emptied before the objects go, because DestroyNow calls StopRoutines, which would otherwise
    // find handles that are already destroyed.
    routines_.clear();
    // Gathered first, since DestroyNow reorders and shrinks objects_. Roots are enough: each takes
    // its subtree along.
    std::vector<Ref<GameObject>> roots;
    for (auto& o : objects_)
        if (!o->transform().parent()) roots.emplace_back(o.get());
    for (auto& r : roots)
        if (GameObject* g = r.get()) DestroyNow(g);
    tweens_.KillAll();
    systems_.clear();
    // A world created later may have taken over main_; leave that one in place.
    if (main_ == this) main_ = nullptr;
}

// ---- objects ----------------------------------------------------------------

GameObject* World::CreateObject(std::string name, Transform* parent) {
    auto go = std::unique_ptr<GameObject>(new GameObject(this, std::move(name)));
    GameObject* raw = go.get();
    // Lets DestroyNow remove the object without searching objects_.
    raw->worldSlot_ = objects_.size();
    objects_.push_back(std::move(go));
    if (parent) {
        raw->transform_.parent_ = parent;
        parent->children_.push_back(&raw->transform_);
        raw->transform_.MarkDirty();
    }
    raw->activeInHierarchy_ = raw->activeSelf_ && (!parent || parent->gameObject()->activeInHierarchy_);
    return raw;
}

// Holds back waking until the outermost batch ends, so that Awake finds the whole group built. A
// batch nested in an Awake walks the same queue from the front, skips the steps already done and
// clears it, which also ends the outer loop.
void World::Batch(const std::function<void()>& fn) {
    ++batchDepth_;
    fn();
    if (--batchDepth_ > 0) return;
    // Wake in creation order; waking may queue more (it cannot while not
    // batching, but Awake may start a nested batch).
    for (size_t i = 0; i < wakeQueue_.size(); ++i)
        if (Component* c = wakeQueue_[i].get()) WakeComponent(c);
    wakeQueue_.clear();
}

GameObject* World::Instantiate(const Template& t, Transform* parent) {
    GameObject* root = nullptr;
    Batch([&] {
        root = CreateObject(t.name, parent);
        if (t.build) t.build(*root);
        // Still inside the batch, so the components of an inactive template are not woken when it
        // ends. If the caller has a batch of its own, the returned object has not been woken yet
        // either.
        if (!t.active) root->SetActive(false);
    });
    return root;
}

GameObject* World::Instantiate(const Template& t, const Vec3& position, const Quat& rotation, Transform* parent) {
    GameObject* root = nullptr;
    Batch([&] {
        root = CreateObject(t.name, parent);
        // Placed before build runs, so the builder already sees the final pose.
        root->transform().SetPositionAndRotation(position, rotation);
        if (t.build) t.build(*root);
        if (!t.active) root->SetActive(false);
    });
    return root;
}

// Only queues the object; it stays in place until the next flush. The flag keeps a second call
// from queuing it twice.
void World::Destroy(GameObject* go) {
    if (!go || go->destroyPending_) return;
    go->destroyPending_ = true;
    destroyQueue_.emplace_back(go);
}

void World::Destroy(Component* c) {
    if (!c || c->destroyPending_) return;
    c->destroyPending_ = true;
    destroyComponentQueue_.emplace_back(c);
}

void World::DontDestroyOnLoad(GameObject* go) {
    if (!go) return;
    // Marks the root, because a scene load looks at the flag on roots only and destroys or keeps
    // whole trees.
    go->transform().root()->gameObject()->keepOnLoad_ = true;
}

// Returns the first match in objects_, which is not creation order: DestroyNow moves the last
// object into the gap it leaves. Don't rely on which of several equal names is found.
GameObject* World::Find(std::string_view name) const {
    for (auto& o : objects_)
        if (o->activeInHierarchy_ && !o->destroyPending_ && o->name == name) return o.get();
    return nullptr;
}

// ---- component bookkeeping ----------------------------------------------------

void World::Register(Component* c) {
    // Breaks ties between components of equal ExecutionOrder, so the one registered first runs
    // first.
    c->order_ = nextOrder_++;
    c->slot_ = components_.size();
    components_.push_back(c);
    componentsDirty_ = true;
}

void World::Unregister(Component* c) {
    LeavePasses(c);
    // Leaves a hole instead of erasing, so the slots of the others and a loop in progress stay
    // valid until CompactComponents.
    if (c->slot_ < components_.size() && components_[c->slot_] == c) components_[c->slot_] = nullptr;
    componentsDirty_ = true;
}

// Restores the order without sorting the whole list. With sortedCount 4 and the list A, null, C,
// D, N, the gap closes, sortedKept is 3, and only N has to be sorted and merged in.
void World::CompactInOrder(std::vector<Component*>& list, size_t& sortedCount) {
    auto before = [](const Component* a, const Component* b) {
        int oa = a->ExecutionOrder(), ob = b->ExecutionOrder();
        return oa != ob ? oa < ob : a->order_ < b->order_;
    };
    // Gaps close up in order, so the part sorted last time stays sorted;
    // what was added since sits at the end: sort it and merge it in
    // (a reused buffer, no allocation once the world has its size).
    size_t keep = 0, sortedKept = 0;
    for (size_t i = 0; i < list.size(); ++i) {
        if (!list[i]) continue;
        if (i < sortedCount) ++sortedKept;
        list[keep++] = list[i];
    }
    list.resize(keep);
    const auto mid = list.begin() + long(sortedKept);
    if (mid != list.end()) {
        std::sort(mid, list.end(), before);
        // If the first new item does not belong before the last old one, the list is already in
        // order and the merge can be skipped.
        if (sortedKept > 0 && before(*mid, *(mid - 1))) {
            mergeScratch_.resize(list.size());
            std::merge(list.begin(), mid, mid, list.end(), mergeScratch_.begin(), before);
            std::copy(mergeScratch_.begin(), mergeScratch_.end(), list.begin());
        }
    }
    sortedCount = list.size();
}

void World::CompactComponents() {
    if (!componentsDirty_) return;
    componentsDirty_ = false;
    CompactInOrder(components_, sortedCount_);
    // Closing gaps and merging moved items, so each one's slot has to be written again; Unregister
    // finds its entry by it.
    for (size_t i = 0; i < components_.size(); ++i) components_[i]->slot_ = i;
}

void World::JoinPasses(Component* c) {
    for (int p = 0; p < 3; ++p) {
        // Skips a pass whose bit in missingHooks_ is set, and one the component is already in, so
        // that it is never called twice per pass.
        if (c->missingHooks_ & (1u << p) || c->passSlot_[p] != Component::kNotInPass) continue;
        PassList& list = passes_[p];
        c->passSlot_[p] = uint32_t(list.items.size());
        list.items.push_back(c);
        list.dirty = true;
    }
}

void World::LeavePasses(Component* c) {
    for (int p = 0; p < 3; ++p) {
        uint32_t& slot = c->passSlot_[p];
        if (slot == Component::kNotInPass) continue;
        PassList& list = passes_[p];
        // Only a hole is made here, since RunPass may be walking this very list.
        if (slot < list.items.size() && list.items[slot] == c) list.items[slot] = nullptr;
        slot = Component::kNotInPass;
        list.dirty = true;
    }
}

void World::RunPass(Pass pass) {
    PassList& list = passes_[pass];
    // Compacted only when no pass is running: a pass started from inside a hook must not shift the
    // items under the outer loop. The list stays dirty until a later pass can do it.
    if (list.dirty && passDepth_ == 0) {
        list.dirty = false;
        CompactInOrder(list.items, list.sortedCount);
        for (size_t i = 0; i < list.items.size(); ++i) list.items[i]->passSlot_[pass] = uint32_t(i);
    }
    const uint8_t empty = uint8_t(1u << pass);
    ++passDepth_;
    // What joins during the pass runs from the next one on.
    const size_t n = list.items.size();
    for (size_t i = 0; i < n; ++i) {
        Component* c = list.items[i];
        if (!c) continue;
        switch (pass) {
            case kFixedPass: c->FixedUpdate(); break;
            case kUpdatePass: c->Update(); break;
            case kLatePass: c->LateUpdate(); break;
        }
        // The hook may have destroyed it (a scene loaded at once) or left.
        if (list.items[i] == c && (c->missingHooks_ & empty)) {
            list.items[i] = nullptr;
            c->passSlot_[pass] = Component::kNotInPass;
            list.dirty = true;
        }
    }
    --passDepth_;
}

// Brings a component as far as its state allows: Awake once in its life, OnEnable each time it
// becomes enabled, then a place in the start queue if it has not started. Calling it again is
// harmless, because each step checks its own flag.
void World::WakeComponent(Component* c) {
    if (batchDepth_ > 0) {
        wakeQueue_.emplace_back(c);
        return;
    }
    GameObject* go = c->owner_;
    if (!go->activeInHierarchy_ || go->destroyPending_ || c->destroyPending_) return;
    // Awake and OnEnable can destroy the component; the handle shows that without reading c.
    Ref<Component> ref(c);
    if (!c->awoken_) {
        c->awoken_ = true;
        c->Awake();
        if (!ref || !go->activeInHierarchy_ || go->destroyPending_ || c->destroyPending_) return;
    }
    if (c->enabled_ && !c->enableCalled_) {
        // Set before the hook, so that an OnEnable which deactivates its own object still gets the
        // matching OnDisable from Deactivate.
        c->enableCalled_ = true;
        // One that has started goes straight back into the passes. A new one joins in
        // RunPendingStarts, so Update never comes before Start.
        if (c->started_) JoinPasses(c);
        c->OnEnable();
        if (!ref) return;
        if (!c->started_ && !c->inStartQueue_) {
            c->inStartQueue_ = true;
            startQueue_.push_back(ref);
        }
    }
}

void World::Activate(GameObject* go) {
    for (size_t i = 0; i < go->components_.size(); ++i) WakeComponent(go->components_[i].get());
}

void World::Deactivate(GameObject* go) {
    for (size_t i = 0; i < go->components_.size(); ++i) {
        Component* c = go->components_[i].get();
        // Routines do not survive deactivation, even of a component that was itself disabled;
        // activating again does not bring them back.
        StopRoutines(c);
        if (c->enableCalled_) {
            c->enableCalled_ = false;
            LeavePasses(c);
            c->OnDisable();
        }
    }
}

void World::RunPendingStarts() {
    // The queue holds only what still has to start: one switched off before
    // its turn leaves it, and joins again when it is next enabled.
    if (startQueue_.empty()) return;
    // The size is read each round, so components enabled by a Start are started in the same sweep.
    for (size_t i = 0; i < startQueue_.size(); ++i) {
        Component* c = startQueue_[i].get();
        if (!c || c->started_) continue;
        // Cleared before the check below, so a component that is disabled now can be queued again
        // later.
        c->inStartQueue_ = false;
        if (!c->enableCalled_ || !c->isActiveAndEnabled()) continue;
        c->started_ = true;
        JoinPasses(c);
        c->Start();
    }
    startQueue_.clear();
}

// ---- destruction ------------------------------------------------------------------

static void CollectSubtree(GameObject* go, std::vector<GameObject*>& out) {
    out.push_back(go);
    for (Transform* c : go->transform().children()) CollectSubtree(c->gameObject(), out);
}

// Works in two rounds. The first calls the hooks while the whole tree still exists, so OnDestroy
// can reach parents and children; the second detaches the tree and deletes it.
void World::DestroyNow(GameObject* go) {
    go->destroyPending_ = true;
    // Disable hooks first (as if deactivated), parents before children.
    if (go->activeInHierarchy_) {
        go->activeSelf_ = false;
        go->RefreshActive();
    }
    std::vector<GameObject*> tree;
    CollectSubtree(go, tree);
    // Handles, because an OnDestroy hook may itself delete objects of this tree.
    std::vector<Ref<GameObject>> refs(tree.begin(), tree.end());
    for (auto& r : refs) {
        GameObject* g = r.get();
        if (!g) continue;
        g->destroyPending_ = true;
        for (size_t i = 0; i < g->components_.size(); ++i) {
            Component* c = g->components_[i].get();
            StopRoutines(c);
            // OnDestroy pairs with Awake: a component that never woke does not get it, and
            // destroyed_ keeps it to one call.
            if (c->awoken_ && !c->destroyed_) {
                c->destroyed_ = true;
                c->OnDestroy();
            }
        }
    }
    // Hooks may have added children to the doomed tree: collect again.
    tree.clear();
    // A hook can have destroyed the root already, for instance by loading a scene at once; then
    // there is nothing left to detach.
    if (!Ref<GameObject>(refs[0])) return;
    CollectSubtree(go, tree);
    if (Transform* p = go->transform_.parent_) {
        auto& sib = p->children_;
        sib.erase(std::find(sib.begin(), sib.end(), &go->transform_));
        go->transform_.parent_ = nullptr;
    }
    for (auto it = tree.rbegin(); it != tree.rend(); ++it) {
        GameObject* g = *it;
        for (auto& c : g->components_) {
            // Catches components that the hooks above added and that have woken since.
            if (!c->destroyed_ && c->awoken_) {
                c->destroyed_ = true;
                c->OnDestroy();
            }
            Unregister(c.get());
        }
        g->components_.clear();
        // The children come later in the list and so are gone already; drop the pointers to them.
        g->transform_.children_.clear();
        size_t slot = g->worldSlot_;
        // Fills the gap with the last object: of five, deleting slot 1 moves the one from slot 4
        // there and updates its worldSlot_.
        if (slot != objects_.size() - 1) {
            std::swap(objects_[slot], objects_.back());
            objects_[slot]->worldSlot_ = slot;
        }
        objects_.pop_back();  // deletes g
    }
}

void World::DestroyComponentNow(Component* c) {
    GameObject* go = c->owner_;
    StopRoutines(c);
    if (c->enableCalled_) {
        c->enableCalled_ = false;
        LeavePasses(c);
        c->OnDisable();
    }
    if (c->awoken_ && !c->destroyed_) {
        c->destroyed_ = true;
        c->OnDestroy();
    }
    // Must come before the erase below, which takes the component out of its owner's list, as it
    // still reads the component's slots.
    Unregister(c);
    auto& list = go->components_;
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (it->get() == c) {
            list.erase(it);
            break;
        }
    }
}

void World::FlushDestroyQueue() {
    // Destroy hooks may queue more; loop until both queues are empty.
    while (!destroyQueue_.empty() || !destroyComponentQueue_.empty()) {
        // Taken out first, because the hooks append to the member queues while this batch is being
        // walked.
        auto comps = std::move(destroyComponentQueue_);
        destroyComponentQueue_.clear();
        for (auto& r : comps)
            if (Component* c = r.get()) DestroyComponentNow(c);
        auto objs = std::move(destroyQueue_);
        destroyQueue_.clear();
        for (auto& r : objs)
            if (GameObject* g = r.get()) DestroyNow(g);
    }
}

// ---- scenes ----------------------------------------------------------------------

void World::RegisterScene(int index, std::string name, std::function<void(World&)> builder) {
    scenes_[index] = {std::move(name), std::move(builder)};
}

void World::LoadScene(int index) {
    if (!HasScene(index)) {
        Log::Error("no scene with index %d", index);
        return;
    }
    // Only noted here; Step loads it at the end of the frame. With several calls in one frame the
    // last one wins.
    pendingScene_ = index;
}

std::shared_ptr<AsyncOperation> World::LoadSceneAsync(int index) {
    auto op = std::make_shared<AsyncOperation>();
    op->sceneIndex = index;
    if (!HasScene(index)) {
        Log::Error("no scene with index %d", index);
        op->isDone = true;
        return op;
    }
    asyncOp_ = op;
    return op;
}

void World::LoadSceneNow(int index) {
    if (!HasScene(index)) {
        Log::Error("no scene with index %d", index);
        return;
    }
    DoSceneLoad(index);
}

// Clears the old scene completely before the new one is built: queued destruction, then the roots
// not marked to be kept, then what their hooks queued. Systems hear of the unload after the
// objects are gone, and the builder runs in a batch so that nothing wakes in a half-built scene.
void World::DoSceneLoad(int index) {
    FlushDestroyQueue();
    std::vector<Ref<GameObject>> doomed;
    for (auto& o : objects_)
        if (!o->transform().parent() && !o->keepOnLoad_) doomed.emplace_back(o.get());
    for (auto& r : doomed)
        if (GameObject* g = r.get()) DestroyNow(g);
    FlushDestroyQueue();
    for (auto& s : systems_) s->OnSceneUnloaded(*this);
    activeScene_ = index;
    ++loadCount_;
    Batch([&] { scenes_[index].builder(*this); });
}

// ---- routines ----------------------------------------------------------------------

RoutineId World::StartRoutine(Component* owner, Routine r) {
    Routine::Handle h = r.Release();
    if (!h) return 0;
    if (!owner || !owner->gameObject()->activeInHierarchy_) {
        h.destroy();  // like the engines we mimic: inactive objects cannot run routines
        return 0;
    }
    RoutineId id = nextRoutine_++;
    routines_.push_back({id, Ref<Component>(owner), h});
    ++routineDepth_;
    h.resume();
    --routineDepth_;
    // Find it again: the body may have started or stopped others.
    for (auto& e : routines_) {
        if (e.id == id && e.handle && e.handle.done()) {
            // It ended without waiting. The emptied entry stays until RunRoutines sweeps it out;
            // erasing it here could shift entries under a running loop.
            e.handle.destroy();
            e.handle = {};
        }
    }
    return id;
}

void World::StopRoutine(RoutineId id) {
    for (auto& e : routines_) {
        if (e.id == id && e.handle) {
            if (running_ == e.handle) {
                // A coroutine must not be destroyed while it is executing, so RunRoutines does it
                // once control is back there.
                e.stop = true;  // destroyed when it next suspends
            } else {
                e.handle.destroy();
                e.handle = {};
            }
        }
    }
}

void World::StopRoutines(Component* owner) {
    for (auto& e : routines_) {
        if (e.handle && e.owner == owner) {
            if (running_ == e.handle) {
                e.stop = true;
            } else {
                e.handle.destroy();
                e.handle = {};
            }
        }
    }
}

size_t World::RoutineCount() const {
    size_t n = 0;
    for (auto& e : routines_) n += e.handle ? 1 : 0;
    return n;
}

void World::RunRoutines() {
    // Routines started by the ones resumed here are appended behind count and first looked at in
    // the next frame.
    const size_t count = routines_.size();
    for (size_t i = 0; i < count; ++i) {
        if (!routines_[i].handle) continue;
        Component* owner = routines_[i].owner.get();
        if (!owner || !owner->gameObject()->activeInHierarchy_) {
            routines_[i].handle.destroy();
            routines_[i].handle = {};
            continue;
        }
        // Lives in the coroutine's frame, not in routines_, so it stays valid if the vector grows.
        RoutineWait& w = routines_[i].handle.promise().wait;
        bool ready = false;
        switch (w.kind) {
            case RoutineWait::Kind::Frame: ready = true; break;
            case RoutineWait::Kind::Seconds:
                // With a 0.02 s step, a wait of 0.05 leaves 0.03, then 0.01, then -0.01, and
                // resumes on the third check. At time scale 0 nothing is subtracted, so the wait
                // stands still.
                w.left -= Time::delta_;
                ready = w.left <= 0;
                break;
            case RoutineWait::Kind::Realtime:
                w.left -= Time::unscaledDelta_;
                ready = w.left <= 0;
                break;
            case RoutineWait::Kind::Until: ready = !w.until || w.until(); break;
        }
        if (!ready) continue;
        // The body may start routines and move the entries, so keep the handle in a copy and index
        // again afterwards.
        Routine::Handle h = routines_[i].handle;
        running_ = h;
        h.resume();
        running_ = {};
        if (h.done() || routines_[i].stop) {
            h.destroy();
            routines_[i].handle = {};
        }
    }
    std::erase_if(routines_, [](const RoutineEntry& e) { return !e.handle; });
}

// ---- the frame ---------------------------------------------------------------------

void World::SetApplicationPaused(bool paused) {
    for (auto& s : systems_) s->OnApplicationPause(*this, paused);
    CompactComponents();
    // A hook can unregister components during the walk, which leaves null entries.
    for (size_t i = 0; i < components_.size(); ++i)
        if (Component* c = components_[i]; c && c->isActiveAndEnabled()) c->OnApplicationPause(paused);
}

void World::Step(float realDt) {
    if (realDt < 0) realDt = 0;
    // True for the one frame that follows a frame in which Step loaded a scene.
    sceneStartedThisFrame_ = sceneLoadedThisFrame_;
    sceneLoadedThisFrame_ = false;
    for (auto& s : systems_) s->BeginFrame(*this);

    Time::unscaledDelta_ = realDt;
    // Scaled time is capped per frame, so a long stall does not become one huge step; the unscaled
    // clocks keep the full value.
    Time::delta_ = std::min(realDt, kMaxFrameTime) * Time::scale_;
    Time::unscaledTime_ += realDt;
    Time::time_ += Time::delta_;

    CompactComponents();
    RunPendingStarts();

    // Fixed steps.
    fixedAccumulator_ += Time::delta_;
    int steps = 0;
    const float fixed = Time::fixedDelta_;
    // Runs as many fixed steps as the collected time holds: 0.05 s at a step of 0.02 gives two and
    // carries 0.01 over. The small slack lets a sum that rounding left just short still count.
    while (fixedAccumulator_ + 1e-6 >= fixed && steps < 8) {
        Time::inFixed_ = true;
        RunPass(kFixedPass);
        for (auto& s : systems_) s->FixedStep(*this, fixed);
        Time::inFixed_ = false;
        fixedAccumulator_ -= fixed;
        ++steps;
    }
    if (steps == 8) fixedAccumulator_ = 0;  // far behind: drop the backlog

    // Again, for components created in the fixed steps: they start before this frame's Update.
    RunPendingStarts();
    RunPass(kUpdatePass);

    RunRoutines();

    for (auto& s : systems_) s->Animate(*this, Time::delta_);

    RunPass(kLatePass);

    tweens_.Update(Time::delta_, Time::unscaledDelta_);

    FlushDestroyQueue();
    if (asyncOp_) {
        auto op = asyncOp_;
        // In steps of 0.3 from 0, the third frame reaches 0.9, where it waits until activation is
        // allowed.
        if (op->progress < 0.9f) op->progress = std::min(0.9f, op->progress + 0.3f);
        if (op->progress >= 0.9f && op->allowSceneActivation) {
            // Cleared before the load, so a new request made by the scene's builder is not wiped
            // out afterwards. pendingScene_ below is reset early for the same reason.
            asyncOp_.reset();
            DoSceneLoad(op->sceneIndex);
            sceneLoadedThisFrame_ = true;
            op->progress = 1;
            op->isDone = true;
        }
    }
    if (pendingScene_ >= 0) {
        int index = pendingScene_;
        pendingScene_ = -1;
        DoSceneLoad(index);
        sceneLoadedThisFrame_ = true;
    }
    for (auto& s : systems_) s->EndFrame(*this);
    // A scene built just now has not started nor updated (its camera is not
    // placed, its objects not all made): its first picture is the next frame's.
    if (!sceneLoadedThisFrame_)
        for (auto& s : systems_) s->Render(*this);
    ++Time::frames_;
}

}  // namespace eng
