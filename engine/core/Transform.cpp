/*
 * Keeps a tree of local poses and derives world poses from it lazily. A setter stores the local
 * value and marks the subtree dirty, which also queues the watches; the first world getter
 * afterwards recomputes, pulling the parents up to date first. So a clean transform has no dirty
 * ancestor, and MarkDirty can stop at one that is already dirty. World setters convert into the
 * parent's space and go through the local setters.
 */
#include "engine/core/Transform.h"

#include <algorithm>
#include <string>

#include "engine/core/GameObject.h"

namespace eng {

void Transform::MarkDirty() {
    // Children of a dirty transform are dirty already, and its marks queued
    // (they read the pose when they are taken off, which cleans it).
    if (dirty_) return;
    dirty_ = true;
    NotifyWatches();
    for (Transform* c : children_) c->MarkDirty();
}

// Pushes onto the front of a list threaded through the marks themselves. A mark has one link, so
// it can sit on one transform at a time, and it must stay alive until it is removed.
void Transform::AddWatch(TransformWatch* w) {
    w->nextOnTransform = watches_;
    watches_ = w;
}

void Transform::RemoveWatch(TransformWatch* w) {
    // Walks the links rather than the marks, so the head needs no special case. A mark that is not
    // here is ignored, and its entry in a queue is not touched.
    for (TransformWatch** at = &watches_; *at; at = &(*at)->nextOnTransform) {
        if (*at == w) {
            *at = w->nextOnTransform;
            w->nextOnTransform = nullptr;
            return;
        }
    }
}

void Transform::Recompute() const {
    // translate * rotate * scale, built directly: the rotation's columns
    // scaled, the position last (the same numbers as the three products).
    const glm::mat3 r = glm::mat3_cast(localRotation_);
    Mat4 local(Vec4(r[0] * localScale_.x, 0), Vec4(r[1] * localScale_.y, 0), Vec4(r[2] * localScale_.z, 0),
               Vec4(localPosition_, 1));
    if (parent_) {
        // Both are affine: the terms against their zero bottom rows drop out.
        const Mat4& p = parent_->localToWorldMatrix();
        for (int i = 0; i < 3; ++i) world_[i] = p[0] * local[i].x + p[1] * local[i].y + p[2] * local[i].z;
        // With a parent at (5,0,0) scaled by 2, a local position of (1,0,0) gives (2,0,0) +
        // (5,0,0) = (7,0,0).
        world_[3] = p[0] * local[3].x + p[1] * local[3].y + p[2] * local[3].z + p[3];
        // The parent's cached fields can be read directly, because localToWorldMatrix() above has
        // just refreshed them. Rotation and scale are composed apart from the matrix, so a skew
        // from uneven parent scale shows up only in world_.
        worldRotation_ = glm::normalize(parent_->worldRotation_ * localRotation_);
        worldScale_ = parent_->worldScale_ * localScale_;
    } else {
        world_ = local;
        worldRotation_ = localRotation_;
        worldScale_ = localScale_;
    }
    worldPosition_ = Vec3(world_[3]);
    dirty_ = false;
}

const Mat4& Transform::localToWorldMatrix() const {
    if (dirty_) Recompute();
    return world_;
}

Vec3 Transform::position() const {
    if (dirty_) Recompute();
    return worldPosition_;
}

Quat Transform::rotation() const {
    if (dirty_) Recompute();
    return worldRotation_;
}

Vec3 Transform::lossyScale() const {
    if (dirty_) Recompute();
    return worldScale_;
}

void Transform::SetLocalPosition(const Vec3& p) {
    localPosition_ = p;
    dirty_ = false;  // force the walk so children get marked
    MarkDirty();
}
void Transform::SetLocalRotation(const Quat& q) {
    localRotation_ = glm::normalize(q);
    dirty_ = false;
    MarkDirty();
}
void Transform::SetLocalScale(const Vec3& s) {
    localScale_ = s;
    dirty_ = false;
    MarkDirty();
}
void Transform::SetLocalPositionAndRotation(const Vec3& p, const Quat& q) {
    localPosition_ = p;
    localRotation_ = glm::normalize(q);
    dirty_ = false;
    MarkDirty();
}

// Undoes the parent's matrix: under a parent at (5,0,0) scaled by 2, world (7,0,0) is stored as
// local (1,0,0). The matrix must be invertible, so no axis of the parent's scale may be zero.
void Transform::SetPosition(const Vec3& p) {
    if (parent_)
        SetLocalPosition(Vec3(glm::inverse(parent_->localToWorldMatrix()) * Vec4(p, 1)));
    else
        SetLocalPosition(p);
}

void Transform::SetRotation(const Quat& q) {
    if (parent_)
        SetLocalRotation(glm::inverse(parent_->rotation()) * q);
    else
        SetLocalRotation(q);
}

void Transform::SetPositionAndRotation(const Vec3& p, const Quat& q) {
    if (parent_) {
        SetLocalPositionAndRotation(Vec3(glm::inverse(parent_->localToWorldMatrix()) * Vec4(p, 1)),
                                    glm::inverse(parent_->rotation()) * q);
    } else {
        SetLocalPositionAndRotation(p, q);
    }
}

void Transform::LookAt(const Vec3& target, const Vec3& up) {
    Vec3 d = target - position();
    // Closer than about 1e-6 units there is no usable direction, so the rotation stays as it is.
    if (math::SqrMagnitude(d) < 1e-12f) return;
    SetRotation(math::LookRotation(d, up));
}

void Transform::SetParent(Transform* p, bool worldPositionStays) {
    if (p == parent_) return;
    if (p && (p == this || p->IsChildOf(this))) return;  // no cycles
    Vec3 wp(0);
    Quat wr(1, 0, 0, 0);
    Vec3 ws(1);
    // The world pose has to be read while the old parent is still linked.
    if (worldPositionStays) {
        wp = position();
        wr = rotation();
        ws = lossyScale();
    }
    bool wasActive = owner_->activeInHierarchy();
    if (parent_) {
        auto& sib = parent_->children_;
        sib.erase(std::find(sib.begin(), sib.end(), this));
    }
    parent_ = p;
    if (p) p->children_.push_back(this);
    if (worldPositionStays) {
        // Scale is carried over per axis: world 2 under a parent of 4 becomes local 0.5. Where the
        // parent's axis is 0, the world value is stored instead of dividing.
        Vec3 ps = p ? p->lossyScale() : Vec3(1);
        localScale_ = Vec3(ps.x != 0 ? ws.x / ps.x : ws.x, ps.y != 0 ? ws.y / ps.y : ws.y,
                           ps.z != 0 ? ws.z / ps.z : ws.z);
        dirty_ = false;
        MarkDirty();
        SetPositionAndRotation(wp, wr);
    } else {
        dirty_ = false;
        MarkDirty();
    }
    owner_->OnParentChanged(wasActive);
}

// Takes one name per level: "a/b" looks for "a", then for "b" below it. It follows the first match
// without backtracking, so if a second "a" holds the "b", the result is null. An empty path
// returns this transform.
Transform* Transform::Find(std::string_view path) const {
    const Transform* cur = this;
    while (!path.empty()) {
        size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        const Transform* next = nullptr;
        for (Transform* c : cur->children_) {
            if (c->owner_->name == part) {
                next = c;
                break;
            }
        }
        if (!next) return nullptr;
        cur = next;
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    return const_cast<Transform*>(cur);
}

Transform* Transform::FindDeep(std::string_view name) const {
    for (Transform* c : children_) {
        if (c->owner_->name == name) return c;
        if (Transform* t = c->FindDeep(name)) return t;
    }
    return nullptr;
}

Transform* Transform::root() {
    Transform* t = this;
    while (t->parent_) t = t->parent_;
    return t;
}

// Starts at itself, so a transform counts as its own child; SetParent tests for cycles with it.
bool Transform::IsChildOf(const Transform* other) const {
    for (const Transform* t = this; t; t = t->parent_)
        if (t == other) return true;
    return false;
}

int Transform::GetSiblingIndex() const {
    if (!parent_) return 0;
    auto& sib = parent_->children_;
    return int(std::find(sib.begin(), sib.end(), this) - sib.begin());
}

void Transform::SetAsLastSibling() {
    if (!parent_) return;
    auto& sib = parent_->children_;
    sib.erase(std::find(sib.begin(), sib.end(), this));
    sib.push_back(this);
}

}  // namespace eng
