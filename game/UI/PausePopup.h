#pragma once
// PausePopup: opened by the HUD's pause button. It freezes the game (time
// scale 0) while it is open and resumes it the moment its close button is
// pressed; the main-menu button asks again on a second panel (popup_2), and
// Yes reloads the game scene, dropping the level's coins and progress. Its
// animations run on unscaled time, so they play while the game stands still.
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "game/UI/BasePopup.h"

namespace Kovalt::UI {

class PausePopup : public BasePopup {
public:
    eng::Ref<eng::GameObject> popup_2;  // the confirmation panel

    void OnShow() override;
    void OnClose() override;
    void OnClick_MainMenu();
    void OnClick_No();
    void OnClick_Yes();

    // True while the confirmation panel is up.
    bool confirming() const;

    // The pause panel, and the question's panel over it: wider and taller
    // by the close cross that sticks out of the pause panel's corner.
    static constexpr eng::Vec2 kPanelSize{860, 700};
    static constexpr eng::Vec2 kConfirmSize{960, 800};

    // The popup as the game scene shows it, built hidden under `root`.
    static PausePopup* Build(eng::GameObject* root);
};

}  // namespace Kovalt::UI
