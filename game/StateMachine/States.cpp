/*
 * Implements the actions that run inside animation states: movement, combo input, attack windows,
 * dashes, dodges and damage checks. The character's controller holds the requested move, attack or
 * action; the updates read it and answer by setting animator parameters or moving the character.
 * Each OnEnter calls StateBase::OnEnter first, which is what lets IsCurrent pass in the updates
 * that follow and stops a state that is fading out. The combo flag, window index, dodge direction
 * and attack record are kept in CharacterStateData.
 */
#include "game/StateMachine/States.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Time.h"
#include "game/Manager/SlashManager.h"

#include <algorithm>

#include "engine/anim/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/platform/Random.h"
#include "game/Controller/Character.h"
#include "game/Controller/CharacterAnimator.h"
#include "game/Controller/CharacterStateData.h"
#include "game/Controller/DamageDetector.h"
#include "game/Core/AttackManager.h"
#include "game/Core/HealthBarView.h"
#include "game/Core/ParamValues.h"
#include "game/Core/Trail_manager.h"
#include "game/Manager/EffectManager.h"
#include "game/Manager/GameplayManager.h"

namespace Kovalt::StateMachine {

using Kovalt::Controller::Character;
using Kovalt::Controller::CharacterStateData;
using Kovalt::Manager::EffectManager;
using Kovalt::Manager::GameplayManager;

namespace {
// Dereferences without checking, so call it only after Ready or IsCurrent has returned true;
// either one proves that the character and its state data exist.
CharacterStateData& Data(CharacterState& cs) { return *cs.GetCharacter()->characterStateData(); }
Kovalt::Controller::Controller* Brain(CharacterState& cs) { return cs.GetCharacter()->GetController(); }
void ShadowTrail(bool on) {
    if (auto* trails = Trail_manager::Instance()) trails->IsPlaying = on;
}
bool Ready(CharacterState& cs) { return cs.GetCharacter() && cs.GetCharacter()->characterStateData(); }
}  // namespace

// ---- FreeState -------------------------------------------------------------------

void FreeState::OnEnter(CharacterState& cs, eng::Animator& a, const Info& info) {
    StateBase::OnEnter(cs, a, info);
    a.SetBool(ParamValues::Attack, false);
    if (Ready(cs) && cs.GetCharacter()->damageDetector()) cs.GetCharacter()->damageDetector()->TurnWeaponTrail(false);
}

void FreeState::OnUpdate(CharacterState& cs, eng::Animator&, const Info& info) {
    if (!IsCurrent(cs, info)) return;
    Character* c = cs.GetCharacter();
    c->OnFreeControl();
    // The second argument is the one MoveState fills from orientRotationToTarget; here it is on
    // for everyone but the player.
    c->OnFixedUpdate(1, !c->IsPlayer());
}

// ---- MoveState -------------------------------------------------------------------

void MoveState::OnEnter(CharacterState& cs, eng::Animator& a, const Info& info) {
    StateBase::OnEnter(cs, a, info);
    if (Ready(cs)) Data(cs).moveState.currentIndex = 0;
}

// Plays the windows in list order, one at a time, so the list has to be in time order. With
// windows 0 to 0.3 and 0.5 to 0.8, t = 0.35 moves the index to 1 with no input, the character
// idles until 0.5, then the second window drives it. After the last window the index stays past
// the end and the input is zero.
void MoveState::OnUpdate(CharacterState& cs, eng::Animator&, const Info& info) {
    if (!IsCurrent(cs, info)) return;
    Character* c = cs.GetCharacter();
    int& index = Data(cs).moveState.currentIndex;
    const float t = info.normalizedTime;
    if (index >= 0 && size_t(index) < directions.size()) {
        const DirectionConfig& w = directions[size_t(index)];
        if (w.begin <= t && t < w.end) {
            // Normalized, so only the ratio of the two values counts: 0.5 and 0.5 give the same
            // direction as 1 and 1.
            const eng::Vec3 d = eng::math::Normalized(c->transform().forward() * w.forwardValue +
                                                      c->transform().right() * w.rightValue);
            c->SetMovementInput(d);
            c->OnFixedUpdate(w.speed * (c->IsPlayer() ? 1.0f : 5.0f), orientRotationToTarget);
            return;
        }
        if (t >= w.end) ++index;
    }
    c->SetMovementInput(eng::Vec3(0));
    c->OnFixedUpdate(1, false);
}

// ---- CombatState -----------------------------------------------------------------

void CombatState::OnEnter(CharacterState& cs, eng::Animator& a, const Info& info) {
    StateBase::OnEnter(cs, a, info);
    // Drops a request left from before this state, so only an attack asked for during it can lead
    // to a combo.
    if (auto* b = Brain(cs)) b->ClearAttack();
    a.SetInt(ParamValues::AttackIndex, 0);
    a.SetBool(ParamValues::Attack, false);
    a.SetBool(ParamValues::DashAttack, false);
    if (Ready(cs)) Data(cs).combatState.hasNextCombo = false;
}

void CombatState::OnUpdate(CharacterState& cs, eng::Animator& a, const Info& info) {
    if (!IsCurrent(cs, info)) return;
    const float t = info.normalizedTime;
    // The window includes begin but not end. A request made before it opens is not cleared here,
    // so it can still count once t reaches begin.
    if (!(begin <= t && t < end)) return;
    auto* b = Brain(cs);
    bool& hasNext = Data(cs).combatState.hasNextCombo;
    if (!b || hasNext || !b->HasAttack()) return;
    if (b->GetAttack() != AttackStateEnum::Attack) return;
    b->ClearAttack();
    // Allows one follow-up per entry; OnEnter sets it back to false.
    hasNext = true;
    if (b->CanDashAttack(2.0f)) {
        a.SetBool(ParamValues::DashAttack, true);
    } else {
        // std::max keeps the upper bound at 1 or more if totalCombo was set to 0 or less outside
        // the JSON loader.
        a.SetInt(ParamValues::AttackIndex, eng::Random::Global().Range(0, std::max(1, totalCombo)));
        a.SetBool(ParamValues::Attack, true);
    }
}

// ---- CheckAttackState ------------------------------------------------------------

void CheckAttackState::OnEnter(CharacterState& cs, eng::Animator& a, const Info& info) {
    StateBase::OnEnter(cs, a, info);
    if (auto* b = Brain(cs)) b->ClearAttack();
    if (Ready(cs)) Data(cs).checkAttackState.isAttacked = false;
}

void CheckAttackState::OnUpdate(CharacterState& cs, eng::Animator& a, const Info& info) {
    if (!IsCurrent(cs, info)) return;
    auto* b = Brain(cs);
    bool& attacked = Data(cs).checkAttackState.isAttacked;
    if (!b || !b->HasAttack() || attacked) return;
    // A None request is consumed without setting the flag, so a real one can still follow in this
    // state.
    if (b->GetAttack() == AttackStateEnum::None) {
        b->ClearAttack();
        return;
    }
    // The request itself is not cleared here; the flag keeps it from being answered again until
    // the state is re-entered.
    attacked = true;
    if (b->CanDashAttack(0)) {
        a.SetBool(ParamValues::DashAttack, true);
    } else {
        a.SetInt(ParamValues::AttackIndex, eng::Random::Global().Range(0, 3));
        a.SetBool(ParamValues::Attack, true);
    }
}

// ---- AttackState -----------------------------------------------------------------

void AttackState::OnEnter(CharacterState& cs, eng::Animator& a, const Info& info) {
    StateBase::OnEnter(cs, a, info);
    // Also proves that the character and its state data exist, which the Data calls below need.
    if (!IsCurrent(cs, info)) return;
    Character* c = cs.GetCharacter();
    auto* am = Kovalt::AttackManager::Instance();
    if (am) {
        // The swing this one cuts short: a record that never got armed can
        // never be (its state no longer updates), so it goes back now; an
        // armed one stays live until its window would have closed.
        if (AttackInfo* old = Data(cs).attackState.attackInfo.get();
            old && !old->isRegistered && old->attacker() == c && !old->isFinished) {
            old->isFinished = true;
            am->TurnOffAttackInfo(old);
            auto& list = am->CurrentAttacksMutable();
            list.erase(std::remove(list.begin(), list.end(), old), list.end());
        }
        AttackInfo* rec = am->GetAttackInfoObject();
        Data(cs).attackState.attackInfo = rec;
        // Ties the record to this asset and this character, the pair ClearRecord later compares.
        rec->ResetInfo(this, c);
        auto& list = am->CurrentAttacksMutable();
        // Keeps a reused record from being listed twice.
        if (std::find(list.begin(), list.end(), rec) == list.end()) list.push_back(rec);
    }
    auto* em = EffectManager::Instance();
    auto* brain = c->GetController();
    const eng::Vec3 p = c->transform().position();
    if (em) {
        // The controller's weapon sound needs both a RightWeapon part and a controller; otherwise
        // the hand sound plays.
        const bool weapon = std::find(attackParts.begin(), attackParts.end(), AttackPartEnum::RightWeapon) != attackParts.end();
        em->SpawnSoundSwingsEffect(p, weapon && brain ? brain->weaponFx : SoundType::hand);
    }
    auto* dd = c->damageDetector();
    if (slash != SlashType::None && dd && dd->slashManager && em) {
        if (eng::GameObject* anchor = dd->slashManager->GetPosition(slash))
            em->SpawnSlashEffect(anchor->transform().position(), anchor->transform().rotation(),
                                 dd->slashManager->slashId);
    }
    if (!c->IsPlayer() && dd && dd->isBoss && brain && brain->ClosestTarget() && em) {
        const eng::Vec3 tp = brain->ClosestTarget()->transform().position();
        em->SpawnVibrationSound(tp);
        em->SpawnSkillBossEffect(tp);
    }
}

// Ends this swing's record: marks it finished, turns it off and takes it out of the current
// attacks. The character's reference is dropped first, even if the record turns out to belong to
// another swing by now.
void AttackState::ClearRecord(CharacterState& cs) const {
    auto& ref = Data(cs).attackState.attackInfo;
    AttackInfo* rec = ref.get();
    ref.Reset();
    // The record may have been turned off (a dodge, a dash) and taken for
    // another swing since; only clean up a record that is still this swing's.
    if (!rec || rec->attacker() != cs.GetCharacter() || rec->attack() != this) return;
    rec->isFinished = true;
    if (auto* am = Kovalt::AttackManager::Instance()) {
        am->TurnOffAttackInfo(rec);
        auto& list = am->CurrentAttacksMutable();
        auto it = std::find(list.begin(), list.end(), rec);
        if (it != list.end()) list.erase(it);
    }
}

void AttackState::OnUpdate(CharacterState& cs, eng::Animator& a, const Info& info) {
    if (!IsCurrent(cs, info)) return;
    const float t = info.normalizedTime;
    AttackInfo* rec = Data(cs).attackState.attackInfo.get();
    // Arms the record on the first update inside the window, both ends included; the isRegistered
    // test keeps later frames from doing it again.
    if (startAttackTime <= t && t <= endAttackTime && rec && !rec->isRegistered) {
        rec->Register(this);
        // Seconds left in the window at the rate the state really plays.
        const float rate = std::max(1e-3f, std::fabs(info.speed * info.speedMultiplier * a.speed));
        // With t = 0.25, endAttackTime = 0.5, a length of 2 seconds and a rate of 2, this is 0.25
        // * 2 / 2 = 0.25 seconds from now. The floor of 0.001 on the rate avoids a division by
        // zero when playback is stopped, and fabs keeps the rate positive for reversed playback.
        rec->liveUntil = eng::Time::Now() + double(std::max(0.0f, endAttackTime - t) * info.length / rate);
    }
    if (t > endAttackTime && rec && !rec->isFinished) ClearRecord(cs);
}

void AttackState::OnExit(CharacterState& cs, eng::Animator&, const Info& info) {
    // If another state has been entered meanwhile, attackInfo may already hold the next swing's
    // record, so it is left alone.
    if (!IsCurrent(cs, info)) return;
    ClearRecord(cs);
}

// ---- DashAttackState -------------------------------------------------------------

void DashAttackState::OnEnter(CharacterState& cs, eng::Animator& a, const Info& info) {
    StateBase::OnEnter(cs, a, info);
    done = false;
    a.SetBool(ParamValues::DashAttack, false);
    a.SetBool(ParamValues::Attack, false);
    ShadowTrail(true);
    if (auto* am = Kovalt::AttackManager::Instance()) am->TurnOffAll(cs.GetCharacter());
}

void DashAttackState::OnUpdate(CharacterState& cs, eng::Animator& a, const Info& info) {
    if (!IsCurrent(cs, info) || done) return;
    Character* c = cs.GetCharacter();
    auto* b = c->GetController();
    Character* target = b ? b->ClosestTarget() : nullptr;
    if (!target) return;
    const eng::Vec3 d = target->transform().position() - c->transform().position();
    // Compares squared lengths, so sqrAttack is a plain distance: with 2, a target 3 away gives 9
    // > 4 and the dash goes on, while one 1.5 away gives 2.25 and the attack starts. Since the
    // test is strict, glm::normalize never gets a zero vector.
    if (glm::dot(d, d) > sqrAttack * sqrAttack) {
        c->SetMovementInput(glm::normalize(d));
        c->OnFixedUpdate(1.8f, false);
    } else {
        done = true;
        a.SetBool(ParamValues::Attack, true);
    }
}

void DashAttackState::OnExit(CharacterState& cs, eng::Animator& a, const Info& info) {
    StateBase::OnExit(cs, a, info);
    // Not guarded by IsCurrent, so the trail is switched off even when another state has been
    // entered already.
    ShadowTrail(false);
}

// ---- CheckDodgeState -------------------------------------------------------------

void CheckDodgeState::OnEnter(CharacterState& cs, eng::Animator& a, const Info& info) {
    StateBase::OnEnter(cs, a, info);
    if (auto* b = Brain(cs)) b->ClearAction();
    if (Ready(cs)) Data(cs).checkDodgeState.isDodged = false;
}

void CheckDodgeState::OnUpdate(CharacterState& cs, eng::Animator&, const Info& info) {
    if (!IsCurrent(cs, info)) return;
    auto* b = Brain(cs);
    bool& dodged = Data(cs).checkDodgeState.isDodged;
    if (!b || !b->HasAction() || dodged) return;
    // Other actions stay pending; only Dodge is consumed here.
    if (b->GetAction() != ActionStateEnum::Dodge) return;
    dodged = true;
    if (auto* anim = cs.GetCharacter()->characterAnimator()) anim->OnDodge();
    b->ClearAction();
}

// ---- DodgeState ------------------------------------------------------------------

void DodgeState::OnEnter(CharacterState& cs, eng::Animator& a, const Info& info) {
    StateBase::OnEnter(cs, a, info);
    Character* c = cs.GetCharacter();
    if (!Ready(cs)) return;
    auto* b = c->GetController();
    Data(cs).dodgeState.direction = b ? b->GetMoveDirection() : eng::Vec3(0);
    ShadowTrail(true);
    if (auto* em = EffectManager::Instance()) em->SpawnDashSound(c->transform().position());
    if (auto* am = Kovalt::AttackManager::Instance()) am->TurnOffAll(c);
}

void DodgeState::OnUpdate(CharacterState& cs, eng::Animator&, const Info& info) {
    if (!IsCurrent(cs, info)) return;
    Character* c = cs.GetCharacter();
    auto* b = c->GetController();
    eng::Vec3& dir = Data(cs).dodgeState.direction;
    if (b) {
        const eng::Vec3 m = b->GetMoveDirection();
        // Zero input keeps the last direction: a dodge begun along (1, 0, 0) goes on that way
        // after the input is released, while new input steers it.
        if (glm::dot(m, m) > 0) dir = m;
    }
    if (glm::dot(dir, dir) > 0) {
        c->SetMovementInput(dir);
        c->OnFixedUpdate(1.7f, false);
    }
}

void DodgeState::OnExit(CharacterState&, eng::Animator&, const Info&) { ShadowTrail(false); }

// ---- CheckDamageState ------------------------------------------------------------

void CheckDamageState::OnEnter(CharacterState& cs, eng::Animator& a, const Info& info) {
    StateBase::OnEnter(cs, a, info);
}

void CheckDamageState::OnUpdate(CharacterState& cs, eng::Animator&, const Info& info) {
    if (!IsCurrent(cs, info)) return;
    Character* c = cs.GetCharacter();
    // The exemption needs both: for a character other than the player, ignorePlayer has no effect.
    if (auto* dd = c->damageDetector()) dd->CheckOpponentAttack(false, ignorePlayer && c->IsPlayer());
}

}  // namespace Kovalt::StateMachine
