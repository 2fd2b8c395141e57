/*
 * Start launches a timed routine that sets canPick_, and until then OnTriggerEnter ignores
 * contacts.
 */
#include "game/Core/CrateItem.h"

#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"
#include "game/Controller/Character.h"
#include "game/Manager/EffectManager.h"

namespace Kovalt {

void CrateItem::Start() { StartRoutine(WaitPickable()); }

eng::Routine CrateItem::WaitPickable() {
    co_await eng::WaitForSeconds{0.5f};
    canPick_ = true;
}

void CrateItem::OnTriggerEnter(eng::Collider* other) {
    if (!canPick_ || !other) return;
    // The search climbs through the parents, so a limb's collider counts as its character;
    // anything else leaves the item in place.
    auto* c = other->gameObject()->GetComponentInParent<Controller::Character>();
    if (!c) return;
    if (auto* em = Manager::EffectManager::Instance()) em->SpawnPickUpItemSound(transform().position());
    c->PickUpItem(type);
    gameObject()->SetActive(false);
}

}  // namespace Kovalt
