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
// A `navigable` target (menus, popups, end screens) also has a focused
// button, drawn with a focus ring once the keys or a controller are in use:
//
//   arrows, d-pad                     ->  the focus moves to the nearest button that way
//                                         (along a row or a column: reading order)
//   Enter, controller South           ->  presses the focused button
//   controller East                   ->  back, as Escape
//
// The focus starts on the first shown of `defaults` (else the main button,
// else the first button in reading order) when the target is enabled, and
// goes back there when the focused button is hidden. A target with `onPage`
// gives Left and Right to it instead (the hero screen pages its heroes).
// The buttons of a target are the Buttons under its object, except those
// under another KeyTarget (a confirmation inside a popup has its own).
//
// A press a target answers is consumed, so the game does not also act on it; a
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

class Canvas2D;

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
    // Arrows and the d-pad move a focus between its buttons; Enter presses it.
    bool navigable = false;
    std::vector<Ref<Button>> defaults;
    std::function<void(int step)> onPage;  // -1 Left, +1 Right

    // Runs the back or main action; false when there is none to run now.
    bool Back();
    bool Submit();
    // Moves the focus one step in a direction (x right, y down); false when
    // no button lies that way.
    bool Move(Vec2 direction);
    // The focused button (a navigable target's; its default when none is
    // shown yet), or null.
    Button* FocusedButton();
    void Focus(Button* b) { focus_ = Ref<Button>(b); }
    // Its buttons that are shown now, in reading order (top to bottom, then left to right).
    void ShownButtons(std::vector<Button*>& out) const;

    // The target that has the focus now, or null.
    static KeyTarget* Focused();
    static bool ModalFocused() {
        KeyTarget* k = Focused();
        return k && k->modal;
    }
    // A navigable target has the focus: the arrows and the d-pad are the menu's.
    static bool NavigationFocused() {
        KeyTarget* k = Focused();
        return k && k->navigable;
    }

    void OnEnable() override;
    void OnDisable() override;
    void OnApplicationPause(bool paused) override;

private:
    uint64_t enabledAt_ = 0;
    Ref<Button> focus_;
};

class KeyRouter : public System {
public:
    void BeginFrame(World& world) override;
    void EndFrame(World& world) override;  // draws the focus ring
    // Runs one routing pass on the current Input state (BeginFrame does this).
    static void Route();
    // The ring shows once a key or a controller button is used and hides at
    // the next pointer press.
    static bool RingShown() { return ringShown_; }
    static void ShowRing(bool shown) { ringShown_ = shown; }
    // Draws the ring round the focused button of the focused target.
    static void DrawRing(Canvas2D& canvas);

private:
    static inline bool ringShown_ = false;
};

}  // namespace eng
