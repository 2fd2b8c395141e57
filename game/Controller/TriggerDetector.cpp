/*
 * Tracks which foreign body parts are inside one limb volume, in a list that the owning
 * DamageDetector stores under this component as the key. Awake looks for the owner among the
 * parents unless one was set before; entering adds to the list and leaving removes from it.
 * Without an owner, contacts are ignored.
 */
#include "game/Controller/TriggerDetector.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"
#include "game/Controller/DamageDetector.h"

namespace Kovalt::Controller {

namespace {
constexpr const char* kBodyPartsTag = "BodyParts";
constexpr size_t kContactRoom = 8;
}

void TriggerDetector::Awake() {
    if (!damageDetector_) damageDetector_ = GetComponentInParent<DamageDetector>();
    partCollider_ = GetComponent<eng::Collider>();
    ReserveContacts();
}

void TriggerDetector::SetDamageDetector(DamageDetector* d) {
    damageDetector_ = d;
    ReserveContacts();
}

void TriggerDetector::ReserveContacts() {
    // Room for a crowd of limbs inside this volume, booked up front.
    if (damageDetector_) damageDetector_->CollidingPartsMutable().Reserve(this, kContactRoom);
}

void TriggerDetector::OnTriggerEnter(eng::Collider* other) {
    DamageDetector* dd = damageDetector_;
    if (!dd || !other) return;
    // The owner's own limbs are skipped, so a character never counts as touching itself.
    if (std::find(dd->ragdollParts.begin(), dd->ragdollParts.end(), other) != dd->ragdollParts.end()) return;
    if (!other->gameObject()->CompareTag(kBodyPartsTag)) return;
    auto& list = dd->collidingParts[this];
    // Each collider is listed once, so the single erase on exit removes it completely.
    if (std::find(list.begin(), list.end(), other) == list.end()) list.push_back(other);
}

void TriggerDetector::OnTriggerExit(eng::Collider* other) {
    DamageDetector* dd = damageDetector_;
    if (!dd) return;
    std::vector<eng::Collider*>* list = dd->collidingParts.find(this);
    if (!list) return;
    auto f = std::find(list->begin(), list->end(), other);
    if (f != list->end()) list->erase(f);
}

}  // namespace Kovalt::Controller
