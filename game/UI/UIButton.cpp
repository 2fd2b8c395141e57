/*
 * Adds a press sound and scale tweens to the engine button. Each pointer handler calls the base
 * handler first; those that animate do so only while Active() holds, and leaving or releasing
 * brings the scale back to vec3Default.
 */
#include "game/UI/UIButton.h"

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "game/Manager/EffectManager.h"

using eng::Vec3;

void UIButton::Awake() { vec3Default = Vec3(1, 1, 1); }

void UIButton::OnPointerEnter(const eng::PointerData& e) {
    eng::Button::OnPointerEnter(e);
    if (!Active()) return;
    auto& tw = world().tweens();
    // With a highlight image, that image grows and the button keeps its size; without one the
    // button itself grows by 2%.
    if (eng::Image* h = hover.get()) {
        h->gameObject()->SetActive(true);
        tw.Scale(h->transform(), Vec3(1), 0.2f).SetEase(eng::Ease::OutBack).SetUpdate(true);
    } else {
        tw.Scale(transform(), Vec3(1.02f, 1.02f, 1), 0.1f).SetUpdate(true);
    }
}

void UIButton::OnPointerExit(const eng::PointerData& e) {
    eng::Button::OnPointerExit(e);
    if (!Active()) return;
    auto& tw = world().tweens();
    tw.Scale(transform(), vec3Default, 0.1f).SetUpdate(true);
    if (eng::Image* h = hover.get()) {
        // The highlight is hidden only once it has shrunk. The callback holds a Ref because the
        // object may be gone by then.
        eng::Ref<eng::GameObject> obj(h->gameObject());
        tw.Scale(h->transform(), vec3Default, 0.05f).SetUpdate(true).OnComplete([obj] {
            if (eng::GameObject* g = obj.get()) g->SetActive(false);
        });
    }
}

void UIButton::OnPointerDown(const eng::PointerData& e) {
    eng::Button::OnPointerDown(e);
    // Outside the Active() test, so a button that is not interactable still clicks.
    if (auto* fx = Kovalt::Manager::EffectManager::Instance()) fx->SpawnSoundClickBtn();
    if (Active()) world().tweens().Scale(transform(), Vec3(0.95f, 0.95f, 1), 0.1f).SetUpdate(true);
}

void UIButton::OnPointerUp(const eng::PointerData& e) {
    eng::Button::OnPointerUp(e);
    if (Active()) world().tweens().Scale(transform(), vec3Default, 0.1f).SetUpdate(true);
}

void UIButton::OnPointerClick(const eng::PointerData& e) { eng::Button::OnPointerClick(e); }

void UIButton::OnSetButtonColor(bool isInteractable) {
    if (auto* img = GetComponentInChildren<eng::Image>(true)) img->color.a = isInteractable ? 1.0f : 0.5f;
    // Also feeds Active(), so a disabled button starts no new tweens.
    interactable = isInteractable;
}
