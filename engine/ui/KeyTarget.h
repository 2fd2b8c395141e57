#pragma once
// Keyboard and game-controller routing for screens.
//
// A screen that answers keys carries a KeyTarget naming its back and main
// buttons (pressed as a tap would, so they click, animate and refuse while
// not interactable), or what to do instead. Of the enabled targets, the one on the highest layer (the most
// recently enabled among equals) has the focus; KeyRouter, an engine System
// running at the start of the frame, hands it the presses:
//
//   Escape, controller Start or Back  ->  onBack, else backButton  (pause in play, close, back)
//   Enter, controller South           ->  onSubmit, else mainButton (the screen's main button)
//
// A press a target answers is consumed, so the hero does not also react; a
// target without an action or a shown button for it leaves the press to the
// game (South attacks in play), unless it is modal. With no target at all, Escape asks the application to quit.
//
// When the application is paused (the window loses focus or is minimised),
// the focused target's onBack runs if it asked for that with backOnPause
// (the fight's HUD does: its back is the pause button).
#include <functional>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/World.h"
#include "engine/ui/Button.h"

namespace eng {

class KeyTarget : public Component {
public:
    int layer = 0;  // popups above screens
    std::function<void()> onBack;
    std::function<void()> onSubmit;
    Ref<Button> backButton, mainButton;
    bool backOnPause = false;
    // While a modal target has the focus (a popup, an end screen) the game's
    // own keys and controller buttons are held back: presses it does not
    // answer go nowhere.
    bool modal = false;

    // Runs the back or main action; false when there is none to run now.
    bool Back();
    bool Submit();

    // The target that has the focus now, or null.
    static KeyTarget* Focused();
    static bool ModalFocused() {
        KeyTarget* k = Focused();
        return k && k->modal;
    }

    void OnEnable() override;
    void OnDisable() override;
    void OnApplicationPause(bool paused) override;

private:
    uint64_t enabledAt_ = 0;
};

class KeyRouter : public System {
public:
    void BeginFrame(World& world) override;
    // Runs one routing pass on the current Input state (BeginFrame does this).
    static void Route();
};

}  // namespace eng
