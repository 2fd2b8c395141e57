#pragma once
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/World.h"
#include "game/Core/AttackInfo.h"

namespace Kovalt::Controller {
class Character;
}

namespace Kovalt {

// The registry of the swings under way; recycles the records through the pool.
class AttackManager : public eng::Component {
public:
    static AttackManager* Instance() { return instance_.get(); }

    eng::Template attackInfoPrefab;  // a small object with an AttackInfo

    const std::vector<AttackInfo*>& CurrentAttacks() const { return currentAttacks; }
    std::vector<AttackInfo*>& CurrentAttacksMutable() { return currentAttacks; }

    AttackInfo* GetAttackInfoObject();
    // An enemy joins the scene: one more swing record waits in the pool and
    // the live list has room for two more (a swing cut short stays live until
    // its window ends while the next one starts), so a crowd's swings take
    // ready records mid-fight.
    void ReserveForFighter();
    void TurnOffAttackInfo(AttackInfo* attackInfo);
    void TurnOffAll(Kovalt::Controller::Character* attacker);
    void TurnOffAttackInfo(Kovalt::Controller::Character* character);

    // Finishes and turns off the records whose swing's window is over but
    // whose own state was left before it could do so.
    void ExpireLeftBehind(double now);

    void LateUpdate() override;
    void Awake() override;
    void OnDestroy() override;

private:
    static inline eng::Ref<AttackManager> instance_;
    std::vector<AttackInfo*> currentAttacks;
    std::vector<AttackInfo*> scratch_;
    int fighters_ = 0;
    static constexpr int kMostReserved = 256;
};

}  // namespace Kovalt
