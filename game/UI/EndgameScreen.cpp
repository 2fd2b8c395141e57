/*
 * Runs the end of a level: EndgameScreen::OnShow reports the result and opens the win screen or
 * the revive offer, and declining the offer leads to ShowLose. The level's coin total is handed on
 * to the win or lose screen, whose buttons pay it into the profile and load the game scene again.
 * A rewarded revive instead resumes play with the last hero.
 */
#include "game/UI/EndgameScreen.h"

#include "engine/core/GameObject.h"
#include "engine/platform/Prefs.h"
#include "engine/core/Routine.h"
#include "engine/core/World.h"
#include "game/Boot.h"
#include "game/Controller/Character.h"
#include "game/Manager/DataManager.h"
#include "game/Manager/GuiManager.h"
#include "game/Services/AdsController.h"

namespace Kovalt::UI {

using namespace Kovalt::Manager;

namespace {
void Set(eng::Component* c, bool on) {
    if (c) c->gameObject()->SetActive(on);
}
// The stored level counts from 0, so currentLevel 4 reads LEVEL 5; without a DataManager it reads
// LEVEL 1.
int LevelShown() {
    auto* dm = DataManager::Instance();
    return dm ? dm->userData.currentLevel + 1 : 1;
}
// Counts the label up from 0 to `total` over a second: "+{0}<sprite=0>".
void CountUp(eng::Component& owner, const eng::Ref<eng::Text>& label, int total) {
    eng::Ref<eng::Text> ref = label;
    // The zero is written at once, so no earlier text shows before the tween's first step.
    if (eng::Text* t = ref.get()) t->SetText("+%d<sprite=0>", 0);
    owner.world()
        .tweens()
        .Int(0, total, 1,
             [ref](int v) {
                 if (eng::Text* t = ref.get()) t->SetText("+%d<sprite=0>", v);
             })
        .SetLink(&owner);
}
}  // namespace

void LoadGameScene(eng::World& world) { world.LoadScene(Boot::kGameScene); }

// ---- EndgameScreen -----------------------------------------------------------------------

void EndgameScreen::OnShow(bool _isWin, int _totalCoin) {
    // Reported before the win screen's buttons can call TryNextLevel, so currentLevel is still the
    // level just played.
    if (auto* dm = DataManager::Instance())
        dm->PushCurrentLevel(dm->userData.currentLevel, _isWin, dm->userData.currentCharacterId);
    isWin_ = _isWin;
    totalCoin_ = _totalCoin;
    if (_isWin) {
        Set(reviveScreen.get(), false);
        Set(loseScreen.get(), false);
        // The screen is switched on before its OnShow, which starts a tween linked to it.
        Set(winScreen.get(), true);
        if (WinScreen* w = winScreen.get()) w->OnShow(totalCoin_);
    } else {
        // Switching this screen on runs its OnEnable, which starts the countdown; the coins wait
        // in totalCoin_ until ShowLose.
        Set(reviveScreen.get(), true);
        Set(loseScreen.get(), false);
        Set(winScreen.get(), false);
    }
}

void EndgameScreen::ShowLose() {
    Set(reviveScreen.get(), false);
    Set(loseScreen.get(), true);
    Set(winScreen.get(), false);
    if (LoseScreen* l = loseScreen.get()) l->OnShow(totalCoin_);
}

// ---- WinScreen ---------------------------------------------------------------------------

void WinScreen::OnShow(int _totalCoin) {
    if (eng::Text* t = levelText.get()) t->SetText("LEVEL %d", LevelShown());
    totalCoin_ = _totalCoin;
    CountUp(*this, totalCoinText, totalCoin_);
}

void WinScreen::OnClick_Video() {
    auto* dm = DataManager::Instance();
    if (dm) dm->PushWinAction(1, 0);
    // The total and the world are copied out, so the callback needs nothing of this screen when
    // the video ends.
    const int coins = totalCoin_;
    eng::World* w = &world();
    if (auto* ads = Services::AdsController::Instance())
        ads->ShowRewardedVideo([coins, w] {
            if (auto* d = DataManager::Instance()) {
                eng::Prefs::Transaction win;  // the coins with the level step
                // A total of 120 pays 360.
                d->AddCoin(3 * coins);
                d->TryNextLevel();
            }
            LoadGameScene(*w);
        });
}

void WinScreen::OnClick_NoThanks() {
    if (auto* dm = DataManager::Instance()) {
        dm->PushWinAction(0, 1);
        // The transaction lasts to the end of this block, so it has closed before the scene loads.
        eng::Prefs::Transaction win;  // the coins with the level step
        dm->AddCoin(totalCoin_);
        dm->TryNextLevel();
    }
    LoadGameScene(world());
}

// ---- LoseScreen --------------------------------------------------------------------------

void LoseScreen::OnShow(int _totalCoin) {
    if (eng::Text* t = levelText.get()) t->SetText("LEVEL %d", LevelShown());
    totalCoin_ = _totalCoin;
    CountUp(*this, totalCoinText, totalCoin_);
}

void LoseScreen::OnClick_Continue() {
    if (auto* dm = DataManager::Instance()) dm->AddCoin(totalCoin_);
    LoadGameScene(world());
}

// ---- ReviveScreen ------------------------------------------------------------------------

namespace {
// The texts and buttons are reset first, because a second offer in the same scene would otherwise
// open with what an expired one left behind. Each pass of the loop then shows one digit and waits
// a second.
eng::Routine Countdown(ReviveScreen* s) {
    if (eng::Text* t = s->leveltext.get()) t->SetText("LEVEL %d", LevelShown());
    if (eng::Text* t = s->countDownText.get()) t->gameObject()->SetActive(true);
    if (eng::Text* t = s->titleText.get()) t->SetText(ReviveScreen::kAsking);
    Set(s->expiredText.get(), false);
    Set(s->videoBtn.get(), true);
    Set(s->continueBtn.get(), false);
    for (int n = 5; n >= 1; --n) {
        if (eng::Text* t = s->countDownText.get()) {
            t->transform().SetLocalScale(eng::Vec3(0.1f));
            s->world().tweens().Scale(t->transform(), eng::Vec3(1), 0.25f).SetEase(eng::Ease::OutBounce);
            t->SetText("%d", n);
        }
        co_await eng::WaitForSeconds{1};
    }
    if (eng::Text* t = s->countDownText.get()) t->gameObject()->SetActive(false);
    if (eng::Text* t = s->titleText.get()) t->SetText(ReviveScreen::kExpired);
    Set(s->expiredText.get(), true);
    Set(s->videoBtn.get(), false);
    Set(s->continueBtn.get(), true);
}
}  // namespace

void ReviveScreen::OnEnable() { StartRoutine(Countdown(this)); }

void ReviveScreen::OnClick_Revive() {
    if (auto* dm = DataManager::Instance()) dm->PushReviveAction(1, 0);
    if (auto* ads = Services::AdsController::Instance())
        ads->ShowRewardedVideo([] {
            // Nothing is captured: the manager and the hero are looked up when the reward arrives.
            // OnStartGame runs before OnRevive, and a hero that is gone is skipped.
            auto* g = GuiManager::Instance();
            if (!g) return;
            g->OnStartGame();
            if (Controller::Character* hero = g->lastPlayer.get()) hero->OnRevive();
        });
}

void ReviveScreen::OnClick_Continue() {
    if (auto* dm = DataManager::Instance()) dm->PushReviveAction(0, 1);
    // The container is found by climbing the tree, so this screen must sit below EndgameScreen.
    if (auto* e = GetComponentInParent<EndgameScreen>()) e->ShowLose();
}

}  // namespace Kovalt::UI
