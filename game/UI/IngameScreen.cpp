/*
 * Turns the numbers it is handed into texts, markers and short animations. Enabling the screen
 * hides the combo widgets and redraws coins, level and section markers; after that each update
 * call changes one part of the display. The scale pulses share one pattern: kill the tween on the
 * transform, set an enlarged start scale, then shrink to 1, so a quick second update restarts the
 * pulse. The two buff bars slide in and out through one shared helper.
 */
#include "game/UI/IngameScreen.h"

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/platform/Random.h"
#include "game/Controller/MapManager.h"
#include "game/Manager/DataManager.h"
#include "game/Manager/GameplayManager.h"
#include "game/Manager/GuiManager.h"
#include "game/UI/Popups.h"

namespace Kovalt::UI {

using namespace Kovalt::Manager;

namespace {
// Accepts null and leaves an object alone that is already in the wanted state, so callers need no
// checks of their own.
void Show(eng::GameObject* g, bool on) {
    if (g && g->activeSelf() != on) g->SetActive(on);
}
}  // namespace

void IngameScreen::OnEnable() { OnRefesh(); }

// The combo box and the toast are hidden before RefeshCombo is called, so anything that call puts
// up is not hidden again. The coin text is set directly, without the pulse of UpdateCoin. Levels
// are stored from 0, so a currentLevel of 0 reads LEVEL 1.
void IngameScreen::OnRefesh() {
    Show(combo.get(), false);
    if (eng::Text* t = toastText.get()) Show(t->gameObject(), false);
    auto* gm = GameplayManager::Instance();
    if (gm) gm->RefeshCombo(true);
    if (eng::Text* t = coinText.get()) t->SetText("+%d", gm ? gm->totalCoin() : 0);
    if (auto* dm = DataManager::Instance(); dm && stageText) stageText->SetText("LEVEL %d", dm->userData.currentLevel + 1);
    UpdateStage();
}

void IngameScreen::UpdateCombo(int n) {
    eng::GameObject* box = combo.get();
    if (n == 0) {
        Show(box, false);
        return;
    }
    Show(box, true);
    auto& tw = world().tweens();
    if (eng::Text* t = comboText.get()) {
        tw.Kill(&t->transform());
        t->transform().SetLocalScale(eng::Vec3(1.5f));
        tw.Scale(t->transform(), eng::Vec3(1), 0.25f).SetEase(eng::Ease::OutBounce);
        t->SetText("x%d", n);
    }
    eng::Text* toast = toastText.get();
    if (!toast) return;
    // Cheers start at a combo of 5; a lower one also takes down a toast still showing.
    if (n < 5) {
        Show(toast->gameObject(), false);
        return;
    }
    // An older pulse has to go first: left alive, it would scale the text too, and its completion
    // would hide the new cheer early.
    tw.Kill(&toast->transform());
    toast->text = toasts[size_t(eng::Random::Global().Range(0, int(toasts.size())))];
    Show(toast->gameObject(), true);
    toast->transform().SetLocalScale(eng::Vec3(1.25f));
    eng::Ref<eng::GameObject> obj(toast->gameObject());
    tw.Scale(toast->transform(), eng::Vec3(1), 0.5f).OnComplete([obj] { Show(obj.get(), false); });
}

// The argument is the full amount, not a gain: 20 and then 30 reads +30, not +50.
void IngameScreen::UpdateCoin(int total) {
    eng::Text* t = coinText.get();
    if (!t) return;
    auto& tw = world().tweens();
    tw.Kill(&t->transform());
    t->transform().SetLocalScale(eng::Vec3(1.25f));
    tw.Scale(t->transform(), eng::Vec3(1), 0.3f);
    t->SetText("+%d", total);
}

// With 5 markers, 3 sections and section 1 current, markers 0 to 2 are shown, 0 and 1 count as
// reached, and only 1 pulses. Without a map the total is 0 and all markers are hidden.
void IngameScreen::UpdateStage() {
    auto* map = Controller::MapManager::Instance();
    const int total = map ? map->TotalModules() : 0;
    const int current = map ? map->CurrentModule() : 0;
    const int n = int(stages.size());
    for (int i = 0; i < n; ++i) Show(stages[size_t(i)].get(), i < total);
    auto& tw = world().tweens();
    for (int i = 0; i < total && i < n; ++i) {
        eng::GameObject* marker = stages[size_t(i)].get();
        // The reached look is the second child, so a marker with fewer than two children is passed
        // over.
        if (!marker || marker->transform().childCount() < 2) continue;
        eng::Transform* reached = marker->transform().GetChild(1);
        Show(reached->gameObject(), i <= current);
        if (i == current) {
            tw.Kill(reached);
            reached->SetLocalScale(eng::Vec3(2));
            tw.Scale(*reached, eng::Vec3(1), 1);
        }
    }
}

void IngameScreen::SlideBar(eng::RectTransform* bar, float x) {
    if (!bar) return;
    eng::Ref<eng::RectTransform> ref(bar);
    world()
        .tweens()
        .Float(bar->anchoredPosition.x, x, 0.3f,
               [ref](float v) {
                   if (eng::RectTransform* b = ref.get()) b->anchoredPosition.x = v;
               })
        .SetTarget(bar)
        .SetLink(bar);
}

// The bar moves to -134 and starts full; DeactiveAttackItem sends it back to 134 without touching
// the fill.
void IngameScreen::ActiveAttackItem() {
    SlideBar(attackBar.get(), -134);
    if (eng::Image* f = attackFillBar.get()) f->fillAmount = 1;
}
void IngameScreen::UpdateAttackItem(float f) {
    if (eng::Image* img = attackFillBar.get()) img->fillAmount = f;
}
void IngameScreen::DeactiveAttackItem() { SlideBar(attackBar.get(), 134); }

void IngameScreen::ActiveCoinItem() {
    SlideBar(coinBar.get(), -134);
    if (eng::Image* f = coinFillBar.get()) f->fillAmount = 1;
}
void IngameScreen::UpdateCoinItem(float f) {
    if (eng::Image* img = coinFillBar.get()) img->fillAmount = f;
}
void IngameScreen::DeactiveCoinItem() { SlideBar(coinBar.get(), 134); }

void IngameScreen::OnClick_Pause() {
    if (auto* g = GuiManager::Instance()) GuiManager::Open(g->pausePopup.get());
}

}  // namespace Kovalt::UI
