/*
 * Holds a node's components in the order they were attached and finds them by type through
 * dynamic_cast, so a search for a base class also finds classes derived from it. Searches down and
 * up the tree go through Transform's links and back to each node's GameObject. Activity is kept as
 * two flags: the object's own switch, and a stored result that also counts its ancestors and is
 * refreshed when either changes.
 */
#pragma once
// GameObject: a named node of the scene tree with a Transform and components.
// The World owns every GameObject; code holds Ref<GameObject> across frames.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Transform.h"

namespace eng {

class World;

class GameObject final : public Object {
public:
    ~GameObject() override;

    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }
    World& world() const { return *world_; }

    std::string tag = "Untagged";
    bool CompareTag(std::string_view t) const { return tag == t; }
    int layer() const { return layer_; }
    void SetLayer(int layer);
    // Sets the layer of this object and all its descendants.
    void SetLayerRecursive(int layer);

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    // Setting the value it already has does nothing; otherwise RefreshActive carries the change
    // down the subtree. Under an inactive parent, activeSelf can be true while activeInHierarchy
    // stays false.
    void SetActive(bool active);
    bool destroyPending() const { return destroyPending_; }

    template <class T, class... Args>
    T* AddComponent(Args&&... args) {
        // T's constructor runs before Attach sets owner_, so it cannot reach its GameObject yet.
        // In an active object, Attach also wakes the component before the caller gets the pointer.
        // components_ keeps ownership.
        auto c = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = c.get();
        Attach(std::move(c));
        return raw;
    }

    template <class T>
    T* GetComponent() const {
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    // Appends to `out` without clearing it, so results of several calls can be gathered in one
    // vector.
    template <class T>
    void GetComponents(std::vector<T*>& out) const {
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    }
    // This object first, then its descendants depth-first. Inactive objects
    // are skipped unless includeInactive.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        // The flag already counts the ancestors, so one inactive object rules out its whole
        // subtree.
        if (!includeInactive && !activeInHierarchy_) return nullptr;
        if (T* t = GetComponent<T>()) return t;
        for (Transform* c : transform_.children())
            if (T* t = c->gameObject()->GetComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <class T>
    void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy_) return;
        GetComponents(out);
        for (Transform* c : transform_.children())
            c->gameObject()->GetComponentsInChildren(out, includeInactive);
    }
    // This object first, then its ancestors.
    template <class T>
    T* GetComponentInParent() const {
        // Unlike the searches downward, this one does not look at activity.
        for (const Transform* t = &transform_; t; t = t->parent())
            if (T* c = t->gameObject()->GetComponent<T>()) return c;
        return nullptr;
    }
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

private:
    GameObject(World* world, std::string name);
    void Attach(std::unique_ptr<Component> c);
    void OnParentChanged(bool wasActiveInHierarchy);
    void RefreshActive();

    World* world_;
    Transform transform_{this};
    std::vector<std::unique_ptr<Component>> components_;
    int layer_ = 0;
    bool activeSelf_ = true;
    // Starts false while activeSelf_ starts true, so the first RefreshActive with no parent or an
    // active one sees a change and calls World::Activate.
    bool activeInHierarchy_ = false;
    bool destroyPending_ = false;
    bool keepOnLoad_ = false;
    size_t worldSlot_ = 0;
    friend class World;
    friend class Transform;
};

// Defined here because the bodies need the complete GameObject type.
template <class T>
T* Component::GetComponent() const { return owner_->GetComponent<T>(); }
template <class T>
T* Component::GetComponentInChildren(bool includeInactive) const {
    return owner_->GetComponentInChildren<T>(includeInactive);
}
template <class T>
T* Component::GetComponentInParent() const { return owner_->GetComponentInParent<T>(); }

}  // namespace eng
