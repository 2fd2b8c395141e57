#pragma once
// CharacterStateData: the per-character scratch record of the shared state
// actions (an action asset serves many characters, so whatever differs per
// character lives here).
#include <cstdint>

#include "engine/core/Component.h"
#include "engine/core/MathUtil.h"
#include "engine/core/Object.h"

namespace Kovalt {
class AttackInfo;
}

namespace Kovalt::Controller {

class CharacterStateData : public eng::Component {
public:
    struct CombatState {
        bool hasNextCombo = false;
    };
    struct CheckAttackState {
        bool isAttacked = false;
    };
    struct MoveState {
        int currentIndex = 0;
    };
    struct AttackState {
        eng::Ref<Kovalt::AttackInfo> attackInfo;  // the live record of the current attack state
    };
    struct DodgeState {
        eng::Vec3 direction{0};
    };
    struct CheckDodgeState {
        bool isDodged = false;
    };

    int32_t currentHash = 0;  // full-path hash of the state whose actions were entered last
    CombatState combatState;
    CheckAttackState checkAttackState;
    MoveState moveState;
    AttackState attackState;
    DodgeState dodgeState;
    CheckDodgeState checkDodgeState;
};

}  // namespace Kovalt::Controller
