#pragma once
// GameplayManager: runs one level from the scene's load to its reload:
// waits on the main menu, starts the fight at the first joystick touch,
// counts the hit combo and the coins earned, runs the two item buffs, hands
// out the enemy slots every frame and ends the level once.
#include <vector>

#include "engine/core/Component.h"
#include "game/Manager/AiConfig.h"

namespace Kovalt::Controller {
class Character;
class MapManager;
}

namespace Kovalt::Manager {

class GameplayManager : public eng::Component {
public:
    struct ItemProperties {
        float attackTimer = 0;
        float coinTimer = 0;
        float maxAttackTimer = 30;
        float maxCoinTimer = 30;
        float attackValue = 1;  // hero attack multiplier, 1.25 while the attack buff runs
        float coinValue = 1;    // coins per kill multiplier, 2 while the coin buff runs
        void SetAttack();
        void SetCoin();
    };

    static GameplayManager* Instance() { return instance_.get(); }

    Kovalt::Controller::MapManager* mapManager = nullptr;  // set in the scene
    AiConfig aiMelee, aiLargeRange;
    std::vector<eng::Vec3> meleeSlots, largeRangeSlots;

    bool OnMainMenu = true;
    bool OnSkinMenu = false;
    bool isEnded = false;
    int combo = 0;
    float timeCombo = 0;
    float timeUpdateCombo = 0;

    int totalCoin() const { return totalCoin_; }
    ItemProperties& itemProperties() { return itemProperties_; }

    void OnStartGame();
    void OnEndGame(bool isWin);
    void AddCombo();
    void RefeshCombo(bool hit);
    void AddCoin();

    // Runs before the characters each frame.
    int ExecutionOrder() const override { return -100; }
    void Awake() override;
    void Start() override;
    void Update() override;

private:
    void UpdateEnemiesSlot();

    static inline eng::Ref<GameplayManager> instance_;
    int totalCoin_ = 0;
    ItemProperties itemProperties_;
    std::vector<SlotClaimant> melee_, ranged_;  // reused every frame
};

}  // namespace Kovalt::Manager
