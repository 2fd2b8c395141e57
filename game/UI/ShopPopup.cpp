/*
 * Runs the free coin gift. Showing the popup fixes the amount and subscribes to the shop reward
 * timer, whose reports switch between the offer and the countdown. A press asks for a rewarded
 * video, and its callback pays the coins, starts the countdown and has the main menu redraw its
 * upgrade panels.
 */
#include "game/UI/ShopPopup.h"

#include "engine/core/GameObject.h"
#include "engine/platform/Prefs.h"
#include "game/Manager/DataManager.h"
#include "game/Manager/GuiManager.h"
#include "game/Manager/TimeManager.h"
#include "game/Services/AdsController.h"
#include "game/UI/MainScreen.h"
#include "game/UI/Widgets.h"

namespace Kovalt::UI {

using Manager::DataManager;
using Manager::GuiManager;
using Manager::TimeManager;

namespace {
void Show(eng::GameObject* g, bool on) {
    if (g && g->activeSelf() != on) g->SetActive(on);
}
// Gives the box around a text, so that both are hidden together. The result is null for a missing
// text or parent, which Show accepts.
eng::GameObject* Panel(const eng::Ref<eng::Text>& t) {
    eng::Text* text = t.get();
    eng::Transform* parent = text ? text->transform().parent() : nullptr;
    return parent ? parent->gameObject() : nullptr;
}
}  // namespace

void ShopPopup::OnShow() {
    // Showing twice without a disable between would otherwise overwrite the handle and leave the
    // first handler registered.
    Unsubscribe();
    if (auto* tm = TimeManager::Instance())
        timerHandle_ = tm->shopRewardTimer.Callback.Add(
            [this](bool running, int h, int m, int s) { GiftTimerCallback(running, h, m, s); });
    const DataManager* dm = DataManager::Instance();
    // Level index 0 gives 525 coins, index 4 gives 625. The amount is stored so that the payout
    // matches the text shown.
    currentCoin_ = 25 * (dm ? dm->userData.currentLevel : 0) + 525;
    if (eng::Text* t = freeCoinText.get()) t->SetText("+%d<sprite=0>", currentCoin_);
    Show(notEnoughCoins.get(), false);
}

// Has to come after OnShow, which hides this hint.
void ShopPopup::ShowNotEnoughCoins() { Show(notEnoughCoins.get(), true); }

void ShopPopup::OnDisable() { Unsubscribe(); }

void ShopPopup::Unsubscribe() {
    if (auto* tm = TimeManager::Instance(); tm && timerHandle_) tm->shopRewardTimer.Callback.Remove(timerHandle_);
    timerHandle_ = 0;
}

void ShopPopup::GiftTimerCallback(bool running, int hours, int minutes, int seconds) {
    if (!running) {
        if (AdsButton* a = adsButton.get()) a->SetCanChanged(true, true);
        Show(getnowGift.get(), true);
        Show(Panel(countdownText), false);
        Show(dot.get(), true);
        return;
    }
    if (AdsButton* a = adsButton.get()) a->SetCanChanged(false, false);
    Show(getnowGift.get(), false);
    Show(Panel(countdownText), true);
    if (eng::Button* b = giftBtn.get()) b->interactable = false;
    Show(dot.get(), false);
    // Hours when there are any: a 4-hour lock must not read as 59 minutes.
    if (eng::Text* t = countdownText.get()) {
        // 3 hours, 5 minutes and 9 seconds read 3:05:09; without hours it is 05:09.
        if (hours > 0)
            t->SetText("Remaining\n%d:%02d:%02d", hours, minutes, seconds);
        else
            t->SetText("Remaining\n%02d:%02d", minutes, seconds);
    }
}

void ShopPopup::OnClick_GetNow() {
    DataManager* dm = DataManager::Instance();
    if (!dm) return;
    dm->PushGetFreeCoinAction();
    eng::Ref<ShopPopup> self(this);
    if (auto* ads = Services::AdsController::Instance())
        ads->ShowRewardedVideo([self] {
            ShopPopup* p = self.get();
            DataManager* d = DataManager::Instance();
            if (!p || !d) return;
            {
                eng::Prefs::Transaction gift;  // the coins with the countdown that locks the next gift
                d->AddCoin(p->currentCoin_);
                if (auto* tm = TimeManager::Instance()) tm->StartCountdownShopReward();
            }
            // The transaction has ended with the block above, so the redraw stays outside it.
            p->RefeshMainmenu();
        });
}

void ShopPopup::RefeshMainmenu() {
    if (auto* g = GuiManager::Instance())
        if (MainScreen* m = g->mainScreen.get()) m->CheckUpgradeState();
}

}  // namespace Kovalt::UI
