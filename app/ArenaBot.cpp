#include "app/ArenaBot.h"

#include "engine/anim/Animator.h"
#include "engine/core/World.h"
#include "engine/platform/Input.h"
#include "engine/ui/Canvas.h"
#include "game/Boot.h"
#include "game/Controller/Character.h"
#include "game/Manager/CharacterManager.h"
#include "game/Manager/GameplayManager.h"

namespace tv {

namespace {
const eng::Vec2 kStick{540, 1500};  // where the thumb rests, canvas units
constexpr float kReach = 1.5f;       // close enough to swing

eng::Vec2 ToWindow(eng::Vec2 c) { return eng::Canvas::CanvasToWindow(c, eng::Input::WindowSize()); }

bool Swinging(Kovalt::Controller::Character* c) {
    auto* a = c->gameObject()->GetComponent<eng::Animator>();
    if (!a || !a->controller()) return false;
    int s = a->controller()->FindState(a->GetCurrentStateInfo().shortNameHash);
    if (s < 0) return false;
    const std::string& n = a->controller()->states[size_t(s)].name;
    return n.find("_attack_") != std::string::npos || n.find("_combo_") != std::string::npos ||
           n == "boss_ground_slam";
}
}  // namespace

void ArenaBot::Down(eng::Vec2 c) {
    eng::Input::PushPointer(eng::PointerEvent::Type::Down, 1, ToWindow(c));
    downAt_ = at_ = c;
}
void ArenaBot::MoveTo(eng::Vec2 c) {
    eng::Input::PushPointer(eng::PointerEvent::Type::Move, 1, ToWindow(c));
    at_ = c;
}
void ArenaBot::Up() {
    eng::Input::PushPointer(eng::PointerEvent::Type::Up, 1, ToWindow(at_));
    finger_ = Finger::Up;
}

void ArenaBot::Drive(eng::World& world, float dt) {
    tapCooldown_ -= dt;
    flickCooldown_ -= dt;
    auto* cm = Kovalt::Manager::CharacterManager::Instance();
    auto* gm = Kovalt::Manager::GameplayManager::Instance();
    if (!cm || !gm) return;
    Kovalt::Controller::Character* hero = cm->player();
    if (gm->combo > lastCombo_) blows_ += gm->combo - lastCombo_;
    lastCombo_ = gm->combo;
    const size_t enemies = cm->enemies().size();
    if (enemies < lastEnemies_ && hero && !gm->isEnded) kills_ += int(lastEnemies_ - enemies);
    lastEnemies_ = enemies;

    // The arena is over (the hero fell): let go, and start again a little later.
    if (!hero || gm->isEnded) {
        if (finger_ != Finger::Up) Up();
        overTime_ += dt;
        if (overTime_ > 3.0f) {
            overTime_ = 0;
            ++restarts_;
            lastCombo_ = 0;
            lastEnemies_ = 0;
            world.LoadScene(Kovalt::Boot::kGameScene);
        }
        return;
    }
    overTime_ = 0;
    if (finger_ == Finger::TapDown) {  // release next frame: a tap
        Up();
        ++taps_;
        return;
    }
    // On the main menu the first touch of the joystick starts the fight.
    if (gm->OnMainMenu) {
        if (finger_ == Finger::Up) {
            Down(kStick);
            finger_ = Finger::TapDown;
        }
        return;
    }
    if (cm->enemies().empty()) {  // between waves
        if (finger_ != Finger::Up) Up();
        return;
    }

    // A flick in progress: hold, drag hard sideways, let go.
    if (finger_ == Finger::FlickHold) {
        ++flickFrames_;
        if (flickFrames_ <= 4) {
            MoveTo(downAt_ + eng::Vec2(float(flickFrames_), 0));
        } else if (flickFrames_ == 5) {
            MoveTo(downAt_ + eng::Vec2(rng_.Value() < 0.5f ? -280.0f : 280.0f, 0));
        } else {
            Up();
            ++flicks_;
            flickCooldown_ = rng_.Range(1.0f, 2.5f);
        }
        return;
    }
    const eng::Vec3 p = hero->transform().position();
    Kovalt::Controller::Character* target = nullptr;
    float best = 1e30f;
    for (const auto& ref : cm->enemies()) {
        Kovalt::Controller::Character* e = ref.get();
        if (!e) continue;
        float d = eng::math::SqrMagnitude(e->transform().position() - p);
        if (d < best) {
            best = d;
            target = e;
        }
    }
    if (!target) return;
    const float dist = std::sqrt(best);

    // Dodge a swing coming in, now and then.
    if (flickCooldown_ <= 0 && dist < 2.2f && Swinging(target) && rng_.Value() < 0.35f) {
        if (finger_ != Finger::Up) Up();
        Down(kStick);
        finger_ = Finger::FlickHold;
        flickFrames_ = 0;
        return;
    }

    if (dist > kReach) {
        // Steer: the stick's up is the world's +z, its right the world's +x.
        eng::Vec3 d = eng::math::Normalized(target->transform().position() - p);
        eng::Vec2 offset(d.x * 110.0f, -d.z * 110.0f);  // canvas y grows down the screen
        if (finger_ == Finger::Up) {
            Down(kStick);
            finger_ = Finger::Holding;
        } else {
            MoveTo(downAt_ + offset);
        }
        return;
    }
    // In reach: let go of the stick and tap.
    if (finger_ == Finger::Holding) {
        Up();
        return;
    }
    if (tapCooldown_ <= 0) {
        Down(kStick);
        finger_ = Finger::TapDown;
        tapCooldown_ = rng_.Range(0.25f, 0.5f);
    }
}

}  // namespace tv
