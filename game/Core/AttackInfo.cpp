#include "game/Core/AttackInfo.h"

#include <algorithm>
#include <limits>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "game/Controller/Character.h"
#include "game/StateMachine/States.h"
#include "game/Utility/ObjectPool.h"

namespace Kovalt {

using Kovalt::Controller::Character;
using Kovalt::Utility::ObjectPool;

Character* AttackInfo::attacker() const { return static_cast<Character*>(attacker_.get()); }

void AttackInfo::ResetInfo(const Kovalt::StateMachine::AttackState* _atState, Character* _attacker) {
    isRegistered = false;
    isFinished = false;
    attack_ = _atState;
    attacker_ = eng::Ref<eng::Component>(_attacker);
    registeredTargers.clear();
}

void AttackInfo::Register(const Kovalt::StateMachine::AttackState* _atState) {
    isRegistered = true;
    liveUntil = std::numeric_limits<double>::infinity();  // the owning state sets the real end
    if (!_atState) return;
    lethalRange = _atState->lethalRange;
    maxHit = _atState->maxHit;
    mustCollide = _atState->mustCollide;
    Shock = _atState->shock;
    currentHit = 0;
    attackParts_ = &_atState->attackParts;
    reactionPosition = _atState->pos;
    reactionDirection = _atState->dir;
    canDodge = _atState->canDodge;
}

void AttackManager::Awake() {
    instance_ = this;
    currentAttacks.reserve(32);
    scratch_.reserve(32);
}

void AttackManager::OnDestroy() {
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

void AttackManager::TurnOffAttackInfo(AttackInfo* attackInfo) {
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

}  // namespace Kovalt

namespace Kovalt {

void AttackManager::ExpireLeftBehind(double now) {
    // A small grace, so a record whose state still plays is finished by that
    // state first, in its own update.
    constexpr double kGrace = 0.05;
    scratch_.clear();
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
