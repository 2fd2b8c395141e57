/*
 * Settles what a blow does to a fighter's body. Melee hits are found by matching the limb
 * colliders in collidingParts against the attack manager's current attacks; projectile hits arrive
 * with their damage already set. Both drain the shield before health, but a melee kill calls
 * Character::OnDeath at once, while other deaths wait in deathEvents for OnFixedUpdate. Init must
 * run first, since it fills the renderer list used by the hit flash and the collider list that the
 * ragdoll switches walk. The component also launches the fighter's own rockets and knives.
 */
#include "game/Controller/DamageDetector.h"

#include "game/Manager/SlashManager.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Layers.h"
#include "engine/core/Time.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/platform/Random.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/SkinnedBody.h"
#include "game/Controller/Character.h"
#include "game/Controller/CharacterAnimator.h"
#include "game/Controller/TriggerDetector.h"
#include "game/Controller/Projectiles.h"
#include "game/Core/AssetManager.h"
#include "game/Core/AttackManager.h"
#include "game/Core/HealthBarView.h"
#include "game/Core/ParamValues.h"
#include "game/Core/WeaponInfo.h"
#include "game/Manager/DataManager.h"
#include "game/Manager/EffectManager.h"
#include "game/Manager/GameplayManager.h"
#include "game/Utility/ObjectPool.h"
#include "game/Core/GameLayers.h"

namespace Kovalt::Controller {

using Kovalt::Manager::DataManager;
using Kovalt::Manager::EffectManager;
using Kovalt::Manager::GameplayManager;
using Kovalt::Manager::RoundHalfEven;

namespace {
constexpr const char* kBodyPartsTag = "BodyParts";
constexpr const char* kAvoiderTag = "Avoider";

// NameToLayer gives a negative number for an unknown name; the built-in layer number then stands
// in.
int LayerOf(const char* name, int fallback) {
    int l = eng::Layers::NameToLayer(name);
    return l < 0 ? fallback : l;
}
// The bounds are sorted because DirectionToVector passes pairs such as (-0.8, -1) with the larger
// one first.
float Rnd(float a, float b) { return eng::Random::Global().Range(std::min(a, b), std::max(a, b)); }
}  // namespace

// ---- set-up and stats -----------------------------------------------------------

void DamageDetector::Init() {
    InitRagdollParts();
    // Emptied first so that a repeated Init does not keep renderers of an earlier body.
    skinnedMeshRenderers.clear();
    std::vector<eng::SkinnedBody*> bodies;
    gameObject()->GetComponentsInChildren(bodies);
    // Two skinned bodies may name the same renderer, so each one is listed once.
    for (eng::SkinnedBody* b : bodies)
        for (eng::MeshRenderer* r : b->parts())
            if (std::find(skinnedMeshRenderers.begin(), skinnedMeshRenderers.end(), r) == skinnedMeshRenderers.end())
                skinnedMeshRenderers.push_back(r);
    if (bodies.empty()) gameObject()->GetComponentsInChildren(skinnedMeshRenderers);  // a body without a skin
    // Start from black emission, the same colour Update restores when a flash ends.
    SetEmission(eng::Color(0, 0, 0, 1));
    if (!healthBar_) healthBar_ = gameObject()->GetComponentInChildren<Kovalt::HealthBarView>();
    if (!slashManager) slashManager = gameObject()->GetComponentInChildren<Kovalt::Manager::SlashManager>();
    if (shieldEffect && shieldEffect->activeSelf()) shieldEffect->SetActive(false);
}

void DamageDetector::CheckPlayerData(int Id) {
    auto* dm = DataManager::Instance();
    // Without a data manager the attack and health already set stay in force.
    if (!dm) return;
    attack = dm->GetHeroAttack(Id);
    health = maxHealth = dm->GetHeroHealth(Id);
}

void DamageDetector::CheckHeroData() {
    if (!character_) return;
    // No table is read for the hero here: CheckPlayerData supplies those values, and whatever
    // health holds at this moment becomes the full mark.
    if (character_->IsPlayer()) {
        maxHealth = health;
        return;
    }
    auto* dm = DataManager::Instance();
    if (!dm) return;
    // A fighter without a controller counts as unbuffed.
    const bool buff = character_->GetController() && character_->GetController()->IsBuffAttack();
    if (isBoss) {
        attack = dm->GetBossAttack(buff);
        health = dm->GetBossHealth(buff);
    } else {
        attack = dm->GetEnemyAttack(buff);
        health = dm->GetEnemyHealth(buff);
    }
    maxHealth = health;
}

void DamageDetector::OnEnable() {
    // Contacts booked before the object was switched off must not count as touches now.
    collidingParts.clear();
    CheckHeroData();
}

void DamageDetector::OnDisable() {
    // A flash stops with the object, as a routine would.
    flashCount_ = 0;
}

void DamageDetector::RefreshHealthBar() {
    if (!healthBar_) return;
    const float amount = maxHealth != 0 ? float(health) / float(maxHealth) : 0.0f;
    // A full shield is half of maxHealth, as OnPickUpShield sets it. With maxHealth 100, health 25
    // and shield 50 the bar gets 0.25 and 1.0. A maxHealth of 0 or 1 makes h zero, hence the
    // second guard against division.
    const int h = maxHealth / 2;
    const float shieldAmount = h != 0 ? float(shield) / float(h) : 0.0f;
    healthBar_->UpdateHealthBar(amount, shieldAmount);
}

void DamageDetector::OnFixedUpdate() {
    if (deathEvents.empty() || !character_) return;
    // Several deaths may have queued up since the last step. The first one gives the push and the
    // rest are dropped, so OnDeath runs once for the batch. The queue is emptied before the call,
    // so a death queued during OnDeath is kept for the next step.
    eng::Vec3 v = deathEvents.front();
    deathEvents.clear();
    character_->OnDeath(v);
}

// ---- melee hits ---------------------------------------------------------------

bool DamageDetector::CheckOpponentAttack(bool block, bool ingorePlayer) {
    auto* am = Kovalt::AttackManager::Instance();
    // This also covers a missing manager, which CheckAttack does not test for once there are
    // contacts.
    if (!am || am->CurrentAttacks().empty()) return false;
    return CheckAttack(block, ingorePlayer);
}

bool DamageDetector::CheckAttack(bool block, bool ingorePlayer) {
    // Nothing touches this fighter's body: no attack can land (most frames).
    if (collidingParts.empty()) return false;
    auto* am = Kovalt::AttackManager::Instance();
    const auto& list = am->CurrentAttacks();
    // The first attack that passes all tests is applied and ends the search, so one call lands at
    // most one blow; others in the list have to wait for a later call.
    for (size_t i = 0; i < list.size(); ++i) {
        AttackInfo* info = list[i];
        // With ingorePlayer set, attacks marked canDodge pass through this fighter.
        if (ingorePlayer && info->canDodge) continue;
        // Only attacks that need a limb contact are settled here.
        if (!info->mustCollide) continue;
        if (!CheckAttackIsValid(info)) continue;
        TriggerDetector* hit = nullptr;
        if (CheckCollide(info, hit) == AttackPartEnum::None) continue;
        TakeDamage(hit, info, false);
        return true;
    }
    return false;
}

// Once this returns true the attacker is known to be non-null, alive and equipped with a
// DamageDetector, which CheckCollide and TakeDamage build on.
bool DamageDetector::CheckAttackIsValid(const AttackInfo* info) const {
    if (!info) return false;
    Character* attacker = info->attacker();
    if (!attacker || attacker->IsDied) return false;
    if (!info->isRegistered || info->isFinished) return false;
    // maxHit caps the blows of one attack over all its victims together. With maxHit 3, a fourth
    // defender is refused.
    if (info->currentHit >= info->maxHit) return false;
    if (attacker == character_) return false;
    // TakeDamage adds each victim to this list, so a limb that stays inside the body for several
    // frames hurts it once per attack.
    if (std::find(info->registeredTargers.begin(), info->registeredTargers.end(), this) != info->registeredTargers.end())
        return false;
    DamageDetector* other = attacker->damageDetector();
    if (!other || other->TeamID == TeamID) return false;
    return true;
}

AttackPartEnum DamageDetector::CheckCollide(const AttackInfo* info, TriggerDetector*& hitTigger) const {
    hitTigger = nullptr;
    DamageDetector* atk = info->attacker() ? info->attacker()->damageDetector() : nullptr;
    if (!atk) return AttackPartEnum::None;
    // The volume belongs to this defender and the colliders in its list to others. A hit needs one
    // of those colliders to sit on the very object that the attacker registered for an attacking
    // part. The first match wins, and its volume becomes the place of the hit.
    for (const auto& [volume, list] : collidingParts) {
        for (eng::Collider* x : list) {
            for (AttackPartEnum p : *info->attackParts()) {
                if (p == AttackPartEnum::None) continue;
                eng::GameObject* limb = atk->GetBobyPartByAttackType(p);
                if (limb && x && limb == x->gameObject()) {
                    hitTigger = volume;
                    return p;
                }
            }
        }
    }
    return AttackPartEnum::None;
}

eng::GameObject* DamageDetector::GetBobyPartByAttackType(AttackPartEnum attackPart) const {
    // The enum value serves as an array index, so values outside the table give null.
    const int i = int(attackPart);
    if (i < 0 || i >= kAttackPartCount) return nullptr;
    return BodyPartsRef.parts[size_t(i)].get();
}

// The blow's direction, as seen from a defender facing the attacker, turned
// into this defender's own frame.
ReactionDirection DamageDetector::ToDefenderFrame(ReactionDirection d, const eng::Vec3& F, const eng::Vec3& Df,
                                         const eng::Vec3& Dr) {
    using D = ReactionDirection;
    // Vertical blows look the same from every side and need no turning.
    if (d == D::Up || d == D::Down) return d;
    // F is the attacker's forward; a and b measure it along the defender's forward and right. When
    // a is positive both look the same way, so the blow comes from behind. When b is positive the
    // attacker looks toward the defender's right and so strikes from the left.
    const float a = glm::dot(F, Df), b = glm::dot(F, Dr);
    if (std::fabs(a) > std::fabs(b)) {
        // Face to face is the case the attack data is written for, so the direction stands.
        if (a <= 0) return d;
        // Struck from behind: with F and Df both (0,0,1), a is 1 and b is 0, and Front becomes
        // Back.
        switch (d) {
            case D::Front: return D::Back;
            case D::Back: return D::Front;
            case D::Left: return D::Right;
            case D::Right: return D::Left;
            default: return d;
        }
    }
    // Quarter turn for an attacker on the defender's left: Front becomes Left. An exact tie of a
    // and b also ends in one of the two side cases.
    if (b > 0) {
        switch (d) {
            case D::Front: return D::Left;
            case D::Back: return D::Right;
            case D::Left: return D::Front;
            case D::Right: return D::Back;
            default: return d;
        }
    }
    // The opposite quarter turn, for an attacker on the right: Front becomes Right.
    switch (d) {
        case D::Front: return D::Right;
        case D::Back: return D::Left;
        case D::Left: return D::Back;
        case D::Right: return D::Front;
        default: return d;
    }
}

void DamageDetector::TakeDamage(TriggerDetector* hit, AttackInfo* info, bool) {
    // These two entries are what CheckAttackIsValid reads to refuse this attack to the same victim
    // and to stop it at maxHit.
    info->currentHit += 1;
    info->registeredTargers.push_back(this);
    Character* attacker = info->attacker();

    const eng::Vec3 F = eng::math::Normalized(attacker->transform().forward());
    const eng::Vec3 Df = eng::math::Normalized(transform().forward());
    const eng::Vec3 Dr = eng::math::Normalized(transform().right());
    const ReactionDirection d = ToDefenderFrame(info->reactionDirection, F, Df, Dr);

    auto* gm = GameplayManager::Instance();
    const bool heroDefends = character_ && character_->IsPlayer();
    // The hero plays no hit reaction here; other fighters do, and being hit adds to the combo.
    if (heroDefends) {
        if (gm) gm->RefeshCombo(true);
        if (gm) ++gm->levelStats().hitsTaken;
    } else {
        if (character_ && character_->characterAnimator())
            character_->characterAnimator()->PlayReaction(info->reactionPosition, d);
        if (gm) gm->AddCombo();
    }

    // Effects appear at the touched volume, or at the body's root when no volume is given.
    const eng::Vec3 p = hit ? hit->transform().position() : transform().position();
    if (auto* em = EffectManager::Instance()) {
        em->SpawnHitEffect(p);
        auto* atkBrain = attacker->GetController();
        // The impact sound follows the attacker's weapon, the cry follows the defender's voice.
        em->SpawnSoundHitEffect(p, atkBrain ? atkBrain->weaponFx : SoundType::hand);
        auto* brain = character_ ? character_->GetController() : nullptr;
        em->SpawnSoundHurtEffect(p, brain ? brain->voice : VoiceType::male);
    }
    StartHitFlash();

    int dmg = attacker->damageDetector() ? attacker->damageDetector()->attack : 0;
    // Only the hero's blows are scaled by the item bonus: attack 15 with attackValue 1.2 deals 18.
    if (attacker->IsPlayer()) dmg = RoundHalfEven((gm ? gm->itemProperties().attackValue : 1.0f) * float(dmg));
    // A shield absorbs the whole blow that breaks it. Shield 5 against damage 20 leaves shield 0
    // and health untouched.
    if (shield <= 0) {
        health = std::max(0, health - dmg);
    } else {
        shield = std::max(0, shield - dmg);
        if (shield == 0) SetShieldEffect(false);
    }
    // Placed after the damage so that health == 0 tells whether this blow kills. Fights without
    // the hero cause no shake or rumble.
    if (heroDefends || attacker->IsPlayer()) FeelBlow(*info, *attacker, heroDefends, health == 0);
    if (health == 0 && character_) {
        if (!heroDefends && gm) gm->AddCoin();
        // The turned direction is used again, so the body falls in line with the side it was
        // struck from.
        character_->OnDeath(DirectionToVector(d));
    }
    RefreshHealthBar();
}

float DamageDetector::BlowWeight(const AttackInfo& info, const Character& attacker, bool killing) {
    const DamageDetector* a = attacker.damageDetector();
    const bool boss = a && a->isBoss;
    // A plain blow weighs 0. A finisher with Shock from a common enemy weighs 0.35 + 0.4 = 0.75; a
    // killing one from a boss adds up to 1.25 and is capped at 1.
    const bool finisher = info.maxHit >= 3;  // a combo's last blow, a dash strike, a slam
    float w = 0;
    if (finisher) w += 0.35f;
    if (info.Shock) w += 0.4f;
    if (boss) w += 0.35f;
    if (killing && (finisher || boss)) w += 0.15f;
    return std::min(w, 1.0f);
}

void DamageDetector::FeelBlow(const AttackInfo& info, const Character& attacker, bool heroDefends, bool killing) {
    auto* em = EffectManager::Instance();
    if (!em) return;
    const float w = BlowWeight(info, attacker, killing);
    // A weight of 0 leaves the camera still, but the rumble calls below are made regardless.
    if (w > 0) em->ShakeCamera(w);
    if (heroDefends) em->RumbleHeroHurt(w);
    else em->RumbleHeroHit(w);
}

// Turns the side a blow came from into the push on the dying body, pointing away from that side,
// mostly with some random lift. For Front with a lift of 0.5 the sum is 0.5 up and 1 backward,
// about 0.45 and 0.89 after normalizing. An unlisted direction gives no push.
eng::Vec3 DamageDetector::DirectionToVector(ReactionDirection dir) const {
    const eng::Vec3 f = transform().forward(), u = transform().up(), r = transform().right();
    eng::Vec3 v(0);
    switch (dir) {
        case ReactionDirection::Front: v = u * Rnd(0.5f, 1) - f; break;
        case ReactionDirection::Back: v = f + u * Rnd(0.5f, 1); break;
        case ReactionDirection::Left: v = r * Rnd(-0.8f, -1) + u * Rnd(0.5f, 1) + f * Rnd(-0.8f, -1); break;
        case ReactionDirection::Right: v = r * Rnd(0.8f, 1) + u * Rnd(0.5f, 1) + f * Rnd(-0.8f, -1); break;
        case ReactionDirection::Up: v = f * Rnd(-0.5f, -1) + u; break;
        case ReactionDirection::Down: v = -f; break;
        default: return eng::Vec3(0);
    }
    return eng::math::Normalized(v);
}

// ---- projectiles, falls, pick-ups ---------------------------------------------------

void DamageDetector::TakeDamage(const eng::Vec3& pos, const eng::Vec3& dir, int damage) {
    if (character_ && character_->IsPlayer())
        if (auto* gm = GameplayManager::Instance()) ++gm->levelStats().hitsTaken;
    if (auto* em = EffectManager::Instance()) {
        em->SpawnHitEffect(pos);
        em->SpawnSoundHitEffect(pos, SoundType::hand);
        auto* brain = character_ ? character_->GetController() : nullptr;
        em->SpawnSoundHurtEffect(pos, brain ? brain->voice : VoiceType::male);
    }
    StartHitFlash();
    // Same rule as in melee: the blow that breaks the shield does not spill over into health.
    if (shield <= 0) {
        health = std::max(0, health - damage);
    } else {
        shield = std::max(0, shield - damage);
        if (shield == 0) SetShieldEffect(false);
    }
    // Projectiles have no AttackInfo to weigh, so the hero's rumble gets a fixed strength and the
    // camera is not shaken.
    if (character_ && character_->IsPlayer())
        if (auto* em = EffectManager::Instance()) em->RumbleHeroHurt(0.4f);
    // Unlike in melee, the death is queued for OnFixedUpdate, with the given direction as its
    // push.
    if (health == 0) deathEvents.push_back(dir);
    RefreshHealthBar();
}

// Queues a death without any push and without changing health or shield.
void DamageDetector::TakeDamageMyself() { deathEvents.push_back(eng::Vec3(0)); }

void DamageDetector::OnPickUpHealth() {
    // A pick-up cannot raise a fighter who is already at zero; that is left to OnRevive.
    if (health <= 0) return;
    // Adds half of maxHealth, capped: with maxHealth 100, health 30 becomes 80 and 70 becomes 100.
    health = std::min(maxHealth, RoundHalfEven(0.5f * float(maxHealth) + float(health)));
    RefreshHealthBar();
}

void DamageDetector::OnPickUpShield() {
    // The shield is set, not added to, so a second pick-up refills it to half of maxHealth and no
    // further.
    shield = maxHealth / 2;
    RefreshHealthBar();
    SetShieldEffect(true);
}

namespace {

// A shot of `T` from the pool, or a new one from its template under the
// gameplay manager's object, placed at the fire point and aimed.
template <class T>
void Launch(DamageDetector& shooter, eng::Template AssetManager::*field, const eng::Vec3& target) {
    // Callers must have checked weaponInfo and firePoint already.
    eng::GameObject* fp = shooter.weaponInfo->firePoint.get();
    eng::Ref<T> shot = Kovalt::Utility::ObjectPool::Get<T>();
    if (!shot) {
        auto* gm = GameplayManager::Instance();
        eng::GameObject* go = shooter.world().Instantiate(ShotAsset(field), gm ? &gm->transform() : nullptr);
        // A new shot stays inactive until its place, target and damage are set, so it does not go
        // live half prepared.
        go->SetActive(false);
        shot = go->GetComponent<T>();
        if (!shot) return;
    }
    eng::GameObject* go = shot->gameObject();
    go->transform().SetPositionAndRotation(fp->transform().position(), fp->transform().rotation());
    // The aim height is fixed at 0.51 whatever the target's own height; only x and z follow it.
    shot->targetPosition = eng::Vec3(target.x, 0.5f + 0.01f, target.z);
    // The damage is copied at launch, so a later change of the shooter's attack does not alter
    // shots in flight.
    shot->damage = shooter.attack;
    go->SetActive(true);
}

}  // namespace

void DamageDetector::FireRocket(const eng::Vec3& target) {
    // Without a fire point there is no flash, sound or rocket.
    if (!weaponInfo || !weaponInfo->firePoint) return;
    if (auto* em = EffectManager::Instance()) {
        em->SpawnFireEffect(weaponInfo->firePoint->transform().position());
        em->SpawnFireSoundEffect(transform().position());
    }
    Launch<RocketController>(*this, &AssetManager::rocket, target);
}

void DamageDetector::ThrowKnife(const eng::Vec3& target) {
    // The throw sound comes before the fire point test and so plays even when no knife can be
    // launched.
    if (auto* em = EffectManager::Instance()) em->SpawnKnifeThrowSound(transform().position());
    if (!weaponInfo || !weaponInfo->firePoint) return;
    Launch<KnifeController>(*this, &AssetManager::knife, target);
}

void DamageDetector::SetShieldEffect(bool shown) {
    eng::GameObject* fx = shieldEffect.get();
    // SetActive is called only on a real change, so repeated calls do not toggle the effect again.
    if (fx && fx->activeSelf() != shown) fx->SetActive(shown);
}

// ---- ragdoll, flash, revive ---------------------------------------------------------

void DamageDetector::InitRagdollParts() {
    std::vector<eng::Collider*> all;
    gameObject()->GetComponentsInChildren(all);
    // A detector without a character falls into the enemy layer.
    const int team = character_ && character_->IsPlayer() ? LayerOf("Player", GameLayers::kPlayer)
                                                          : LayerOf("Enemy", GameLayers::kEnemy);
    for (eng::Collider* c : all) {
        // Left out are disabled colliders, the one on the root object, avoiders, and those listed
        // by an earlier Init, which keeps the list free of duplicates.
        if (!c->enabled()) continue;
        if (c->gameObject() == gameObject()) continue;
        if (c->gameObject()->CompareTag(kAvoiderTag)) continue;
        if (std::find(ragdollParts.begin(), ragdollParts.end(), c) != ragdollParts.end()) continue;
        // Wherever this code changes isTrigger it calls Refresh straight after; keep the two
        // together.
        c->isTrigger = true;
        c->Refresh();
        c->gameObject()->tag = kBodyPartsTag;
        ragdollParts.push_back(c);
        if (eng::Rigidbody* rb = c->attachedRigidbody()) {
            rb->interpolation = eng::RigidbodyInterpolation::Interpolate;
            rb->SetKinematic(true);  // the animation drives the bones again
        }
        c->SetEnabled(true);
        c->gameObject()->SetLayer(team);
    }
}

void DamageDetector::TurnOnRagdoll(const eng::Vec3& velocity) {
    const int death = LayerOf("Death", GameLayers::kDeath);
    // First pass: make every part solid, free and at rest, and move it to the death layer. The
    // push follows in a second pass, once all parts have changed over.
    for (eng::Collider* c : ragdollParts) {
        c->isTrigger = false;
        c->Refresh();
        if (eng::Rigidbody* rb = c->attachedRigidbody()) {
            rb->SetKinematic(false);  // from here physics moves the bones
            rb->SetVelocity(eng::Vec3(0));
        }
        c->gameObject()->SetLayer(death);
    }
    // Let the physics world see the solid parts before they are pushed, so
    // the push is not lost with the trigger bodies they replace.
    eng::Physics::SyncTransforms();
    // Each part with a rigidbody gets the same velocity, so the body sets off as a whole.
    for (eng::Collider* c : ragdollParts)
        if (eng::Rigidbody* rb = c->attachedRigidbody()) rb->SetVelocity(velocity * forceDeath);
}

void DamageDetector::TurnOffRagdoll() {
    const int team = character_ && character_->IsPlayer() ? LayerOf("Player", GameLayers::kPlayer)
                                                          : LayerOf("Enemy", GameLayers::kEnemy);
    // Undoes TurnOnRagdoll on the stored list, without searching the hierarchy again: triggers,
    // kinematic bones and the team layer return.
    for (eng::Collider* c : ragdollParts) {
        c->isTrigger = true;
        c->Refresh();
        c->gameObject()->tag = kBodyPartsTag;
        if (eng::Rigidbody* rb = c->attachedRigidbody()) {
            rb->interpolation = eng::RigidbodyInterpolation::Interpolate;
            rb->SetKinematic(true);  // the animation drives the bones again
        }
        c->SetEnabled(true);
        c->gameObject()->SetLayer(team);
    }
}

void DamageDetector::OnRevive() {
    // Only a fighter at exactly zero is refilled, to a quarter of the maximum: maxHealth 200 gives
    // 50.
    if (health != 0) return;
    health = RoundHalfEven(float(maxHealth) * 0.25f);
    RefreshHealthBar();
}

void DamageDetector::SetEmission(const eng::Color& c) {
    for (eng::MeshRenderer* r : skinnedMeshRenderers)
        if (r) r->material().SetColor(ParamValues::EmissionColor, c);
}

void DamageDetector::StartHitFlash() {
    // On an inactive object Update would not count the flash down, and the body would stay lit.
    if (!isActiveAndEnabled()) return;
    SetEmission(eng::Color(0.8f, 0.8f, 0.8f, 1));
    // Each hit gets its own 0.1 second timer. When the table is full, the last slot is restarted
    // instead of writing past the end.
    if (flashCount_ < int(flashes_.size())) {
        flashes_[size_t(flashCount_++)] = 0.1f;
    } else {
        flashes_[flashes_.size() - 1] = 0.1f;
    }
}

void DamageDetector::Update() {
    if (flashCount_ == 0) return;
    const float dt = eng::Time::DeltaTime();
    int keep = 0;
    bool ended = false;
    // Running timers are packed toward the front in place; keep never passes i, so no unread slot
    // is overwritten.
    for (int i = 0; i < flashCount_; ++i) {
        float left = flashes_[size_t(i)] - dt;
        if (left <= 0) {
            ended = true;
        } else {
            flashes_[size_t(keep++)] = left;
        }
    }
    flashCount_ = keep;
    // Any timer that ends darkens the body, even while a later one still runs. With hits at 0 and
    // 0.05 seconds the light goes out at about 0.1.
    if (ended) SetEmission(eng::Color(0, 0, 0, 1));
}

}  // namespace Kovalt::Controller
