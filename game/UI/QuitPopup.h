#pragma once
// QuitPopup: "Quit Tarnvale?", asked when Escape (or the controller's back)
// is pressed on the main menu, so that one press too many after closing a
// popup does not end the game. No is the default; Yes ends the game.
#include "game/UI/BasePopup.h"

namespace eng {
class GameObject;
}

namespace Kovalt::UI {

class QuitPopup : public BasePopup {
public:
    void OnClick_Yes();
    void OnClick_No() { OnClick_Close(); }

    // The popup as the game scene shows it, built hidden under `root`.
    static QuitPopup* Build(eng::GameObject* root);
};

}  // namespace Kovalt::UI
