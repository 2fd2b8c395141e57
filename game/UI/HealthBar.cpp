/*
 * Draws health and shield fractions as quads with trailing ghost fills. UpdateHealthBar sets the
 * main fills at once and restarts the hold; LateUpdate counts it down, eases the ghosts towards
 * the main fills, then hides the panel.
 */
#include "game/UI/HealthBar.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"

namespace Kovalt::UI {

void BarFill::SetFillAmount(float f) {
    fill_ = std::clamp(f, 0.0f, 1.0f);
    eng::GameObject* q = quad.get();
    if (!q) return;
    const bool shown = fill_ > 0;
    if (q->activeSelf() != shown) q->SetActive(shown);
    if (!shown) return;
    eng::Vec3 s = q->transform().localScale();
    eng::Vec3 p = q->transform().localPosition();
    // The quad is scaled about its centre, so it also shifts to keep the left edge fixed. Width 2
    // at fill 0.25 gives scale 0.5 and x -0.75, covering -1 to -0.5.
    s.x = width * fill_;
    p.x = -width * 0.5f + s.x * 0.5f;
    q->transform().SetLocalScale(s);
    q->transform().SetLocalPosition(p);
}

namespace {
void Show(eng::GameObject* go, bool shown) {
    if (go && go->activeSelf() != shown) go->SetActive(shown);
}
float Fill(const eng::Ref<BarFill>& f) { return f ? f->fillAmount() : 0.0f; }
}  // namespace

void HealthBar::Start() {
    mCamera = eng::Camera::Main();
    if (mainHealthBar) mainHealthBar->SetFillAmount(1);
    if (ghostHealthBar) ghostHealthBar->SetFillAmount(1);
    Show(bar.get(), false);
}

void HealthBar::UpdateHealthBar(float amount, float shieldAmount) {
    // Every call restarts the hold, so the ghost keeps showing the total loss over a quick run of
    // hits.
    mTime = 1.5f;
    Show(bar.get(), amount > 0);
    if (shield) Show(shield.get(), shieldAmount > 0);
    if (mainHealthBar && ghostHealthBar) {
        // Compare before the main fill changes: on a gain the ghost jumps to the new value, on a
        // loss it stays behind.
        if (amount > mainHealthBar->fillAmount()) ghostHealthBar->SetFillAmount(amount);
        mainHealthBar->SetFillAmount(amount);
    }
    if (shieldHealthBar && shieldGhostBar) {
        if (shieldAmount > shieldHealthBar->fillAmount()) shieldGhostBar->SetFillAmount(shieldAmount);
        shieldHealthBar->SetFillAmount(shieldAmount);
    }
}

void HealthBar::LateUpdate() {
    const float dt = eng::Time::DeltaTime();
    if (Fill(mainHealthBar) > 0) {
        mTime = std::max(mTime - dt, 0.0f);
        if (mTime == 0) {
            // The clamp keeps a long frame from overshooting. At dt 0.016, k is 0.16, so a ghost
            // at 0.8 over a main fill of 0.5 moves to 0.752.
            const float k = std::clamp(dt * 10, 0.0f, 1.0f);
            const bool barShown = bar && bar->activeSelf();
            bool h = barShown, s = true;
            if (ghostHealthBar) {
                const float g = Fill(ghostHealthBar), m = Fill(mainHealthBar);
                ghostHealthBar->SetFillAmount(g + (m - g) * k);
                h = barShown && Fill(ghostHealthBar) - m < 0.01f;
            }
            if (shieldHealthBar && shieldGhostBar) {
                const float g = Fill(shieldGhostBar), m = Fill(shieldHealthBar);
                shieldGhostBar->SetFillAmount(g + (m - g) * k);
                s = barShown && Fill(shieldGhostBar) - m < 0.01f;
            }
            // Both pairs must be within 0.01; without shield bars, `s` stays true and health alone
            // decides.
            if (h && s) {
                Show(bar.get(), false);
                if (shield) Show(shield.get(), false);
            }
        }
    }
    if (!mCamera) mCamera = eng::Camera::Main();
    if (eng::Camera* cam = mCamera.get()) {
        const eng::Transform& ct = cam->transform();
        // Aiming along the camera's forward, not at its position, keeps bars parallel to the view.
        transform().LookAt(transform().position() + ct.forward(), ct.up());
    }
}

void HealthBar::Warning() {
    eng::GameObject* w = warning.get();
    if (!w) return;
    w->SetActive(true);
    // Stop a running pop first, or it would keep writing the scale set next.
    world().tweens().Kill(&w->transform());
    w->transform().SetLocalScale(eng::Vec3(1.5f));
    world().tweens().Scale(w->transform(), eng::Vec3(1), 0.25f);
}

}  // namespace Kovalt::UI
