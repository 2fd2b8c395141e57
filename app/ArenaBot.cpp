#include "app/ArenaBot.h"

#include <cmath>

#include "engine/anim/Animator.h"
#include "engine/core/World.h"
#include "engine/core/Layers.h"
#include "engine/physics/Physics.h"
#include "engine/platform/Input.h"
#include "engine/ui/Canvas.h"
#include "game/Boot.h"
#include "game/Controller/Character.h"
#include "game/Controller/MapManager.h"
#include "game/Controller/MapModule.h"
#include "game/Manager/CharacterManager.h"
#include "game/Manager/GameplayManager.h"

namespace tv {

using Kovalt::Controller::Character;

namespace {
const eng::Vec2 kStick{540, 1100};  // where the thumb rests, canvas units (clear of the menu's buttons)
constexpr float kStickReach = 110;  // drag for a full stick, canvas units (the ring is 130)
constexpr float kTapRange = 2.9f;   // a tap from here dashes in (or swings once close)
constexpr float kThreatRange = 2.6f;
constexpr float kSwingWarning = 0.28f;  // normalized time before a swing is live
constexpr float kDodgeTurn = 30;        // degrees off straight back, out of the arc

eng::Vec2 ToWindow(eng::Vec2 c) { return eng::Canvas::CanvasToWindow(c, eng::Input::WindowSize()); }

// The stick's up is the world's +z, its right the world's +x; canvas y grows down.
eng::Vec2 StickOffset(eng::Vec3 d, float length) {
    eng::Vec3 n = eng::math::Normalized(eng::Vec3(d.x, 0, d.z));
    return eng::Vec2(n.x * length, -n.z * length);
}

eng::Vec3 Flat(eng::Vec3 v) { return eng::Vec3(v.x, 0, v.z); }

eng::Vec3 Turn(eng::Vec3 d, float degrees) {
    const float r = glm::radians(degrees), c = std::cos(r), s = std::sin(r);
    return eng::Vec3(d.x * c - d.z * s, 0, d.x * s + d.z * c);
}
}  // namespace

// Floor under a point: what the scene gives the enemies' slot probe, or the
// ground layer.
bool ArenaBot::GroundAt(eng::Vec3 p, float heroY) const {
    auto* gm = Kovalt::Manager::GameplayManager::Instance();
    uint32_t mask = gm && gm->aiMelee.layerCheck ? gm->aiMelee.layerCheck : (1u << eng::Layers::kGround);
    return eng::Physics::Raycast(eng::Vec3(p.x, heroY + 0.5f, p.z), eng::Vec3(0, -1, 0), 6.0f, mask);
}

// Floor all along a move from p in direction d (normalized, flat).
bool ArenaBot::SafeWay(eng::Vec3 p, eng::Vec3 d, float length) const {
    for (float s = 1.0f; s <= length + 1e-3f; s += 1.0f)
        if (!GroundAt(p + d * s, p.y)) return false;
    return true;
}

// ---- the finger ---------------------------------------------------------------------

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
void ArenaBot::Release() {
    if (finger_ != Finger::Up) Up();
}

void ArenaBot::Steer(eng::Vec3 d) {
    if (finger_ != Finger::Holding) {
        Release();
        Down(kStick);
        finger_ = Finger::Holding;
        return;
    }
    MoveTo(downAt_ + StickOffset(d, kStickReach));
}

void ArenaBot::Tap() {
    Release();
    Down(kStick);
    finger_ = Finger::TapDown;  // released next frame
    tapCooldown_ = rng_.Range(0.16f, 0.3f);
}

// A flick: touch, a few small drags (the joystick reads the start of a touch
// as a tap), then a long fast drag past the ring; held a moment so the dodge
// takes the stick's direction, then let go.
void ArenaBot::Flick(eng::Vec3 d) {
    Release();
    Down(kStick);
    finger_ = Finger::FlickHold;
    flickFrames_ = 0;
    flickOffset_ = StickOffset(d, 300);
}

// ---- reading the fight ----------------------------------------------------------

const std::vector<int32_t>& ArenaBot::SwingStates(const eng::AnimatorController* controller) {
    auto it = swingStates_.find(controller);
    if (it != swingStates_.end()) return it->second;
    std::vector<int32_t> hashes;
    for (const auto& s : controller->states) {
        const std::string& n = s.name;
        if (n.find("_attack_") != std::string::npos || n.find("_combo_") != std::string::npos ||
            n == "boss_ground_slam")
            hashes.push_back(s.shortNameHash);
    }
    return swingStates_.emplace(controller, std::move(hashes)).first->second;
}

float ArenaBot::SwingTime(Character* c) {
    auto* a = c->gameObject()->GetComponent<eng::Animator>();
    if (!a || !a->controller()) return -1;
    const eng::AnimatorStateInfo info = a->GetCurrentStateInfo();
    for (int32_t h : SwingStates(a->controller()))
        if (h == info.shortNameHash) return info.normalizedTime;
    return -1;
}

Character* ArenaBot::Threat(Character* hero) {
    auto* cm = Kovalt::Manager::CharacterManager::Instance();
    const eng::Vec3 p = hero->transform().position();
    Character* worst = nullptr;
    float soonest = 1e9f;
    for (const auto& ref : cm->enemies()) {
        Character* e = ref.get();
        if (!e || e->IsDied) continue;
        const eng::Vec3 toHero = Flat(p - e->transform().position());
        const float d = glm::length(toHero);
        if (d > kThreatRange) continue;
        const float t = SwingTime(e);
        if (t < 0 || t > kSwingWarning) continue;
        // Only a swing aimed this way.
        if (d > 0.01f && glm::dot(eng::math::Normalized(Flat(e->transform().forward())), toHero / d) < 0.4f) continue;
        if (t < soonest) {
            soonest = t;
            worst = e;
        }
    }
    return worst;
}

// ---- the fight ------------------------------------------------------------------------

void ArenaBot::Fight(float dt) {
    auto* cm = Kovalt::Manager::CharacterManager::Instance();
    Character* hero = cm->player();
    if (cm->enemies().empty()) {
        // Between the sections of a level: to the way out, then along the
        // bridge and over the jump pad.
        auto* gm = Kovalt::Manager::GameplayManager::Instance();
        Kovalt::Controller::MapManager* map = gm ? gm->mapManager.get() : nullptr;
        Kovalt::Controller::MapModule* module = map ? map->GetCurrentModule() : nullptr;
        eng::GameObject* way = module ? module->connection.get() : nullptr;
        if (way && way->activeInHierarchy()) {
            const eng::Vec3 p = hero->transform().position();
            const eng::Vec3 gate = way->transform().position();
            eng::Vec3 d = p.z < gate.z + 2 ? gate + eng::Vec3(0, 0, 3) - p : eng::Vec3(gate.x - p.x, 0, 10);
            Steer(eng::math::Normalized(Flat(d)));
            return;
        }
        Release();
        return;
    }
    const eng::Vec3 p = hero->transform().position();
    Character* target = nullptr;
    float best = 1e30f;
    for (const auto& ref : cm->enemies()) {
        Character* e = ref.get();
        if (!e || e->IsDied) continue;
        float d = eng::math::SqrMagnitude(Flat(e->transform().position() - p));
        if (d < best) {
            best = d;
            target = e;
        }
    }
    if (!target) {
        Release();
        return;
    }
    const float dist = std::sqrt(best);

    // A blow on its way: get out of its arc.
    if (flickCooldown_ <= 0) {
        if (Character* attacker = Threat(hero)) {
            eng::Vec3 away = Flat(p - attacker->transform().position());
            if (glm::dot(away, away) < 1e-4f) away = eng::Vec3(0, 0, -1);
            away = eng::math::Normalized(away);
            // Back and a little sideways, out of the arc; never off the floor.
            const float s = rng_.Value() < 0.5f ? -1.0f : 1.0f;
            const float turns[] = {kDodgeTurn * s, -kDodgeTurn * s, 0, 75 * s, -75 * s};
            for (float t : turns) {
                eng::Vec3 d = Turn(away, t);
                if (!SafeWay(p, d, 3)) continue;
                Flick(d);
                flickCooldown_ = rng_.Range(0.35f, 0.6f);
                return;
            }
        }
    }
    // Close to an edge with nothing to dodge: step back toward the floor.
    {
        eng::Vec3 back(0);
        int missing = 0;
        for (int i = 0; i < 8; ++i) {
            eng::Vec3 d = Turn(eng::Vec3(0, 0, 1), 45.0f * float(i));
            if (GroundAt(p + d * 1.6f, p.y))
                back += d;
            else
                ++missing;
        }
        if (missing > 0 && glm::dot(back, back) > 1e-4f) {
            Steer(back);
            return;
        }
    }
    if (dist > kTapRange) {
        Steer(target->transform().position() - p);
        return;
    }
    if (finger_ == Finger::Holding) {  // in reach: let go of the stick, then tap
        Up();
        return;
    }
    if (tapCooldown_ <= 0) Tap();
}

void ArenaBot::Drive(eng::World& world, float dt) {
    tapCooldown_ -= dt;
    flickCooldown_ -= dt;
    auto* cm = Kovalt::Manager::CharacterManager::Instance();
    auto* gm = Kovalt::Manager::GameplayManager::Instance();
    if (!cm || !gm) return;
    if (gm->combo > lastCombo_) blows_ += gm->combo - lastCombo_;
    lastCombo_ = gm->combo;
    const size_t enemies = cm->enemies().size();
    if (enemies < lastEnemies_ && cm->player() && !gm->isEnded) kills_ += int(lastEnemies_ - enemies);
    lastEnemies_ = enemies;

    // Gestures under way finish first.
    switch (finger_) {
        case Finger::TapDown:
        case Finger::PressDown:
            ++(finger_ == Finger::TapDown ? taps_ : presses_);
            Up();
            return;
        case Finger::FlickHold:
            ++flickFrames_;
            if (flickFrames_ <= 3) {
                MoveTo(downAt_ + eng::Vec2(0, float(flickFrames_)));
            } else if (flickFrames_ <= 6) {
                MoveTo(downAt_ + flickOffset_);
            } else {
                Up();
                ++flicks_;
            }
            return;
        default: break;
    }

    Character* hero = cm->player();
    if (mode_ == Mode::Arena) {
        // The arena is over (the hero fell): let go, and start again a little later.
        if (!hero || gm->isEnded) {
            Release();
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
    }
    // On the main menu the first touch of the joystick starts the fight.
    if (gm->OnMainMenu) {
        if (finger_ == Finger::Up) Tap();
        return;
    }
    if (!hero || gm->isEnded) {
        Release();
        return;
    }
    Fight(dt);
}

}  // namespace tv
