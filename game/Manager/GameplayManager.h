#pragma once
// GameplayManager: runs one level from the scene's load to its reload:
// waits on the main menu, starts the fight at the first joystick touch,
// counts the hit combo and the coins earned, runs the two item buffs, hands
// out the enemy slots every frame and ends the level once.
//
// The level's sections are the MapManager's, the screens the GuiManager's
// (none built: nothing shown), the music the EffectManager's, the trails the
// Trail_manager's. A scene without sections (the test arena) sets
// `hooks.spawnMap` to put its fighters on stage.
#include <functional>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "game/Manager/AiConfig.h"

namespace Kovalt::Controller {
class Character;
class DamageDetector;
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

    // What the level asks of the rest of the scene.
    struct LevelHooks {
        // A scene without map sections (the test arena) puts its fighters on stage here.
        std::function<void()> spawnMap;
    };

    // What happened in this level so far, for the autoplay report and tools.
    struct LevelStats {
        int kills = 0;      // enemies that died
        int hitsTaken = 0;  // blows and projectiles that reached the hero
        int revives = 0;    // times the hero came back
        bool isWin = false; // how the level last ended
    };

    static GameplayManager* Instance() { return instance_.get(); }

    LevelHooks hooks;
    // The level's sections; none in the test arena.
    eng::Ref<Kovalt::Controller::MapManager> mapManager;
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
    LevelStats& levelStats() { return levelStats_; }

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
    void TickItems(float dt);

    static inline eng::Ref<GameplayManager> instance_;
    int totalCoin_ = 0;
    ItemProperties itemProperties_;
    LevelStats levelStats_;
    std::vector<SlotClaimant> melee_, ranged_;  // reused every frame
    std::vector<Kovalt::Controller::Character*> meleeChars_, rangedChars_;
};

}  // namespace Kovalt::Manager
