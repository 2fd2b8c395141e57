#include "game/Controller/CharacterAnimator.h"

#include "engine/anim/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/platform/Random.h"
#include "game/Controller/Character.h"
#include "game/Controller/DamageDetector.h"
#include "game/Core/ParamValues.h"
#include "game/Core/Trail_manager.h"
#include "game/Manager/EffectManager.h"
#include "game/Manager/GameplayManager.h"

namespace Kovalt::Controller {

using Kovalt::Manager::EffectManager;
using Kovalt::Manager::GameplayManager;

void CharacterAnimator::Awake() {
    first = true;
    _animator = GetComponent<eng::Animator>();
    _character = GetComponent<Character>();
}

void CharacterAnimator::OnEnable() {
    if (!_animator) _animator = GetComponent<eng::Animator>();
    if (!_character) _character = GetComponent<Character>();
    WriteWeapon();
}

void CharacterAnimator::WriteWeapon() {
    if (!_animator || !_character) return;
    Kovalt::Controller::Controller* brain = _character->GetController();
    if (!brain) brain = GetComponent<Kovalt::Controller::Controller>();
    if (!brain) return;
    _animator->SetInt(ParamValues::Weapon_int, brain->weaponId);
    _animator->SetFloat(ParamValues::Weapon_float, float(brain->weaponId));
}

void CharacterAnimator::UpdateState() {
    if (!_animator || !_character) return;
    const Character& c = *_character;
    const float dt = eng::Time::DeltaTime();
    _animator->SetFloat(ParamValues::Target, c.rotationSettings._useControlRotation ? 1.0f : 0.0f);
    _animator->SetFloat(ParamValues::HorizontalSpeed,
                        glm::length(c.HorizontalVelocity()) / c.movementSettings.MaxHorizontalSpeed);
    _animator->SetFloat(ParamValues::VerticalSpeed, c.Velocity().y / c.movementSettings.JumpSpeed);
    _animator->SetBool(ParamValues::IsGrounded, c.IsGrounded());
    _animator->SetFloat(ParamValues::Hor, c.Hor(), 0.1f, dt);
    _animator->SetFloat(ParamValues::Ver, c.Ver(), 0.1f, dt);
}

int CharacterAnimator::ReactionIndex(ReactionPosition rPos, ReactionDirection rDir) {
    using P = ReactionPosition;
    using D = ReactionDirection;
    switch (rPos) {
        case P::High:
            switch (rDir) {
                case D::Front: return 3;
                case D::Back: return eng::Random::Global().Range(0, 2);
                case D::Left: return 2;
                case D::Right: return 4;
                case D::Up: return 5;
                case D::Down: return 0;
            }
            return 0;
        case P::Mid:
            if (rDir == D::Left) return 9;
            if (rDir == D::Right) return 10;
            return 8;
        case P::Low:
            if (rDir == D::Back || rDir == D::Right) return 7;
            return 6;
    }
    return 0;
}

// The afterimages follow the hero's dash: begun by the dash run's event,
// ended by the strike's, and also by whatever cuts the dash short (a blow
// taken, a dodge, death), or they would trail the hero from then on.
// Enemies dash too; the afterimages are the hero's alone.
bool CharacterAnimator::DrivesTrail() const { return _character && _character->IsPlayer(); }

void CharacterAnimator::StopHeroTrail() {
    if (!DrivesTrail()) return;
    if (auto* trails = Trail_manager::Instance()) trails->IsPlaying = false;
}

void CharacterAnimator::PlayReaction(ReactionPosition rPos, ReactionDirection rDir) {
    StopHeroTrail();
    if (!applyReaction || !_animator) return;
    _animator->CrossFade(ParamValues::Reactions[size_t(ReactionIndex(rPos, rDir))], normalizedTime);
}

void CharacterAnimator::OnDodge() {
    StopHeroTrail();
    if (_animator) _animator->CrossFade("Dodge", normalizedTime);
}

void CharacterAnimator::OnDeath() {
    StopHeroTrail();
    if (_animator && _animator->enabled()) _animator->SetEnabled(false);
}

void CharacterAnimator::OnRevive() {
    if (!_animator || _animator->enabled()) return;
    _animator->SetEnabled(true);
    _animator->Rebind();
    WriteWeapon();
}

eng::Vec3 CharacterAnimator::GetLeftFootPosition() const {
    return _animator ? _animator->GetLeftFootPosition() : transform().position();
}
eng::Vec3 CharacterAnimator::GetRightFootPosition() const {
    return _animator ? _animator->GetRightFootPosition() : transform().position();
}
eng::Vec3 CharacterAnimator::GetFootPosition() const {
    return (GetLeftFootPosition() + GetRightFootPosition()) * 0.5f;
}

void CharacterAnimator::BeginWeaponTrail_Event() {
    if (_character && _character->damageDetector()) _character->damageDetector()->TurnWeaponTrail(true);
}
void CharacterAnimator::EndWeaponTrail_Event() {
    if (_character && _character->damageDetector()) _character->damageDetector()->TurnWeaponTrail(false);
}
void CharacterAnimator::BeginShadowTrail_Event() {
    if (!DrivesTrail()) return;
    if (auto* trails = Trail_manager::Instance()) trails->IsPlaying = true;
}
void CharacterAnimator::EndShadowTrail_Event() { StopHeroTrail(); }
void CharacterAnimator::Shoot() {
    if (_character && _character->GetController()) _character->GetController()->FireRocket();
}

void CharacterAnimator::Landing_Event() {
    const bool hero = _character && _character->IsPlayer();
    if (!first || hero) {
        if (auto* em = EffectManager::Instance()) {
            eng::Vec3 p = GetFootPosition();
            p.y = transform().position().y;
            em->SpawnJumpEffect(p);
            auto* gm = GameplayManager::Instance();
            if (!gm || (!gm->OnMainMenu && !gm->OnSkinMenu)) em->SpawnLandingSoundEffect(transform().position());
        }
    }
    first = false;
}

bool CharacterAnimator::OnAnimationEvent(std::string_view name, float, int, std::string_view) {
    if (name == "FootL") FootL();
    else if (name == "FootR") FootR();
    else if (name == "Hit") Hit();
    else if (name == "BeginWeaponTrail_Event") BeginWeaponTrail_Event();
    else if (name == "EndWeaponTrail_Event") EndWeaponTrail_Event();
    else if (name == "BeginShadowTrail_Event") BeginShadowTrail_Event();
    else if (name == "EndShadowTrail_Event") EndShadowTrail_Event();
    else if (name == "Shoot") Shoot();
    else if (name == "Landing_Event") Landing_Event();
    else if (name == "Land") Land();
    else return false;
    return true;
}

}  // namespace Kovalt::Controller
