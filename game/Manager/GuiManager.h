#pragma once
// GuiManager: owns the screens and popups of the game scene and switches the
// four screens (main menu, hero selection, HUD, end of level) and the
// on-screen joystick as the game moves from menu to level to result. Each
// screen refreshes itself when activated, so the order of the switches below
// is the order of those refreshes.
#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace eng {
class GameObject;
}
namespace Kovalt::Controller {
class Character;
class TouchJoystick;
}
namespace Kovalt::UI {
class MainScreen;
class EndgameScreen;
class SkinScreen;
class IngameScreen;
class ShopPopup;
class PausePopup;
class SettingPopup;
class DailyPopup;
}

namespace Kovalt::Manager {

class GuiManager : public eng::Component {
public:
    static GuiManager* Instance() { return instance_.get(); }

    eng::Ref<Kovalt::Controller::TouchJoystick> joystick;
    eng::Ref<Kovalt::Controller::Character> lastPlayer;
    eng::Ref<Kovalt::UI::MainScreen> mainScreen;
    eng::Ref<Kovalt::UI::EndgameScreen> endgameScreen;
    eng::Ref<Kovalt::UI::SkinScreen> skinScreen;
    eng::Ref<Kovalt::UI::IngameScreen> ingameScreen;
    eng::Ref<Kovalt::UI::ShopPopup> shopPopup;
    eng::Ref<Kovalt::UI::PausePopup> pausePopup;
    eng::Ref<Kovalt::UI::SettingPopup> settingPopup;
    eng::Ref<Kovalt::UI::DailyPopup> dailyPopup;

    void ShowMainScreen();
    void OnStartGame();
    void ShowEndScreen(bool isWin, int totalCoin);
    void OnSkinScreen();

    // Opens a popup by activating its object (nothing when it is not built).
    static void Open(eng::Component* popup);

    void Awake() override;
    void Start() override;

private:
    static inline eng::Ref<GuiManager> instance_;
};

}  // namespace Kovalt::Manager
