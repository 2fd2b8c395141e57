/*
 * Draws the profile as menu texts and panels, and turns presses on the panels into upgrades.
 * CheckUpgradeState redraws all three panels; it runs when the screen is enabled and after every
 * upgrade attempt that reaches ApplyUpgrade, and the shop calls it after paying out a gift. A
 * press goes through BuyUpgrade, which takes coins or asks for a rewarded video, and both ways end
 * in ApplyUpgrade. The notification dots follow the shop reward timer, which the screen listens to
 * only between OnEnable and OnDisable.
 */
#include "game/UI/MainScreen.h"

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/platform/Prefs.h"
#include "game/Controller/Character.h"
#include "game/Manager/CharacterManager.h"
#include "game/Manager/DataManager.h"
#include "game/Manager/EffectManager.h"
#include "game/Manager/GuiManager.h"
#include "game/Manager/TimeManager.h"
#include "game/Services/AdsController.h"
#include "game/UI/Popups.h"
#include "game/UI/Widgets.h"

namespace Kovalt::UI {

using namespace Kovalt::Manager;

namespace {
void Show(const eng::Ref<eng::GameObject>& go, bool on) {
    if (eng::GameObject* g = go.get(); g && g->activeSelf() != on) g->SetActive(on);
}
}  // namespace

void MainScreen::OnEnable() {
    if (auto* tm = TimeManager::Instance()) {
        // The handler holds a bare this, so OnDisable has to remove it. The handle stays 0 when
        // there is no TimeManager.
        timerHandle_ = tm->shopRewardTimer.Callback.Add(
            [this](bool running, int h, int m, int s) { timerCallbackFunc(running, h, m, s); });
    }
    CheckUpgradeState();
}

void MainScreen::OnDisable() {
    if (auto* tm = TimeManager::Instance(); tm && timerHandle_) tm->shopRewardTimer.Callback.Remove(timerHandle_);
    // Zero stands for no subscription, so a second OnDisable removes nothing.
    timerHandle_ = 0;
}

void MainScreen::Start() {
    auto* dm = DataManager::Instance();
    if (eng::Text* t = levelText.get(); t && dm) t->SetText("LEVEL %d", dm->userData.currentLevel + 1);
    if (eng::Image* boss = bossIcon.get()) {
        boss->transform().SetLocalScale(eng::Vec3(1.2f));
        // The endless yoyo swings the icon between 1.2 and 1, taking 0.3 seconds each way.
        world().tweens().Scale(boss->transform(), eng::Vec3(1), 0.3f).SetLoops(-1, eng::LoopType::Yoyo);
    }
    LoadLevelBar();
}

void MainScreen::LoadLevelBar() {
    auto* dm = DataManager::Instance();
    if (!dm) return;
    const int L = dm->userData.currentLevel;
    // The integer division finds the start of the group of five. With currentLevel 7, g is 5, the
    // ends read 6 and 10, and the tabs for levels 6 and 7 light up. The level to play, 8, stays
    // unlit, so a new group starts with no tab lit.
    const int g = (L / 5) * 5;
    if (eng::Text* t = preLevelText.get()) t->SetText("%d", g + 1);
    if (eng::Text* t = nextLevelText.get()) t->SetText("%d", g + 5);
    for (int i = 0; i < 5; ++i)
        if (eng::Image* tab = levelTabs[size_t(i)].get()) tab->gameObject()->SetActive(g + 1 + i < L + 1);
}

// Only the running flag counts here; the time left is ignored. The daily dot has no event of its
// own in this class and is brought up to date whenever the shop timer reports.
void MainScreen::timerCallbackFunc(bool running, int, int, int) {
    Show(shopDot, !running);
    auto* dm = DataManager::Instance();
    Show(dailyDot, dm && !dm->userData.dailyClaimed);
}

// Puts a panel into one of three states: last level reached, too few coins (video offer), or
// affordable (price and dot). The DataManager must exist, which CheckUpgradeState makes sure of
// before it calls.
void MainScreen::RefreshPanel(Upgrade& u, int level, int price) {
    auto* dm = DataManager::Instance();
    if (eng::Text* t = u.levelText.get()) t->SetText("LEVEL %d", level + 1);
    eng::Text* priceText = u.priceText.get();
    if (level >= DataManager::kMaxUpgradeLevel) {
        // The last level: the button says so and takes no press.
        Show(u.dot, false);
        Show(u.videoUpgrade, false);
        if (priceText) {
            priceText->gameObject()->SetActive(true);
            priceText->SetText("MAX");
        }
        if (AdsButton* a = u.adsButton.get()) {
            a->SetCanChanged(false, false);
            // Set after SetCanChanged, so the button ends up disabled whatever that call does to
            // it.
            if (auto* b = a->gameObject()->GetComponent<eng::Button>()) b->interactable = false;
        }
        return;
    }
    // A balance equal to the price is enough. BuyUpgrade makes the same comparison, so the panel
    // and the press agree; change both together.
    if (dm->userData.coin < price) {
        Show(u.dot, false);
        Show(u.videoUpgrade, true);
        if (priceText) priceText->gameObject()->SetActive(false);
        if (AdsButton* a = u.adsButton.get()) a->SetCanChanged(true, true);
    } else {
        Show(u.dot, true);
        Show(u.videoUpgrade, false);
        if (priceText) {
            priceText->gameObject()->SetActive(true);
            priceText->SetText("%d<sprite=0>", price);
        }
        if (AdsButton* a = u.adsButton.get()) a->SetCanChanged(false, true);
    }
}

void MainScreen::CheckUpgradeState() {
    auto* dm = DataManager::Instance();
    if (!dm) return;
    const auto& ud = dm->userData;
    RefreshPanel(attack, ud.attackLv, dm->GetUpgradeAttackPrice());
    RefreshPanel(coin, ud.goldLv, dm->GetUpgradeCoinPrice());
    RefreshPanel(health, ud.healthLv, dm->GetUpgradeHealthPrice());
}

void MainScreen::OnClick_UpgradeAttack() { BuyUpgrade(Stat::Attack); }
void MainScreen::OnClick_UpgradeHealth() { BuyUpgrade(Stat::Health); }
void MainScreen::OnClick_UpgradeCoin() { BuyUpgrade(Stat::Coin); }

// Decides how an upgrade is paid for. In the chains below Coin is the last case without a test, so
// a new Stat would silently be treated as Coin until it gets a branch.
void MainScreen::BuyUpgrade(Stat stat) {
    auto* dm = DataManager::Instance();
    if (!dm) return;
    const int p = stat == Stat::Attack   ? dm->GetUpgradeAttackPrice()
                  : stat == Stat::Health ? dm->GetUpgradeHealthPrice()
                                         : dm->GetUpgradeCoinPrice();
    const auto& ud = dm->userData;
    const int level = stat == Stat::Attack ? ud.attackLv : stat == Stat::Health ? ud.healthLv : ud.goldLv;
    // This has to come before the coin check, or a finished stat with too few coins would start a
    // video.
    if (level >= DataManager::kMaxUpgradeLevel) return;  // nothing left to buy
    if (dm->userData.coin < p) {
        dm->PushUpgradeFreeAction(stat == Stat::Attack, stat == Stat::Health, stat == Stat::Coin);
        // The video ends later, when the menu may be gone, so the callback goes through a Ref.
        // That path costs no coins, as ApplyUpgrade takes none.
        eng::Ref<MainScreen> self(this);
        if (auto* ads = Services::AdsController::Instance())
            ads->ShowRewardedVideo([self, stat] {
                if (MainScreen* s = self.get()) s->ApplyUpgrade(stat);
            });
        return;
    }
    // The coins and the level reach the profile together or not at all.
    eng::Prefs::Transaction purchase;
    // The coins go first because ApplyUpgrade redraws the panels: with 120 coins and a price of
    // 100, they must be judged against the 20 left. The transaction lasts to the end of the
    // function and so covers both calls.
    dm->AddCoin(-p);
    ApplyUpgrade(stat);
}

// Shared end of the paid and the video path. The panels are redrawn even when the level was not
// raised, but the hero and the effect are left alone then. The coin stat skips the hero's data
// update and still gets the effect.
void MainScreen::ApplyUpgrade(Stat stat) {
    auto* dm = DataManager::Instance();
    if (!dm) return;
    const bool raised = stat == Stat::Attack   ? dm->UpgradeAttack()
                        : stat == Stat::Health ? dm->UpgradeHealth()
                                               : dm->UpgradeCoin();
    CheckUpgradeState();
    if (!raised) return;
    if (stat != Stat::Coin) RefeshPlayer();
    UpgradeEffect();
}

void MainScreen::RefeshPlayer() {
    auto* cm = CharacterManager::Instance();
    if (Controller::Character* hero = cm ? cm->player() : nullptr) hero->SetIdAndUpdateData(-1);
}

// The visual appears at the hero's position, while the sound is spawned at the world origin.
// Without a hero neither is played.
void MainScreen::UpgradeEffect() {
    auto* cm = CharacterManager::Instance();
    Controller::Character* hero = cm ? cm->player() : nullptr;
    if (!hero) return;
    if (auto* fx = Manager::EffectManager::Instance()) {
        fx->SpawnUpgradeEffect(hero->transform().position());
        fx->SpawnUpgradeSound(eng::Vec3(0));
    }
}

void MainScreen::OnClick_Setting() {
    if (auto* g = GuiManager::Instance()) GuiManager::Open(g->settingPopup.get());
}
void MainScreen::OnClick_Skin() {
    if (auto* g = GuiManager::Instance()) g->OnSkinScreen();
}
void MainScreen::OnClick_Shop() {
    if (auto* g = GuiManager::Instance()) GuiManager::Open(g->shopPopup.get());
}
void MainScreen::OnClick_Daily() {
    if (auto* g = GuiManager::Instance()) GuiManager::Open(g->dailyPopup.get());
}

void MainScreen::Cheat() {
    // The coins are added before the redraw, so the panels compare their prices with the new
    // balance.
    if (auto* dm = DataManager::Instance()) dm->AddCoin(100000);
    CheckUpgradeState();
}

}  // namespace Kovalt::UI
