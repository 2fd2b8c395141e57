#include "game/Controller/PlayerInput.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/platform/Input.h"
#include "engine/ui/KeyTarget.h"
#include "game/Manager/GameplayManager.h"

namespace Kovalt::Controller {

void PlayerInput::OnEnable() {
    if (TouchJoystick* j = dynamicJoystick.get()) {
        pointerUpHandle_ = j->PointerUp.Add([this](eng::Vec2 v) { PointerUpFunc(v); });
        subscribed_ = j;
    }
}

void PlayerInput::OnDisable() {
    if (TouchJoystick* j = subscribed_.get()) j->PointerUp.Remove(pointerUpHandle_);
    subscribed_.Reset();
    pointerUpHandle_ = 0;
}

void PlayerInput::PointerUpFunc(eng::Vec2) {
    if (!RequestAttack.Empty()) RequestAttack.Invoke();
}

void PlayerInput::UpdateKeyboard() {
    using eng::Input;
    using eng::Key;
    using eng::PadButton;
    TouchJoystick* j = dynamicJoystick.get();
    // A popup or an end screen has the keys: the hero neither steers nor starts.
    if (eng::KeyTarget::ModalFocused()) {
        if (j && keySteering_) j->SetDirectionOverride(false);
        keySteering_ = false;
        return;
    }
    // Keys give whole steps (a diagonal is cut back to one); the stick keeps
    // how far it is tilted.
    eng::Vec2 steer(Input::GetAxis("Horizontal"), Input::GetAxis("Vertical"));
    if (eng::KeyTarget::NavigationFocused()) {
        // The arrows and the d-pad move the menu's focus; WASD and the stick
        // still steer (and so start the level, like the first touch).
        steer = eng::Vec2(float(Input::GetKey(Key::D)) - float(Input::GetKey(Key::A)),
                          float(Input::GetKey(Key::W)) - float(Input::GetKey(Key::S)));
        if (steer == eng::Vec2(0)) steer = Input::PadStick();
    }
    const float tilt = glm::length(steer);
    const bool steering = tilt > 0;
    if (j) {
        if (steering) {
            j->SetDirectionOverride(true, tilt > 1 ? steer / tilt : steer);
            keySteering_ = true;
        } else if (keySteering_) {
            j->SetDirectionOverride(false);
            keySteering_ = false;
        }
    }
    const bool attack =
        Input::GetKeyDown(Key::Space) || Input::GetKeyDown(Key::J) || Input::GetPadButtonDown(PadButton::South);
    const bool dodge = Input::GetKeyDown(Key::LeftShift) || Input::GetKeyDown(Key::RightShift) ||
                       Input::GetKeyDown(Key::K) || Input::GetPadButtonDown(PadButton::East);
    if (attack && !RequestAttack.Empty()) RequestAttack.Invoke();
    if (dodge && !RequestDodge.Empty()) RequestDodge.Invoke();
    if (steering || attack)
        if (auto* gm = Kovalt::Manager::GameplayManager::Instance()) gm->OnStartGame();
}

void PlayerInput::UpdateInput() {
    if (keyboard) UpdateKeyboard();
    TouchJoystick* j = dynamicJoystick.get();
    if (j && glm::length(j->v_difference()) > 30 && !RequestDodge.Empty()) RequestDodge.Invoke();

    eng::Vec2 in = j ? j->Direction() * 2.0f : eng::Vec2(0);
    if (std::fabs(in.x) < MoveAxisDeadZone) in.x = 0;
    if (std::fabs(in.y) < MoveAxisDeadZone) in.y = 0;
    const bool has = glm::dot(in, in) > 0;
    if (!has && hasMoveInput_) lastMoveInput_ = moveInput_;
    hasMoveInput_ = has;
    moveInput_ = in;
    cameraInput_ = eng::Vec2(eng::Input::GetAxis("Mouse X"), eng::Input::GetAxis("Mouse Y"));
    jumpInput_ = eng::Input::GetButton("Jump");
}

}  // namespace Kovalt::Controller
