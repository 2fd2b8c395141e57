#pragma once
// MainScreen: the main menu before each level: the level to play and the
// bar of its group of five, the three upgrade panels (a panel the player
// cannot afford offers its upgrade for a rewarded video), the dots on the
// shop and daily buttons, and the buttons to settings, heroes, shop, daily.
#include <array>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Object.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

namespace Kovalt::UI {

class AdsButton;

class MainScreen : public eng::Component {
public:
    // One upgrade panel.
    struct Upgrade {
        eng::Ref<eng::Text> levelText;
        eng::Ref<eng::Text> priceText;  // "{0}<sprite=0>"
        eng::Ref<eng::GameObject> videoUpgrade;
        eng::Ref<eng::GameObject> dot;
        eng::Ref<AdsButton> adsButton;
    };

    eng::Ref<eng::GameObject> shopDot;
    eng::Ref<eng::GameObject> dailyDot;
    eng::Ref<eng::Text> levelText;
    eng::Ref<eng::Text> preLevelText;
    eng::Ref<eng::Text> nextLevelText;
    eng::Ref<eng::Image> bossIcon;
    std::array<eng::Ref<eng::Image>, 5> levelTabs;
    Upgrade attack, health, coin;

    void CheckUpgradeState();
    void OnClick_UpgradeAttack();
    void OnClick_UpgradeHealth();
    void OnClick_UpgradeCoin();
    void OnClick_Setting();
    void OnClick_Skin();
    void OnClick_Shop();
    void OnClick_Daily();
    void Cheat();
    void timerCallbackFunc(bool running, int hours, int minutes, int seconds);
    void LoadLevelBar();

    void OnEnable() override;
    void OnDisable() override;
    void Start() override;

private:
    enum class Stat { Attack, Health, Coin };
    void RefreshPanel(Upgrade& u, int level, int price);
    void BuyUpgrade(Stat stat);
    void ApplyUpgrade(Stat stat);
    void RefeshPlayer();
    void UpgradeEffect();
    eng::Event<bool, int, int, int>::Handle timerHandle_ = 0;
};

}  // namespace Kovalt::UI
