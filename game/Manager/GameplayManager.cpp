/*
 * Drives a level frame by frame: it ages the two item buffs, hands enemies their places around the
 * hero and runs the combo that scales coin gains. Awake clears the level's state, Start puts the
 * fighters on stage, and OnStartGame and OnEndGame each sit behind a flag that drops repeat calls.
 * Buffs and combo meet in AddCoin, which reads both and changes neither. The HUD and the other
 * managers are looked up at each use and skipped when null, so the counting works without any
 * screens.
 */
#include "game/Manager/GameplayManager.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/physics/Physics.h"
#include "game/Controller/Character.h"
#include "game/Controller/MapManager.h"
#include "game/Controller/MapModule.h"
#include "game/Core/Trail_manager.h"
#include "game/Manager/CharacterManager.h"
#include "game/Manager/DataManager.h"
#include "game/Manager/EffectManager.h"
#include "game/Manager/GuiManager.h"
#include "game/UI/IngameScreen.h"
#include "game/Utility/Util.h"

namespace Kovalt::Manager {

using Kovalt::Controller::Character;

namespace {
// The HUD of the scene, or null (no screens built).
Kovalt::UI::IngameScreen* Hud() {
    auto* gui = GuiManager::Instance();
    return gui ? gui->ingameScreen.get() : nullptr;
}
}  // namespace

void GameplayManager::ItemProperties::SetAttack() {
    attackValue = 1.25f;
    // Taking the item again restarts the full time instead of adding to it: with 12 s left, the
    // timer goes back to 30.
    attackTimer = maxAttackTimer;
    if (auto* hud = Hud()) hud->ActiveAttackItem();
}

void GameplayManager::ItemProperties::SetCoin() {
    coinValue = 2;
    coinTimer = maxCoinTimer;
    if (auto* hud = Hud()) hud->ActiveCoinItem();
}

void GameplayManager::Awake() {
    instance_ = this;
    OnMainMenu = true;
    OnSkinMenu = false;
    isEnded = false;
    combo = 0;
    totalCoin_ = 0;
    timeCombo = 0;
    timeUpdateCombo = 0;
    itemProperties_ = ItemProperties{};
    levelStats_ = LevelStats{};
    meleeSlots.reserve(64);
    largeRangeSlots.reserve(64);
    melee_.reserve(64);
    ranged_.reserve(64);
    meleeChars_.reserve(64);
    rangedChars_.reserve(64);
}

void GameplayManager::Start() {
    // The hook is a fallback: with both set, only the map spawns.
    if (auto* map = mapManager.get())
        map->SpawnMap();
    else if (hooks.spawnMap)
        hooks.spawnMap();
}

void GameplayManager::TickItems(float dt) {
    ItemProperties& ip = itemProperties_;
    ip.attackTimer = std::max(0.0f, ip.attackTimer - dt);
    if (ip.attackTimer > 0) {
        if (auto* hud = Hud()) hud->UpdateAttackItem(ip.attackTimer / ip.maxAttackTimer);
    } else {
        // The value still differs from 1 only on the first frame after the timer runs out, so the
        // HUD is told once per buff. The reset to 1 must stay after this test.
        if (auto* hud = Hud(); hud && ip.attackValue != 1) hud->DeactiveAttackItem();
        ip.attackValue = 1;
    }
    ip.coinTimer = std::max(0.0f, ip.coinTimer - dt);
    if (ip.coinTimer > 0) {
        if (auto* hud = Hud()) hud->UpdateCoinItem(ip.coinTimer / ip.maxCoinTimer);
    } else {
        if (auto* hud = Hud(); hud && ip.coinValue != 1) hud->DeactiveCoinItem();
        ip.coinValue = 1;
    }
}

void GameplayManager::Update() {
    const float dt = eng::Time::DeltaTime();
    TickItems(dt);
    UpdateEnemiesSlot();
    timeUpdateCombo = std::max(0.0f, timeUpdateCombo - dt);
    timeCombo = std::max(0.0f, timeCombo - dt);
    // The clamp above stops at exactly 0, which makes this equality test reliable. While no combo
    // runs it holds every frame; passing false keeps it from starting the lockout in AddCombo.
    if (timeCombo == 0) RefeshCombo(false);
}

void GameplayManager::OnStartGame() {
    if (!OnMainMenu) return;
    OnMainMenu = false;
    if (auto* gui = GuiManager::Instance()) gui->OnStartGame();
    if (auto* map = mapManager.get())
        if (auto* module = map->GetCurrentModule()) module->ShowConnection();
    if (auto* trails = Trail_manager::Instance()) trails->StartTrail();
    if (auto* em = EffectManager::Instance()) em->SetBgMusic(0, 0.2f, 0);
}

void GameplayManager::OnEndGame(bool isWin) {
    // The first outcome stands: a later call changes neither isWin nor the end screen.
    if (isEnded) return;
    isEnded = true;
    levelStats_.isWin = isWin;
    if (auto* gui = GuiManager::Instance()) gui->ShowEndScreen(isWin, totalCoin_);
}

void GameplayManager::AddCombo() {
    // Steps are ignored for half a second after RefeshCombo(true). An accepted step sets the
    // combo's life back to 2 s, so steps at 0, 1.5 and 3 s reach a combo of 3.
    if (timeUpdateCombo != 0) return;
    ++combo;
    timeCombo = 2;
    if (auto* hud = Hud()) hud->UpdateCombo(combo);
}

void GameplayManager::RefeshCombo(bool hit) {
    if (hit) timeUpdateCombo = 0.5f;
    combo = 0;
    if (auto* hud = Hud()) hud->UpdateCombo(0);
}

void GameplayManager::AddCoin() {
    int goldLv = 0;
    if (auto* dm = DataManager::Instance()) goldLv = dm->userData.goldLv;
    // The base of 10 pays even without a combo, and each gold level adds a tenth. Level 3, combo 5
    // and a running coin buff give 1.3 * 15 * 2 = 39. Each gain is rounded before it joins the
    // total.
    float gain = (1.0f + 0.1f * float(goldLv)) * float(combo + 10) * itemProperties_.coinValue;
    totalCoin_ += RoundHalfEven(gain);
    if (auto* hud = Hud()) hud->UpdateCoin(totalCoin_);
}

void GameplayManager::UpdateEnemiesSlot() {
    auto* cm = CharacterManager::Instance();
    if (!cm) return;
    Character* hero = cm->player();
    if (!hero) return;

    meleeChars_.clear();
    rangedChars_.clear();
    for (const auto& ref : cm->enemies()) {
        Character* e = ref.get();
        if (!e || !e->gameObject()->activeInHierarchy()) continue;
        // An enemy without a controller is listed as melee.
        auto* brain = e->GetController();
        if (brain && brain->IsLargeRangeWeapon())
            rangedChars_.push_back(e);
        else
            meleeChars_.push_back(e);
    }
    const eng::Vec3 p = hero->transform().position();
    Character* target = hero->GetController() ? hero->GetController()->ClosestTarget() : nullptr;

    auto fill = [&](std::vector<Character*>& chars, std::vector<SlotClaimant>& out) {
        out.resize(chars.size());
        for (size_t i = 0; i < chars.size(); ++i) {
            Character* c = chars[i];
            out[i].isHeroTarget = c == target;
            // Captures c by value because the closure outlives this loop pass; the controller is
            // fetched only when a slot is granted.
            out[i].grant = [c](const eng::Vec3& pos, bool canAttack) {
                if (auto* b = c->GetController()) b->GrantTargetPosition(pos, canAttack);
            };
        }
    };
    auto probe = [](const eng::Vec3& from, uint32_t mask) {
        // A zero mask answers false without casting; otherwise something on the mask must lie
        // within 10 units straight below.
        return mask != 0 && eng::Physics::Raycast(from, eng::Vec3(0, -1, 0), 10.0f, mask);
    };
    const eng::Quat orientation = transform().rotation();

    fill(meleeChars_, melee_);
    BuildSlots(aiMelee, p, orientation, meleeSlots);
    AssignMelee(aiMelee, meleeSlots, p, melee_, probe);

    fill(rangedChars_, ranged_);
    BuildSlots(aiLargeRange, p, orientation, largeRangeSlots);
    AssignRanged(aiLargeRange, largeRangeSlots, p, ranged_, probe);
}

}  // namespace Kovalt::Manager
