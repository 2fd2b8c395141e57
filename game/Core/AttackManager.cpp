/*
 * Lends out swing records and recycles them through the object pool. Taking a record switches it
 * on, and returning it switches it off. GetAttackInfoObject and the single-record
 * TurnOffAttackInfo leave the live list alone, so their callers must keep it in step. The bulk
 * removals collect their matches in scratch_ first, because erasing from the live list while
 * looping over it would invalidate the loop.
 */
#include "game/Core/AttackManager.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "game/Controller/Character.h"
#include "game/Utility/ObjectPool.h"

namespace Kovalt {

using Kovalt::Controller::Character;
using Kovalt::Utility::ObjectPool;

void AttackManager::Awake() {
    instance_ = this;
    currentAttacks.reserve(32);
    scratch_.reserve(32);
}

void AttackManager::OnDestroy() {
    // Only the current instance clears the pointer, so a manager that has already been replaced
    // does not unhook its successor.
    if (instance_.get() == this) instance_.Reset();
}

AttackInfo* AttackManager::GetAttackInfoObject() {
    eng::Ref<AttackInfo> info = ObjectPool::Get<AttackInfo>();
    if (!info) {
        eng::GameObject* go = world().Instantiate(attackInfoPrefab, &transform());
        AttackInfo* a = go->GetComponent<AttackInfo>();
        if (!a) a = go->AddComponent<AttackInfo>();
        info = a;
    }
    info->gameObject()->SetActive(true);
    return info.get();
}

void AttackManager::ReserveForFighter() {
    if (fighters_ >= kMostReserved) return;
    ++fighters_;
    eng::GameObject* go = world().Instantiate(attackInfoPrefab, &transform());
    AttackInfo* a = go->GetComponent<AttackInfo>();
    if (!a) a = go->AddComponent<AttackInfo>();
    go->SetActive(false);
    ObjectPool::Set<AttackInfo>(a);
    // Fighter 1 needs room for 34, above the 32 booked in Awake, so 68 are reserved. That lasts
    // through fighter 18 (32 + 36 = 68); fighter 19 needs 70 and gets 140.
    const size_t room = 32 + 2 * size_t(fighters_);
    if (currentAttacks.capacity() < room) {
        currentAttacks.reserve(room * 2);
        scratch_.reserve(room * 2);
    }
}

void AttackManager::TurnOffAttackInfo(AttackInfo* attackInfo) {
    // An inactive record has already been turned off; pooling it a second time could hand the same
    // record to two swings.
    if (!attackInfo || !attackInfo->gameObject()->activeSelf()) return;
    attackInfo->gameObject()->SetActive(false);
    ObjectPool::Set<AttackInfo>(attackInfo);
}

void AttackManager::TurnOffAll(Character* attacker) {
    scratch_.clear();
    for (AttackInfo* a : currentAttacks) {
        if (a->attacker() == attacker) {
            TurnOffAttackInfo(a);
            scratch_.push_back(a);
        }
    }
    for (AttackInfo* a : scratch_) {
        auto it = std::find(currentAttacks.begin(), currentAttacks.end(), a);
        if (it != currentAttacks.end()) currentAttacks.erase(it);
    }
    scratch_.clear();
}

void AttackManager::TurnOffAttackInfo(Character* character) {
    scratch_.clear();
    for (AttackInfo* a : currentAttacks)
        if (a->attacker() == character) scratch_.push_back(a);
    for (AttackInfo* a : scratch_) {
        auto it = std::find(currentAttacks.begin(), currentAttacks.end(), a);
        if (it != currentAttacks.end()) currentAttacks.erase(it);
        TurnOffAttackInfo(a);
    }
    scratch_.clear();
}

void AttackManager::ExpireLeftBehind(double now) {
    // A small grace, so a record whose state still plays is finished by that
    // state first, in its own update.
    constexpr double kGrace = 0.05;
    scratch_.clear();
    // A window ending at 10.00 is swept once the clock passes 10.05. Records not yet armed or
    // already finished are left alone.
    for (AttackInfo* a : currentAttacks)
        if (a->isRegistered && !a->isFinished && now > a->liveUntil + kGrace) scratch_.push_back(a);
    for (AttackInfo* a : scratch_) {
        a->isFinished = true;
        TurnOffAttackInfo(a);
        auto it = std::find(currentAttacks.begin(), currentAttacks.end(), a);
        if (it != currentAttacks.end()) currentAttacks.erase(it);
    }
    scratch_.clear();
}

void AttackManager::LateUpdate() { ExpireLeftBehind(eng::Time::Now()); }

}  // namespace Kovalt
