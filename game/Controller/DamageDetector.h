#pragma once
// DamageDetector: every character's combat receiver. Holds the team, the
// fighting stats and the limbs; its TriggerDetectors book which foreign limbs
// touch the body; a damage check tests the swings under way against those
// contacts and applies the first hit. Also the ragdoll, the hit flash, revive,
// queued deaths and projectile damage.
#include <array>
#include <deque>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/MathUtil.h"
#include "engine/core/Object.h"
#include "game/Controller/ContactBook.h"
#include "game/Core/Types.h"

namespace eng {
class Collider;
class MeshRenderer;
}
namespace Kovalt {
class AttackInfo;
class WeaponInfo;
class HealthBarView;
}

namespace Kovalt::Manager {
class SlashManager;
}

namespace Kovalt::Controller {

class Character;
class TriggerDetector;

class DamageDetector : public eng::Component {
public:
    // The striking limbs, in AttackPartEnum order; a limb the character lacks stays null.
    struct BodyParts {
        std::array<eng::Ref<eng::GameObject>, kAttackPartCount> parts{};
        eng::Ref<eng::GameObject>& operator[](AttackPartEnum p) { return parts[size_t(p)]; }
        const eng::Ref<eng::GameObject>& operator[](AttackPartEnum p) const { return parts[size_t(p)]; }
    };

    int TeamID = 0;
    bool isBoss = false;
    float forceDeath = 100;
    eng::Ref<eng::GameObject> shieldEffect;          // optional
    Kovalt::WeaponInfo* weaponInfo = nullptr;          // optional, on this character
    BodyParts BodyPartsRef;
    Kovalt::Manager::SlashManager* slashManager = nullptr;      // optional; found on the character at Init when unset
    std::deque<eng::Vec3> deathEvents;

    Character* character() const { return character_; }
    void SetCharacter(Character* c) { character_ = c; }
    const ContactBook& CollidingParts() const { return collidingParts; }
    ContactBook& CollidingPartsMutable() { return collidingParts; }
    const std::vector<eng::Collider*>& RagdollParts() const { return ragdollParts; }
    Kovalt::HealthBarView* healthBar() const { return healthBar_; }
    void SetHealthBar(Kovalt::HealthBarView* h) { healthBar_ = h; }
    const std::vector<eng::MeshRenderer*>& SkinnedMeshRenderers() const { return skinnedMeshRenderers; }

    int attack = 0;
    int health = 0;
    int maxHealth = 0;
    int shield = 0;

    void Init();
    void CheckPlayerData(int Id);
    void CheckHeroData();
    void OnFixedUpdate();
    bool CheckOpponentAttack(bool block, bool ingorePlayer);
    void TakeDamage(const eng::Vec3& pos, const eng::Vec3& dir, int damage);
    void TakeDamageMyself();
    eng::GameObject* GetBobyPartByAttackType(AttackPartEnum attackPart) const;

    void TurnOnRagdoll(const eng::Vec3& velocity);
    void TurnOffRagdoll();
    void OnRevive();
    void FireRocket(const eng::Vec3& target);
    void ThrowKnife(const eng::Vec3& target);
    void OnPickUpHealth();
    void OnPickUpShield();
    void TurnWeaponTrail(bool turn) {}

    // A blow's direction as seen by a defender facing the attacker, turned into
    // the defender's frame: F the attacker's forward, Df / Dr the defender's
    // forward and right (normalized).
    static ReactionDirection ToDefenderFrame(ReactionDirection d, const eng::Vec3& F, const eng::Vec3& Df,
                                             const eng::Vec3& Dr);
    // Health bar refresh after every change of health or shield.
    void RefreshHealthBar();
    // How heavy a landed blow feels, 0..1: a finisher (three hits or more),
    // a shock, a boss's blow, more when it kills. It shakes the view; the
    // hero's hits and hurts rumble the pad.
    static float BlowWeight(const Kovalt::AttackInfo& info, const Character& attacker, bool killing);

    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

private:
    bool CheckAttack(bool block, bool ingorePlayer);
    bool CheckAttackIsValid(const Kovalt::AttackInfo* info) const;
    AttackPartEnum CheckCollide(const Kovalt::AttackInfo* info, TriggerDetector*& hitTigger) const;
    void TakeDamage(TriggerDetector* hit, Kovalt::AttackInfo* info, bool block);
    void FeelBlow(const Kovalt::AttackInfo& info, const Character& attacker, bool heroDefends, bool killing);
    eng::Vec3 DirectionToVector(ReactionDirection dir) const;
    void InitRagdollParts();
    void StartHitFlash();
    void SetEmission(const eng::Color& c);
    void SetShieldEffect(bool shown);

    Character* character_ = nullptr;
    ContactBook collidingParts;
    std::vector<eng::Collider*> ragdollParts;
    std::vector<eng::MeshRenderer*> skinnedMeshRenderers;
    Kovalt::HealthBarView* healthBar_ = nullptr;
    // Running hit flashes (seconds left); the glow ends with the earliest.
    std::array<float, 8> flashes_{};
    int flashCount_ = 0;
    friend class TriggerDetector;
};

}  // namespace Kovalt::Controller
