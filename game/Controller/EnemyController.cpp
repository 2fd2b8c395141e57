/*
 * Steers an enemy from the spot it has been granted. GrantTargetPosition stores the spot and the
 * leave to strike, OnFreeControl turns the spot into movement input, and OnCharacterUpdate picks
 * the target, runs the attack timer and turns the view by the inputDirection that OnFreeControl
 * left behind. Until the first grant the enemy neither walks nor attacks, but its fall is still
 * checked.
 */
#include "game/Controller/EnemyController.h"

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/platform/Random.h"
#include "game/Controller/Character.h"
#include "game/Controller/DamageDetector.h"
#include "game/Controller/Projectiles.h"
#include "game/Core/AttackManager.h"
#include "game/Manager/CharacterManager.h"
#include "game/Manager/EffectManager.h"

namespace Kovalt::Controller {

using Kovalt::Manager::CharacterManager;

void EnemyController::Init() {
    Controller::Init();
    // With the default limits a ranged enemy waits a random 0 to 0.3 seconds first, which spreads
    // the opening shots of several that appear together.
    _time = IsLargeRangeWeapon() ? eng::Random::Global().Range(0.0f, maxRequestAttackTime - minRequestAttackTime) : 0.0f;
}

// A thrower brings its shots along, built now rather than mid-fight, and
// every enemy its share of the fight's effects.
void EnemyController::Start() {
    if (auto* em = Manager::EffectManager::Instance()) em->ReserveForEnemy();
    if (auto* am = Kovalt::AttackManager::Instance()) am->ReserveForFighter();
    if (IsLargeRangeWeapon()) ReserveShots(world(), weaponId, kShotReserve, kShotReserveMost);
}

void EnemyController::GrantTargetPosition(const eng::Vec3& pos, bool _canAttack) {
    targetPositon = pos;
    hasTarget = true;
    canAttack = _canAttack;
}

void EnemyController::OnCharacterUpdate() {
    Character* body = GetCharacter();
    if (!body) return;
    // Tested before hasTarget, so an enemy that drops out of the level takes its damage even if it
    // was never granted a spot.
    if (body->transform().position().y < -10) {
        if (body->damageDetector()) body->damageDetector()->TakeDamageMyself();
        return;
    }
    if (!hasTarget) return;
    auto* cm = CharacterManager::Instance();
    Character* hero = cm ? cm->GetClosestCharacter(false, body->transform().position()) : nullptr;
    SetClosestTarget(hero);
    CheckAttack(hero);
    const eng::Vec2 cr = body->GetControlRotation();
    body->SetControlRotation(eng::Vec2(cr.x - inputDirection.y * ControlRotationSensitivity,
                                       cr.y + inputDirection.x * ControlRotationSensitivity));
}

void EnemyController::CheckAttack(Character* hero) {
    // The timer rests at zero until a request goes out, so a melee enemy that fails the test below
    // tries again on the next update.
    _time = std::max(0.0f, _time - eng::Time::DeltaTime());
    if (_time > 0) return;
    bool request = false;
    if (IsLargeRangeWeapon()) {
        request = hero != nullptr;
    } else if (hero && canAttack) {
        const eng::Vec3 d = hero->transform().position() - GetCharacter()->transform().position();
        // 6 is a squared distance, about 2.45 units. The roll passes roughly half the time, and
        // three attacks already in the buffer rule out another.
        request = glm::dot(d, d) < 6.0f && eng::Random::Global().Range(0, 100) < 50 && attackBuffer.size() <= 2;
    }
    if (!request) return;
    RequestAttack();
    _time = eng::Random::Global().Range(minRequestAttackTime, maxRequestAttackTime);
}

void EnemyController::OnFreeControl() {
    if (!hasTarget) return;
    Character* body = GetCharacter();
    if (!body) return;
    auto* cm = CharacterManager::Instance();
    Character* hero = cm ? cm->player() : nullptr;
    if (!hero || hero->IsDied) {
        body->SetMovementInput(eng::Vec3(0));
        return;
    }
    const eng::Vec3 d = targetPositon - body->transform().position();
    // Within one unit the input shrinks with the distance, easing the enemy into its spot: 5 units
    // away gives length 1, 0.4 units gives 0.4.
    inputVelocity = std::min(glm::length(d), 1.0f);
    inputDirection = inputVelocity * eng::math::Normalized(d);
    body->SetMovementInput(inputDirection);
}

void EnemyController::FireRocket() {
    auto* cm = CharacterManager::Instance();
    Character* hero = cm ? cm->player() : nullptr;
    Character* body = GetCharacter();
    if (!hero || !body || !body->damageDetector()) return;
    const eng::Vec3 p = hero->transform().position();
    if (weaponId == 5)
        body->damageDetector()->ThrowKnife(p + eng::Vec3(0, 0.2f, 0));
    else if (weaponId == 4)
        body->damageDetector()->FireRocket(p);
}

}  // namespace Kovalt::Controller
