/*
 * Leads the running game to a named screen by a small timed script. Drive waits for the game scene
 * and its managers, advances menuTime_ and fires numbered steps, with step_ making sure that each
 * fires once and in order. Names without a step, such as "main", just let the game run.
 */
#include "game/UI/UiDemo.h"

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/platform/Input.h"
#include "engine/ui/Canvas.h"
#include "game/Boot.h"
#include "game/Controller/Character.h"
#include "game/Controller/DamageDetector.h"
#include "game/Manager/CharacterManager.h"
#include "game/Manager/GameplayManager.h"
#include "game/Manager/GuiManager.h"
#include "game/UI/EndgameScreen.h"
#include "game/UI/Popups.h"

namespace Kovalt::UI {

using namespace Kovalt::Manager;

const std::vector<std::string>& UiDemo::Names() {
    static const std::vector<std::string> names = {"loading", "main",  "hud",  "win",      "revive", "lose",
                                                   "skin",    "daily", "shop", "settings", "pause",
                                                   "pause-confirm"};
    return names;
}

void UiDemo::Drive(eng::World& world, float dt) {
    auto* gui = GuiManager::Instance();
    auto* gm = GameplayManager::Instance();
    if (world.activeScene() != Boot::kGameScene || !gui || !gm) return;
    // A negative value means the clock has not started. The first frame sets it to 0 without
    // adding dt, so time spent before the menu does not count.
    if (menuTime_ < 0) menuTime_ = 0;
    else menuTime_ += dt;
    if (menuTime_ < 0.5f) return;  // the scene settles: the hero stands on stage
    // Fires when step_ has reached this step and its time has come, then moves step_ on. After a
    // long frame several steps can fire in one call, still in order: at 2.0 s with step_ 0, steps
    // 0, 1 and 2 all run.
    auto once = [&](int step, float at) {
        if (step_ != step || menuTime_ < at) return false;
        ++step_;
        return true;
    };
    const std::string& n = name_;
    if (n == "skin" && once(0, 0.5f)) gui->OnSkinScreen();
    if (n == "daily" && once(0, 0.5f)) GuiManager::Open(gui->dailyPopup.get());
    if (n == "shop" && once(0, 0.5f)) GuiManager::Open(gui->shopPopup.get());
    if (n == "settings" && once(0, 0.5f)) GuiManager::Open(gui->settingPopup.get());
    const bool pause = n == "pause" || n == "pause-confirm";
    // Only the screens that need a started level go on from here; the others are done after a
    // single step.
    if (n != "hud" && n != "win" && n != "revive" && n != "lose" && !pause) return;

    if (once(0, 0.5f)) gm->OnStartGame();
    if (once(1, 1.5f)) {
        // A run of hits and a few kills' worth of coins, and both buffs picked up.
        for (int i = 0; i < 6; ++i) {
            gm->timeUpdateCombo = 0;
            gm->AddCombo();
        }
        for (int i = 0; i < 4; ++i) gm->AddCoin();
        gm->itemProperties().SetAttack();
        gm->itemProperties().SetCoin();
    }
    if (once(2, 2.0f)) {
        if (n == "win") gm->OnEndGame(true);
        if (pause) GuiManager::Open(gui->pausePopup.get());
        // Both names let the hero fall here. "lose" then goes on to the lose screen at 3.0 s.
        if (n == "revive" || n == "lose") {
            auto* cm = CharacterManager::Instance();
            if (Controller::Character* hero = cm ? cm->player() : nullptr)
                if (auto* dd = hero->damageDetector()) dd->TakeDamageMyself();
        }
    }
    // In the fight a thumb holds the stick, so the joystick shows under it.
    if (n == "hud" && step_ >= 2) {
        const eng::Vec2 win = eng::Input::WindowSize();
        const eng::Vec2 ring{540, 1500}, thumb{548, 1440};
        // step_ doubles as the state of the touch. The first pass presses at the ring's centre;
        // later ones move the same pointer, 1, to a point 8 right and 60 up, which keeps the stick
        // pushed.
        if (step_ == 2) {
            eng::Input::PushPointer(eng::PointerEvent::Type::Down, 1, eng::Canvas::CanvasToWindow(ring, win));
            step_ = 3;
        } else {
            eng::Input::PushPointer(eng::PointerEvent::Type::Move, 1, eng::Canvas::CanvasToWindow(thumb, win));
        }
    }
    if (n == "pause-confirm" && once(3, 2.8f))
        if (auto* p = gui->pausePopup.get()) p->OnClick_MainMenu();
    // Shares step number 3 with "pause-confirm" without a clash, since a run has one name.
    if (n == "lose" && once(3, 3.0f))
        if (auto* end = gui->endgameScreen.get()) end->ShowLose();
}

}  // namespace Kovalt::UI
