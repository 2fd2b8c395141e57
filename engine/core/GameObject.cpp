#include "engine/core/GameObject.h"

#include "engine/core/World.h"

namespace eng {

GameObject::GameObject(World* world, std::string n) : world_(world) { name = std::move(n); }

GameObject::~GameObject() = default;

void GameObject::SetLayer(int layer) {
    if (layer == layer_) return;
    layer_ = layer;
    transform_.NotifyWatches();
}

void GameObject::SetLayerRecursive(int layer) {
    SetLayer(layer);
    for (Transform* c : transform_.children()) c->gameObject()->SetLayerRecursive(layer);
}

void GameObject::Attach(std::unique_ptr<Component> c) {
    Component* raw = c.get();
    raw->owner_ = this;
    components_.push_back(std::move(c));
    world_->Register(raw);
    if (activeInHierarchy_) world_->WakeComponent(raw);
}

void GameObject::SetActive(bool active) {
    if (active == activeSelf_) return;
    activeSelf_ = active;
    RefreshActive();
}

void GameObject::OnParentChanged(bool) { RefreshActive(); }

// Recomputes activeInHierarchy for this subtree, calling the enable and
// disable hooks where it changes. Parents are handled before their children.
void GameObject::RefreshActive() {
    Transform* p = transform_.parent();
    bool now = activeSelf_ && (p == nullptr || p->gameObject()->activeInHierarchy_);
    if (now == activeInHierarchy_) return;  // nothing below changes either
    activeInHierarchy_ = now;
    if (now)
        world_->Activate(this);
    else
        world_->Deactivate(this);
    // Hooks may change the tree; walk by index and re-check the bound.
    for (size_t i = 0; i < transform_.children().size(); ++i)
        transform_.children()[i]->gameObject()->RefreshActive();
}

}  // namespace eng
