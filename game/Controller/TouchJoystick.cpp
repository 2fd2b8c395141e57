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
    time = 0.05f;
    BaseDown(e);  // places the ring under the finger and handles the touch as a first drag
    if (auto* gm = Kovalt::Manager::GameplayManager::Instance()) gm->OnStartGame();
}

void TouchJoystick::HandleInput(float m, eng::Vec2 n, float r) {
    time = std::max(0.0f, time - eng::Time::DeltaTime());
    if (time > 0) return;  // the start of a touch is a tap until proven otherwise
    SetRingVisible(true);
    if (m > moveThreshold) {
        eng::Vec2 difference = n * (m - moveThreshold) * r;
        MoveRing(difference);
        v_difference_ = difference;
    }
    eng::DynamicJoystick::HandleInput(m, n, r);
}

void TouchJoystick::OnPointerUp(const eng::PointerData& e) {
    v_difference_ = eng::Vec2(0);
    if (time > 0 && !PointerUp.Empty()) PointerUp.Invoke(eng::DynamicJoystick::Direction());
    SetRingVisible(false);
    BaseUp(e);
}

}  // namespace Kovalt::Controller
