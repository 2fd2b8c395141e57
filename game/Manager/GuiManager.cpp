/*
 * Switches screens by activating and deactivating their game objects, with Set skipping null
 * references so that a partly built scene runs the same code. Start opens the main menu;
 * GameplayManager then calls OnStartGame and ShowEndScreen as the level begins and ends.
 */
#include "game/Manager/GuiManager.h"

#include "engine/core/GameObject.h"
#include "game/Controller/Character.h"
#include "game/Controller/PlayerInput.h"
#include "game/Manager/EffectManager.h"
#include "game/Manager/GameplayManager.h"
#include "game/UI/EndgameScreen.h"
#include "game/UI/IngameScreen.h"
#include "game/UI/MainScreen.h"
#include "game/UI/Popups.h"

namespace Kovalt::Manager {

namespace {
void Set(eng::Component* c, bool on) {
    if (c) c->gameObject()->SetActive(on);
}
}  // namespace

void GuiManager::Awake() { instance_ = this; }

void GuiManager::Start() { ShowMainScreen(); }

void GuiManager::Open(eng::Component* popup) { Set(popup, true); }

void GuiManager::ShowMainScreen() {
    Set(joystick.get(), true);
    Set(mainScreen.get(), true);
    Set(endgameScreen.get(), false);
    Set(skinScreen.get(), false);
    Set(ingameScreen.get(), false);
    // Menu music up, fight and boss music down.
    if (auto* em = EffectManager::Instance()) em->SetBgMusic(0.24f, 0, 0);
}

void GuiManager::OnStartGame() {
    Set(joystick.get(), true);
    Set(mainScreen.get(), false);
    Set(endgameScreen.get(), false);
    Set(ingameScreen.get(), true);
}

void GuiManager::ShowEndScreen(bool isWin, int totalCoin) {
    Set(joystick.get(), false);
    Set(mainScreen.get(), false);
    Set(endgameScreen.get(), true);
    // OnShow comes after the activation, so the result is handed over once the screen's own
    // refresh on activation has been triggered.
    if (auto* e = endgameScreen.get()) e->OnShow(isWin, totalCoin);
    Set(ingameScreen.get(), false);
}

// Leaves the HUD alone: coming from the main menu, ShowMainScreen has already switched it off.
void GuiManager::OnSkinScreen() {
    Set(joystick.get(), false);
    Set(mainScreen.get(), false);
    Set(endgameScreen.get(), false);
    Set(skinScreen.get(), true);
}

}  // namespace Kovalt::Manager
