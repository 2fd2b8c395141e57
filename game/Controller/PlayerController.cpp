/*
 * Turns the sampled input into orders for the hero's body. Enabling subscribes to the input's
 * attack and dodge events; OnCharacterUpdate then samples the input, which can raise those events
 * during the same call. OnFreeControl steers with the move vector stored by the last sample, and
 * the fixed step hands the body's position to the camera. Input and camera are both optional:
 * without them the matching steps are skipped.
 */
#include "game/Controller/PlayerController.h"

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/physics/CharacterController.h"
#include "game/Controller/Character.h"
#include "game/Controller/DamageDetector.h"
#include "game/Controller/PlayerCamera.h"
#include "game/Controller/PlayerInput.h"
#include "game/Manager/CharacterManager.h"
#include "game/Manager/GameplayManager.h"

namespace Kovalt::Controller {

using Kovalt::Manager::CharacterManager;
using Kovalt::Manager::GameplayManager;

namespace {
// The scene's first component of type T (a scan: for set-up, not per frame).
template <class T>
T* FindInScene(eng::World& world) {
    for (eng::Component* c : world.components())
        if (auto* t = dynamic_cast<T*>(c)) return t;
    return nullptr;
}
}  // namespace

// An input already assigned is kept. Both Init and OnEnable come through here, so whichever runs
// first does the scan and the other costs nothing once it has succeeded.
void PlayerController::FindInput() {
    if (!_playerInput) _playerInput = FindInScene<PlayerInput>(world());
}

void PlayerController::FindCamera() {
    if (!_playerCamera) _playerCamera = eng::Ref<PlayerCamera>(FindInScene<PlayerCamera>(world()));
}

void PlayerController::Init() {
    Controller::Init();
    FindInput();
    FindCamera();
}

void PlayerController::OnEnable() {
    FindInput();
    if (!_playerInput) return;
    attackHandle_ = _playerInput->RequestAttack.Add([this] { RequestAttack(); });
    dodgeHandle_ = _playerInput->RequestDodge.Add([this] { RequestDodge(); });
    // Remembers which input holds the two handlers, so OnDisable removes them from that one even
    // if _playerInput has been changed since.
    subscribed_ = eng::Ref<eng::Component>(_playerInput);
}

void PlayerController::OnDisable() {
    if (auto* pi = static_cast<PlayerInput*>(subscribed_.get())) {
        pi->RequestAttack.Remove(attackHandle_);
        pi->RequestDodge.Remove(dodgeHandle_);
    }
    subscribed_.Reset();
}

void PlayerController::OnCharacterUpdate() {
    Character* body = GetCharacter();
    if (!body) return;
    // A body below -10 has fallen out of the level: it takes damage on each update spent down
    // there, and its input is not sampled.
    if (body->transform().position().y < -10) {
        if (body->damageDetector()) body->damageDetector()->TakeDamageMyself();
        return;
    }
    if (!_playerInput) return;
    _playerInput->UpdateInput();
    const eng::Vec2 cam = _playerInput->CameraInput();
    const eng::Vec2 cr = body->GetControlRotation();
    // Sideways motion adds to the yaw, upward motion lowers the pitch. At sensitivity 3, input
    // (0.5, 0.2) takes (10, 90) to (9.4, 91.5).
    body->SetControlRotation(eng::Vec2(cr.x - cam.y * ControlRotationSensitivity, cr.y + cam.x * ControlRotationSensitivity));
}

void PlayerController::OnCharacterFixedUpdate() {
    Character* body = GetCharacter();
    if (!body) return;
    if (PlayerCamera* cam = _playerCamera.get()) cam->SetPosition(body->transform().position());
}

void PlayerController::OnFreeControl() {
    Character* body = GetCharacter();
    if (!body) return;
    eng::Vec2 m = _playerInput ? _playerInput->MoveInput() : eng::Vec2(0);
    eng::Vec3 in(m.x, 0, m.y);
    // Only vectors longer than 1 are shortened, so a slight tilt still walks slowly: 0.8 stays
    // 0.8, while 2 becomes 1.
    if (glm::dot(in, in) > 1) in = glm::normalize(in);
    body->SetMovementInput(in);
}

bool PlayerController::CanDashAttack(float _min) {
    const float min = _min > 0 ? _min : minDashRadiusSqr;
    Character* body = GetCharacter();
    auto* cm = CharacterManager::Instance();
    if (!body || !cm) {
        SetClosestTarget(nullptr);
        return false;
    }
    Character* target = cm->GetClosestCharacter(true, body->transform().position());
    // The target is stored even when it is out of dash range; the result only tells whether the
    // dash may start.
    SetClosestTarget(target);
    if (!target) return false;
    const eng::Vec3 d = target->transform().position() - body->transform().position();
    const float d2 = glm::dot(d, d);
    // The near limit is included, the far one is not. With limits 1 and 3, a target 2 away passes
    // (4 lies in 1 to 9) and one exactly 3 away fails.
    return d2 >= min * min && d2 < maxDashRadiusSqr * maxDashRadiusSqr;
}

// Reads the joystick directly, so the dead zone and the doubling applied to MoveInput do not
// affect this direction.
eng::Vec3 PlayerController::GetMoveDirection() const {
    if (!_playerInput) return eng::Vec3(0);
    TouchJoystick* j = _playerInput->dynamicJoystick.get();
    if (!j) return eng::Vec3(0);
    const eng::Vec2 d = j->Direction();
    return eng::Vec3(d.x, 0, d.y);
}

void PlayerController::OnControllerColliderHit(const eng::ControllerHit& hit) {
    if (hit.gameObject && hit.gameObject->CompareTag("JumpUp"))
        if (Character* body = GetCharacter()) body->SetJumpInput(true);
}

}  // namespace Kovalt::Controller
