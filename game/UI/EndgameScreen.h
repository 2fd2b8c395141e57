#pragma once
// The end-of-level container and its three screens: the win screen (coins
// counted up, x3 by video or no thanks), the revive offer (a five-second
// countdown with a video revive, then continue) and the lose screen. Coins
// earned in a level reach the profile only through their buttons.
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"

namespace Kovalt::UI {

class WinScreen : public eng::Component {
public:
    eng::Ref<eng::Text> levelText;
    eng::Ref<eng::Text> totalCoinText;

    void OnShow(int _totalCoin);
    void OnClick_Video();
    void OnClick_NoThanks();
    int totalCoin() const { return totalCoin_; }

private:
    int totalCoin_ = 0;
};

class LoseScreen : public eng::Component {
public:
    eng::Ref<eng::Text> levelText;
    eng::Ref<eng::Text> totalCoinText;

    void OnShow(int _totalCoin);
    void OnClick_Continue();
    int totalCoin() const { return totalCoin_; }

private:
    int totalCoin_ = 0;
};

class ReviveScreen : public eng::Component {
public:
    static constexpr const char* kAsking = "REVIVE?";
    static constexpr const char* kExpired = "TIME'S UP";
    static constexpr const char* kExpiredLine = "The revive offer ran out.";
    eng::Ref<eng::Text> leveltext;
    eng::Ref<eng::Text> countDownText;
    // The question while the offer runs ("REVIVE?"), then what happened.
    eng::Ref<eng::Text> titleText;
    eng::Ref<eng::Text> expiredText;  // shown in the ring's place once the offer ran out
    eng::Ref<eng::Button> videoBtn;
    eng::Ref<eng::Button> continueBtn;

    void OnEnable() override;  // starts the countdown
    void OnClick_Revive();
    void OnClick_Continue();
};

class EndgameScreen : public eng::Component {
public:
    eng::Ref<WinScreen> winScreen;
    eng::Ref<LoseScreen> loseScreen;
    eng::Ref<ReviveScreen> reviveScreen;

    void OnShow(bool _isWin, int _totalCoin);
    void ShowLose();
    bool isWin() const { return isWin_; }
    int totalCoin() const { return totalCoin_; }

private:
    bool isWin_ = false;
    int totalCoin_ = 0;
};

// Loads the game scene anew (the win, lose and pause popup's way out).
void LoadGameScene(eng::World& world);

}  // namespace Kovalt::UI
