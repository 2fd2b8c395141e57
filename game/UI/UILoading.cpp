/*
 * Builds the loading screen and runs the timed hand-over to the game scene. Start launches a
 * routine that requests the scene with activation held back, fills the bar by a tween over
 * loadSeconds, and then allows the activation. The bar shows elapsed time and not how far the load
 * has got.
 */
#include "game/UI/UILoading.h"

#include "engine/core/GameObject.h"
#include "engine/core/Routine.h"
#include "engine/core/World.h"
#include "engine/ui/Builder.h"
#include "game/Boot.h"

namespace Kovalt::UI {

// The value is kept besides being shown, since the tween starts from Progress(). A missing bar is
// allowed.
void UILoading::SetProgress(float v) {
    curValue = v;
    if (eng::Image* bar = imgProgressBar.get()) bar->fillAmount = v;
}

namespace {
eng::Routine Load(UILoading* self, std::shared_ptr<eng::AsyncOperation>* op) {
    // One frame passes first, so the load is not requested from within Start.
    co_await eng::NextFrame{};
    self->SetProgress(0);
    *op = self->world().LoadSceneAsync(Boot::kGameScene);
    (*op)->allowSceneActivation = false;
    const float seconds = self->loadSeconds;
    // Zero or less skips both the tween and the wait: the bar jumps to full and activation is
    // allowed at once.
    if (seconds <= 0) {
        self->SetProgress(1);
        (*op)->allowSceneActivation = true;
        co_return;
    }
    // The tween's callback goes through a Ref, so a step that comes after the component is gone
    // does nothing.
    eng::Ref<UILoading> ref(self);
    self->world()
        .tweens()
        .Float(self->Progress(), 1, seconds,
               [ref](float v) {
                   if (UILoading* l = ref.get()) l->SetProgress(v);
               })
        .SetLink(self);
    // Lasts as long as the tween, so activation is allowed as the bar fills up.
    co_await eng::WaitForSeconds{seconds};
    (*op)->allowSceneActivation = true;
}
}  // namespace

void UILoading::Start() { StartRoutine(Load(this, &async)); }

UILoading* BuildLoadingScreen(eng::World& world, float seconds) {
    namespace ui = eng::ui;
    UILoading* loading = nullptr;
    world.Batch([&] {
        eng::GameObject* root = ui::CanvasRoot(world, "LoadingCanvas");
        ui::Rect(root, "Background", {0.5f, 0.5f}, {0, 0}, {1080, 1920}, ui::Rgb(0x141C30));
        eng::Image* glow = ui::Icon(root, "Glow", "glow", {0.5f, 0.5f}, {0, -330}, {900, 900},
                                    eng::Color(0.96f, 0.73f, 0.23f, 0.35f));
        glow->raycastTarget = false;
        ui::Icon(root, "Emblem", "sword", {0.5f, 0.5f}, {0, -420}, {220, 220}, ui::Rgb(0xF6B93B));
        ui::Label(root, "Title", "TARNVALE", 132, {0.5f, 0.5f}, {0, -200}, {1000, 170}, ui::Rgb(0xF5F1E8),
                  eng::TextAlign::MiddleCenter, eng::TextEffect::Outline);
        ui::Label(root, "Subtitle", "a brawler of the vale", 44, {0.5f, 0.5f}, {0, -90}, {1000, 60},
                  ui::Rgb(0xF6B93B));
        // The bar: a dark track with the gold fill.
        eng::Image* track = ui::Panel(root, "Track", {0.5f, 1}, {0, -360}, {820, 64}, ui::Rgb(0x0A0F1C), 32);
        // The fill is 20 smaller than the track both ways, 800 of 820 and 44 of 64, which leaves a
        // dark rim of 10.
        eng::Image* fill = ui::Rect(track->gameObject(), "Fill", {0, 0.5f}, {10, 0}, {800, 44}, ui::Rgb(0xF6B93B));
        fill->type = eng::ImageType::Filled;
        fill->fillMethod = eng::ImageFill::Horizontal;
        fill->fillAmount = 0;
        ui::Label(root, "Loading", "LOADING", 44, {0.5f, 1}, {0, -450}, {820, 60}, ui::Rgb(0xF5F1E8));
        ui::Label(root, "Tip", "Tip: flick the stick to dodge a swing", 36, {0.5f, 1}, {0, -240}, {980, 60},
                  ui::Rgb(0xC9CED8));
        // The bar and the duration must be set before the routine started by Start reads them, so
        // they follow directly, inside the batch.
        loading = root->AddComponent<UILoading>();
        loading->imgProgressBar = fill;
        loading->loadSeconds = seconds;
    });
    return loading;
}

}  // namespace Kovalt::UI
