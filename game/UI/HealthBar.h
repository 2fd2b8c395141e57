#pragma once
// HealthBar: the small bar panel floating above a character. Hidden while
// nothing happens; a change of health or shield shows it, the loss trails
// behind as a pale "ghost" fill that drains after a short hold, and the panel
// hides again once the ghosts have caught up. It always faces the way the
// camera looks. The character's DamageDetector feeds it fractions.
//
// BarFill: a filled image in the world: a quad of `width` whose left part
// `fillAmount()` is drawn (the fill grows to the right).
#include "engine/core/Component.h"
#include "engine/core/MathUtil.h"
#include "engine/core/Object.h"
#include "game/Core/HealthBarView.h"

namespace eng {
class Camera;
}

namespace Kovalt::UI {

class BarFill : public eng::Component {
public:
    float width = 1;
    eng::Ref<eng::GameObject> quad;  // a unit quad scaled to the filled part

    float fillAmount() const { return fill_; }
    void SetFillAmount(float f);

private:
    float fill_ = 1;
};

class HealthBar : public eng::Component, public Kovalt::HealthBarView {
public:
    eng::Ref<eng::GameObject> bar;        // the panel
    eng::Ref<BarFill> mainHealthBar;      // current health
    eng::Ref<BarFill> ghostHealthBar;     // trailing health, behind the main fill
    eng::Ref<eng::GameObject> shield;     // optional: the shield part of the panel
    eng::Ref<BarFill> shieldHealthBar;    // optional
    eng::Ref<BarFill> shieldGhostBar;     // optional
    eng::Ref<eng::GameObject> warning;    // optional marker that can pop up

    // Seconds of hold left before the ghosts start to catch up.
    float holdLeft() const { return mTime; }

    // amount = health / maxHealth; shieldAmount = shield / (maxHealth / 2).
    void UpdateHealthBar(float amount, float shieldAmount) override;
    // Pops the warning marker.
    void Warning();

    void Start() override;
    void LateUpdate() override;

private:
    eng::Ref<eng::Camera> mCamera;
    float mTime = 0.5f;
};

}  // namespace Kovalt::UI
