#pragma once
// EnemyController: the brain of every enemy and boss. Walks to the position
// the slot allocator grants, always targets the hero, and queues attack
// requests at random intervals when the hero is in reach (melee, with the
// allocator's permission) or whenever its timer runs out (ranged).
#include "game/Controller/Controller.h"

namespace Kovalt::Controller {

class EnemyController : public Controller {
public:
    bool buffAttack = false;
    float ControlRotationSensitivity = 3;
    float minRequestAttackTime = 0.1f;
    float maxRequestAttackTime = 0.4f;

    eng::Vec3 targetPositon{0};
    bool hasTarget = false;
    bool canAttack = false;
    eng::Vec3 inputDirection{0};
    float inputVelocity = 0;
    float _time = 0;
    float _timeSound = 2;

    // Shots a ranged enemy has built when it appears, and the most the pool keeps waiting.
    static constexpr int kShotReserve = 24;
    static constexpr int kShotReserveMost = 240;

    void Init() override;
    void Start() override;
    void GrantTargetPosition(const eng::Vec3& pos, bool _canAttack) override;
    void OnCharacterUpdate() override;
    void OnFreeControl() override;
    bool CanDashAttack(float) override { return false; }
    void FireRocket() override;
    bool IsBuffAttack() const override { return buffAttack; }

private:
    void CheckAttack(Character* hero);
};

}  // namespace Kovalt::Controller
