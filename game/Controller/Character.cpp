#include "game/Controller/Character.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/physics/CharacterController.h"
#include "game/Controller/CharacterAnimator.h"
#include "game/Controller/CharacterStateData.h"
#include "game/Controller/DamageDetector.h"
#include "game/Controller/MapManager.h"
#include "game/Controller/MapModule.h"
#include "game/Controller/PlayerController.h"
#include "game/Core/AttackManager.h"
#include "game/Manager/CharacterManager.h"
#include "game/Manager/EffectManager.h"
#include "game/Manager/GameplayManager.h"
#include "game/Manager/GuiManager.h"

namespace Kovalt::Controller {

using Kovalt::Manager::CharacterManager;
using Kovalt::Manager::EffectManager;
using Kovalt::Manager::GameplayManager;

namespace {
eng::Vec3 Flat(eng::Vec3 v) {
    v.y = 0;
    return eng::math::Normalized(v);
}
}  // namespace

void Character::Awake() {
    if (!controller_) controller_ = GetComponent<Kovalt::Controller::Controller>();
    if (controller_) {
        controller_->Init();
        controller_->SetCharacter(this);
    }
    isPlayer_ = dynamic_cast<PlayerController*>(controller_) != nullptr;
    characterController_ = GetComponent<eng::CharacterController>();
    characterAnimator_ = GetComponent<CharacterAnimator>();
    characterStateData_ = GetComponent<CharacterStateData>();
    if (!damageDetector_) damageDetector_ = GetComponent<DamageDetector>();
    if (damageDetector_) {
        damageDetector_->SetCharacter(this);
        damageDetector_->Init();
        // A detector woken before this body could not tell hero from enemy yet.
        if (damageDetector_->isActiveAndEnabled()) damageDetector_->CheckHeroData();
    }
}

void Character::Start() {
    if (characterController_ && !characterController_->enabled()) characterController_->SetEnabled(true);
}

void Character::Update() {
    if (IsDied) {
        SetMovementInput(eng::Vec3(0));
        return;
    }
    if (controller_) controller_->OnCharacterUpdate();
}

void Character::FixedUpdate() {
    if (IsDied) return;
    if (controller_) controller_->OnCharacterFixedUpdate();
    if (damageDetector_ && !IsDied) damageDetector_->OnFixedUpdate();
}

eng::Vec3 Character::Velocity() const { return characterController_ ? characterController_->velocity() : eng::Vec3(0); }
eng::Vec3 Character::HorizontalVelocity() const {
    eng::Vec3 v = Velocity();
    v.y = 0;
    return v;
}
eng::Vec3 Character::VerticalVelocity() const { return eng::Vec3(0, Velocity().y, 0); }
float Character::Hor() const {
    return glm::dot(Velocity(), Flat(transform().right())) / movementSettings.MaxHorizontalSpeed;
}
float Character::Ver() const {
    return glm::dot(Velocity(), Flat(transform().forward())) / movementSettings.MaxHorizontalSpeed;
}

void Character::SetMovementInput(const eng::Vec3& movementInput) {
    const bool zero = glm::dot(movementInput, movementInput) == 0;
    if (zero && _hasMovementInput) _lastMovementInput = _movementInput;
    _movementInput = movementInput;
    _hasMovementInput = !zero;
}

eng::Vec3 Character::GetMovementDirection() const {
    eng::Vec3 d = _hasMovementInput ? _movementInput : _lastMovementInput;
    if (glm::dot(d, d) > 1) d = glm::normalize(d);
    return d;
}

void Character::UpdateHorizontalSpeed() {
    eng::Vec3 in = _movementInput;
    if (glm::dot(in, in) > 1) in = glm::normalize(in);
    _targetHorizontalSpeed = glm::length(in) * movementSettings.MaxHorizontalSpeed * boostSpeed;
    const float rate = _hasMovementInput ? movementSettings.Acceleration : movementSettings.Decceleration;
    _horizontalSpeed = eng::math::MoveTowards(_horizontalSpeed, _targetHorizontalSpeed, rate * eng::Time::DeltaTime());
}

void Character::UpdateVerticalSpeed() {
    const float dt = eng::Time::DeltaTime();
    if (isGrounded_) {
        _verticalSpeed = -gravitySettings.GroundedGravity;
        if (_jumpInput) {
            _jumpInput = false;
            isGrounded_ = false;
            _verticalSpeed = movementSettings.JumpSpeed;
        }
        return;
    }
    if (!_jumpInput && _verticalSpeed > 0)
        _verticalSpeed =
            eng::math::MoveTowards(_verticalSpeed, -gravitySettings.MaxFallSpeed, movementSettings.JumpAbortSpeed * dt);
    _verticalSpeed = eng::math::MoveTowards(_verticalSpeed, -gravitySettings.MaxFallSpeed, gravitySettings.Gravity * dt);
}

void Character::OnFixedUpdate(float boost, bool orientRotationToTarget) { UpdateState(boost, orientRotationToTarget); }

void Character::UpdateState(float boost, bool orientRotationToTarget) {
    const float dt = eng::Time::DeltaTime();
    UpdateHorizontalSpeed();
    UpdateVerticalSpeed();
    const eng::Vec3 movement = _horizontalSpeed * GetMovementDirection() * boost + _verticalSpeed * eng::Vec3(0, 1, 0);
    if (characterController_ && characterController_->isActiveAndEnabled()) characterController_->Move(movement * dt);

    eng::Vec3 facing(movement.x, 0, movement.z);
    bool flag = orientRotationToTarget;
    Character* target = controller_ ? controller_->ClosestTarget() : nullptr;
    if (orientRotationToTarget && target) {
        facing = Flat(target->transform().position() - transform().position());
        flag = true;
    }
    OrientToTargetRotation(facing, 1, flag);

    const bool groundedNow = characterController_ && characterController_->isGrounded();
    if (!isGrounded_ && groundedNow) {
        if (onlyForward) {
            if (auto* gm = GameplayManager::Instance())
                if (MapManager* map = gm->mapManager.get()) map->LoadNextModule();
        }
        onlyForward = false;
    }
    isGrounded_ = groundedNow;
    if (characterAnimator_) characterAnimator_->UpdateState();
}

void Character::OrientToTargetRotation(const eng::Vec3& horizontalMovement, float boost, bool orientRotationToTarget) {
    const float dt = eng::Time::DeltaTime();
    const RotationSettings& rs = rotationSettings;
    if (rs._orientRotationToMovement && glm::dot(horizontalMovement, horizontalMovement) > 0) {
        float ratio = _targetHorizontalSpeed > 0 ? eng::math::Clamp01(_horizontalSpeed / _targetHorizontalSpeed) : 1.0f;
        float speed = rs.MaxRotationSpeed + (rs.MinRotationSpeed - rs.MaxRotationSpeed) * ratio;
        eng::Quat to = eng::math::LookRotation(glm::normalize(horizontalMovement), eng::Vec3(0, 1, 0));
        transform().SetRotation(eng::math::RotateTowards(transform().rotation(), to, speed * dt * boost));
        return;
    }
    Character* target = controller_ ? controller_->ClosestTarget() : nullptr;
    if (rs._useControlRotation && target && orientRotationToTarget) {
        eng::Vec3 d = Flat(target->transform().position() - transform().position());
        if (glm::dot(d, d) > 0) {
            eng::Quat to = eng::math::LookRotation(d, eng::Vec3(0, 1, 0));
            transform().SetRotation(eng::math::RotateTowards(transform().rotation(), to, rs.MaxRotationSpeed * dt * boost));
        }
    }
}

void Character::OnFreeControl() {
    if (onlyForward) {
        boostSpeed = 2;
        SetMovementInput(eng::Vec3(0, 0, 1));
        return;
    }
    boostSpeed = 1;
    if (controller_) controller_->OnFreeControl();
}

void Character::SetJumpInput(bool jumpInput) {
    _jumpInput = jumpInput;
    if (jumpInput) onlyForward = true;
    if (auto* em = EffectManager::Instance()) em->SpawnJumpUpSoundEffect(transform().position());
}

void Character::SetControlRotation(const eng::Vec2& v) {
    float pitch = std::fmod(v.x, 360.0f);
    pitch = std::clamp(pitch, rotationSettings.MinPitchAngle, rotationSettings.MaxPitchAngle);
    float yaw = std::fmod(v.y, 360.0f);
    _controlRotation = eng::Vec2(pitch, yaw);
}

void Character::OnDeath(const eng::Vec3& velocity) {
    if (IsDied) return;
    IsDied = true;
    if (characterController_ && characterController_->enabled()) characterController_->SetEnabled(false);
    if (characterAnimator_) characterAnimator_->OnDeath();
    if (damageDetector_) damageDetector_->TurnOnRagdoll(velocity);
    auto* gm = GameplayManager::Instance();
    auto* cm = CharacterManager::Instance();
    if (isPlayer_) {
        if (auto* gui = Kovalt::Manager::GuiManager::Instance()) gui->lastPlayer = this;
        if (cm) cm->SetPlayer(nullptr);
        if (gm) gm->OnEndGame(false);
    } else {
        if (gm) ++gm->levelStats().kills;
        if (MapManager* map = gm ? gm->mapManager.get() : nullptr) {
            if (MapModule* module = map->GetCurrentModule()) module->OnCharacterDeath();
            map->CanNextModule();
        }
        if (cm) cm->RemoveEnemy(this);
    }
    if (auto* am = Kovalt::AttackManager::Instance()) am->TurnOffAll(this);
}

void Character::OnRevive() {
    if (!IsDied) return;
    auto* gm = GameplayManager::Instance();
    if (gm) gm->isEnded = false;
    if (gm && isPlayer_) ++gm->levelStats().revives;
    IsDied = false;
    if (MapManager* map = gm ? gm->mapManager.get() : nullptr)
        if (MapModule* module = map->GetCurrentModule()) transform().SetPosition(module->PlayerPosition());
    if (characterController_ && !characterController_->enabled()) characterController_->SetEnabled(true);
    if (characterAnimator_) characterAnimator_->OnRevive();
    if (damageDetector_) {
        damageDetector_->TurnOffRagdoll();
        damageDetector_->OnRevive();
    }
    if (!isPlayer_) return;
    if (auto* cm = CharacterManager::Instance()) cm->SetPlayer(this);
    // The last enemies of the last section may have fallen while the hero
    // was down; their win was held back by the death and is due now (else
    // the level could never end).
    if (MapManager* map = gm ? gm->mapManager.get() : nullptr)
        if (MapModule* module = map->GetCurrentModule(); module && module->isLastModule && module->CanNextModule())
            map->CanNextModule();
}

void Character::SetIdAndUpdateData(int id) {
    if (id >= 0) Id = id;
    if (!damageDetector_) damageDetector_ = GetComponent<DamageDetector>();
    if (damageDetector_) damageDetector_->CheckPlayerData(Id);
}

void Character::PickUpItem(ItemType type) {
    const eng::Vec3 p = transform().position();
    auto* em = EffectManager::Instance();
    auto* gm = GameplayManager::Instance();
    eng::Transform* parent = &transform();
    switch (type) {
        case ItemType::Attack:
            if (em) em->SpawnItemAttackEffect(p, parent);
            if (gm) gm->itemProperties().SetAttack();
            break;
        case ItemType::Shield:
            if (em) em->SpawnItemShieldEffect(p, parent);
            if (damageDetector_) damageDetector_->OnPickUpShield();
            break;
        case ItemType::Health:
            if (em) em->SpawnItemHealthEffect(p, parent);
            if (damageDetector_) damageDetector_->OnPickUpHealth();
            break;
        case ItemType::Coin:
            if (em) em->SpawnItemCoinEffect(p, parent);
            if (gm) gm->itemProperties().SetCoin();
            break;
    }
}

}  // namespace Kovalt::Controller
