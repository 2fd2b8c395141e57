#include "game/Controller/TouchJoystick.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Time.h"
#include "game/Manager/GameplayManager.h"

namespace Kovalt::Controller {

void TouchJoystick::Start() {
    moveThreshold = std::fabs(moveThreshold);
    SetRingVisible(false);
    v_difference_ = eng::Vec2(0);
}

void TouchJoystick::SetDirectionOverride(bool on, eng::Vec2 d) {
    overrideOn_ = on;
    override_ = on ? d : eng::Vec2(0);
}

void TouchJoystick::OnPointerDown(const eng::PointerData& e) {
    v_difference_ = eng::Vec2(0);
    time = kTapWindow;
    downAt_ = eng::Time::UnscaledNow();
    windowOpen_ = true;
    movedInWindow_ = false;
    dragged_ = false;
    inDown_ = true;
    BaseDown(e);  // places the ring under the finger and handles the touch as a first drag
    inDown_ = false;
    if (auto* gm = Kovalt::Manager::GameplayManager::Instance()) gm->OnStartGame();
}

void TouchJoystick::HandleInput(float m, eng::Vec2 n, float r) {
    if (windowOpen_) {  // the start of a touch is a tap until proven otherwise
        if (!inDown_) movedInWindow_ = true;
        return;
    }
    dragged_ = true;
    SetRingVisible(true);
    if (m > moveThreshold) {
        eng::Vec2 difference = n * (m - moveThreshold) * r;
        MoveRing(difference);
        v_difference_ = difference;
    }
    eng::DynamicJoystick::HandleInput(m, n, r);
}

void TouchJoystick::OnPointerHeld(const eng::PointerData& e) {
    if (!windowOpen_) return;
    const double held = eng::Time::UnscaledNow() - downAt_;
    time = float(std::max(0.0, double(kTapWindow) - held));
    if (time > 0) return;
    windowOpen_ = false;
    if (movedInWindow_) BaseDrag(e);  // the finger steers from where it rests
}

void TouchJoystick::OnPointerUp(const eng::PointerData& e) {
    v_difference_ = eng::Vec2(0);
    const bool tap = windowOpen_ || !dragged_;
    if (tap && !PointerUp.Empty()) PointerUp.Invoke(eng::DynamicJoystick::Direction());
    windowOpen_ = false;
    SetRingVisible(false);
    BaseUp(e);
}

// A touch taken away (focus lost, the joystick hidden) is no tap and steers no more.
void TouchJoystick::OnPointerCancel(const eng::PointerData& e) {
    v_difference_ = eng::Vec2(0);
    windowOpen_ = false;
    time = 0;
    SetRingVisible(false);
    BaseUp(e);
}

}  // namespace Kovalt::Controller
