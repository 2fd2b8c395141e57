#pragma once
// Transform: position, rotation and scale of a GameObject, local to its
// parent, with the world pose computed on demand and cached.
#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/core/MathUtil.h"

namespace eng {

class GameObject;

// A mark a system leaves on a transform to learn which of the ones it cares
// about moved: when the transform's world pose may have changed (it, its
// scale or one of its parents was set), the mark puts itself on its queue
// once, until the system takes it off. Several marks can sit on one
// transform.
struct TransformWatch {
    std::vector<TransformWatch*>* queue = nullptr;
    uint32_t queueSlot = 0;  // where it sits in the queue while queued
    bool queued = false;
    TransformWatch* nextOnTransform = nullptr;
    void Notify() {
        if (queued || !queue) return;
        queued = true;
        queueSlot = uint32_t(queue->size());
        queue->push_back(this);
    }
};

class Transform {
public:
    explicit Transform(GameObject* owner) : owner_(owner) {}
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    GameObject* gameObject() const { return owner_; }

    // Local pose (relative to the parent).
    const Vec3& localPosition() const { return localPosition_; }
    const Quat& localRotation() const { return localRotation_; }
    const Vec3& localScale() const { return localScale_; }
    void SetLocalPosition(const Vec3& p);
    void SetLocalRotation(const Quat& q);
    void SetLocalScale(const Vec3& s);
    void SetLocalPositionAndRotation(const Vec3& p, const Quat& q);
    Vec3 localEulerAngles() const { return math::ToEuler(localRotation_); }
    void SetLocalEulerAngles(const Vec3& e) { SetLocalRotation(math::Euler(e)); }

    // World pose.
    Vec3 position() const;
    Quat rotation() const;
    Vec3 lossyScale() const;
    void SetPosition(const Vec3& p);
    void SetRotation(const Quat& q);
    void SetPositionAndRotation(const Vec3& p, const Quat& q);
    Vec3 eulerAngles() const { return math::ToEuler(rotation()); }
    void SetEulerAngles(const Vec3& e) { SetRotation(math::Euler(e)); }

    Vec3 forward() const { return rotation() * Vec3(0, 0, 1); }
    Vec3 right() const { return rotation() * Vec3(1, 0, 0); }
    Vec3 up() const { return rotation() * Vec3(0, 1, 0); }
    void SetForward(const Vec3& f) { SetRotation(math::LookRotation(f)); }

    const Mat4& localToWorldMatrix() const;
    Mat4 worldToLocalMatrix() const { return glm::inverse(localToWorldMatrix()); }
    Vec3 TransformPoint(const Vec3& p) const { return Vec3(localToWorldMatrix() * Vec4(p, 1)); }
    Vec3 InverseTransformPoint(const Vec3& p) const { return Vec3(worldToLocalMatrix() * Vec4(p, 1)); }
    Vec3 TransformDirection(const Vec3& d) const { return rotation() * d; }
    Vec3 InverseTransformDirection(const Vec3& d) const { return glm::inverse(rotation()) * d; }

    void Translate(const Vec3& worldDelta) { SetPosition(position() + worldDelta); }
    void Rotate(const Vec3& eulerDegrees) { SetLocalRotation(localRotation_ * math::Euler(eulerDegrees)); }
    void LookAt(const Vec3& worldTarget, const Vec3& up = Vec3(0, 1, 0));

    // Hierarchy.
    Transform* parent() const { return parent_; }
    // Moves this transform under `p` (or to the root when null). With
    // worldPositionStays the world pose is kept, else the local pose is.
    void SetParent(Transform* p, bool worldPositionStays = true);
    size_t childCount() const { return children_.size(); }
    Transform* GetChild(size_t i) const { return children_[i]; }
    const std::vector<Transform*>& children() const { return children_; }
    // First direct child with this name; a path "a/b" walks down.
    Transform* Find(std::string_view path) const;
    // Depth-first search of the whole subtree.
    Transform* FindDeep(std::string_view name) const;
    Transform* root();
    bool IsChildOf(const Transform* other) const;
    int GetSiblingIndex() const;
    void SetAsLastSibling();

    // Marks told whenever this transform's world pose may change.
    void AddWatch(TransformWatch* w);
    void RemoveWatch(TransformWatch* w);
    // Tells the marks that something about the object changed that is not
    // its pose (its layer).
    void NotifyWatches() {
        for (TransformWatch* w = watches_; w; w = w->nextOnTransform) w->Notify();
    }

private:
    void MarkDirty();
    void Recompute() const;

    GameObject* owner_;
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
    Vec3 localPosition_{0};
    Quat localRotation_{1, 0, 0, 0};
    Vec3 localScale_{1};

    TransformWatch* watches_ = nullptr;
    mutable bool dirty_ = true;
    mutable Mat4 world_{1};
    mutable Quat worldRotation_{1, 0, 0, 0};
    mutable Vec3 worldPosition_{0};
    mutable Vec3 worldScale_{1};
    friend class GameObject;
    friend class World;
};

}  // namespace eng
