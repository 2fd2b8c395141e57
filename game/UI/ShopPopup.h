#pragma once
// ShopPopup: the free coin gift. A rewarded video pays an amount that grows
// with the level; the gift then stays locked behind the shop countdown
// (TimeManager), whose remaining minutes and seconds the popup shows.
#include "engine/core/Event.h"
#include "engine/core/Object.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/UI/BasePopup.h"

namespace Kovalt::UI {

class AdsButton;

class ShopPopup : public BasePopup {
public:
    eng::Ref<eng::Text> freeCoinText;  // "+{0}<sprite=0>"
    eng::Ref<AdsButton> adsButton;     // follows video availability while the gift is ready
    eng::Ref<eng::Button> giftBtn;
    eng::Ref<eng::GameObject> getnowGift;  // the ready face
    eng::Ref<eng::Text> countdownText;     // its parent is the countdown panel
    eng::Ref<eng::GameObject> dot;         // the gift-ready dot
    eng::Ref<eng::GameObject> notEnoughCoins;  // "Not enough coins", when a purchase sent the player here

    void OnShow() override;
    // Opened by a purchase the coins do not cover: the popup says so as it
    // opens (an ordinary opening does not).
    void ShowNotEnoughCoins();
    void OnDisable() override;
    void OnClick_GetNow();
    void RefeshMainmenu();
    void GiftTimerCallback(bool running, int hours, int minutes, int seconds);

    int currentCoin() const { return currentCoin_; }

private:
    void Unsubscribe();
    int currentCoin_ = 500;
    eng::Event<bool, int, int, int>::Handle timerHandle_ = 0;
};

}  // namespace Kovalt::UI
