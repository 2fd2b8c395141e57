#include "app/ArenaBot.h"

#include "app/FloorGrid.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "engine/anim/Animator.h"
#include "engine/core/World.h"
#include "engine/core/Layers.h"
#include "engine/physics/Physics.h"
#include "engine/platform/Input.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UICanvas.h"
#include "game/Boot.h"
#include "game/Controller/Character.h"
#include "game/Controller/DamageDetector.h"
#include "game/Controller/MapManager.h"
#include "game/Controller/MapModule.h"
#include "game/Controller/Projectiles.h"
#include "game/Core/CrashCrate.h"
#include "game/Core/CrateItem.h"
#include "game/Manager/CharacterManager.h"
#include "game/Manager/DataManager.h"
#include "game/Manager/GameplayManager.h"
#include "game/Core/GameLayers.h"

namespace tv {

using Kovalt::Controller::Character;

namespace {
const eng::Vec2 kStick{540, 1100};  // where the thumb rests, canvas units (clear of the menu's buttons)
const eng::Vec2 kMenuTouch{540, 1000};  // a touch on the main menu that no button takes
constexpr float kMenuBeat = 0.35f;      // seconds between presses on menus and end screens
constexpr float kGiveUpSeconds = 300;   // a level still going after this long is left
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
    uint32_t mask = gm && gm->aiMelee.layerCheck ? gm->aiMelee.layerCheck : (1u << Kovalt::GameLayers::kGround);
    return eng::Physics::Raycast(eng::Vec3(p.x, heroY + 0.5f, p.z), eng::Vec3(0, -1, 0), 6.0f, mask);
}

// Floor all along a move from p in direction d (normalized, flat).
bool ArenaBot::SafeWay(eng::Vec3 p, eng::Vec3 d, float length) const {
    if (grid_ && grid_->built()) return grid_->Clear(p, p + d * length);
    for (float s = 1.0f; s <= length + 1e-3f; s += 1.0f)
        if (!GroundAt(p + d * s, p.y)) return false;
    return true;
}

ArenaBot::ArenaBot(uint64_t seed, Mode mode) : rng_(seed), mode_(mode) {
    // TARNVALE_BOT_TRACE=1: what the bot sees, once a second, on stderr.
    const char* trace = std::getenv("TARNVALE_BOT_TRACE");
    trace_ = trace && *trace && *trace != '0';
}

void ArenaBot::Trace(float dt) {
    traceClock_ += dt;
    if (traceClock_ < 1.0f) return;
    traceClock_ = 0;
    auto* cm = Kovalt::Manager::CharacterManager::Instance();
    auto* gm = Kovalt::Manager::GameplayManager::Instance();
    Character* hero = cm ? cm->player() : nullptr;
    const eng::Vec3 p = hero ? hero->transform().position() : eng::Vec3(0);
    std::fprintf(stderr, "bot: menu %d ended %d hero (%.1f %.1f %.1f) hp %d finger %d section %s enemies",
                 gm && gm->OnMainMenu, gm && gm->isEnded, p.x, p.y, p.z,
                 hero && hero->damageDetector() ? hero->damageDetector()->health : 0, int(finger_),
                 section_ ? section_->gameObject()->name.c_str() : "-");
    if (cm)
        for (const auto& r : cm->enemies())
            if (Character* e = r.get())
                std::fprintf(stderr, " (%.1f %.1f %.1f)", e->transform().position().x, e->transform().position().y,
                             e->transform().position().z);
    std::fprintf(stderr, "\n");
}
ArenaBot::~ArenaBot() = default;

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
        stuckClock_ = 0;
        stuckFrom_ = heroPos_;
        return;
    }
    // Held against a pillar or a crowd: walk round it for a moment.
    stuckClock_ += frameDt_;
    if (stuckClock_ >= 0.5f) {
        if (detour_ <= 0 && eng::math::SqrMagnitude(Flat(heroPos_ - stuckFrom_)) < 0.3f * 0.3f) {
            detour_ = 0.7f;
            detourSide_ = -detourSide_;
        }
        stuckClock_ = 0;
        stuckFrom_ = heroPos_;
    }
    if (detour_ > 0) {
        const eng::Vec3 round = Turn(eng::math::Normalized(Flat(d)), 80.0f * detourSide_);
        if (SafeWay(heroPos_, round, 2))
            d = round;
        else
            detour_ = 0;  // no floor that way (a bridge): keep on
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

// The hero is dodging or dashing: a tap now would be lost.
bool ArenaBot::Busy(Character* c) {
    auto* a = c->gameObject()->GetComponent<eng::Animator>();
    if (!a) return false;
    const eng::AnimatorStateInfo info = a->GetCurrentStateInfo();
    return info.IsName("Dodge") || info.IsName("DashAttack");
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

// Rockets and knives in flight. Shots are pooled, so the few objects seen
// once come back again and again: a look over the scene's components now and
// then finds the new ones.
void ArenaBot::WatchShots(eng::World& world) {
    shotScan_ -= frameDt_;
    if (shotScan_ > 0 && world.sceneLoadCount() == shotScene_) return;
    if (world.sceneLoadCount() != shotScene_) {
        rockets_.clear();
        knives_.clear();
        shotScene_ = world.sceneLoadCount();
    }
    shotScan_ = 0.3f;
    for (eng::Component* c : world.components()) {
        if (auto* r = dynamic_cast<Kovalt::Controller::RocketController*>(c)) {
            eng::Ref<Kovalt::Controller::RocketController> ref(r);
            if (std::find(rockets_.begin(), rockets_.end(), ref) == rockets_.end()) rockets_.push_back(ref);
        } else if (auto* k = dynamic_cast<Kovalt::Controller::KnifeController*>(c)) {
            eng::Ref<Kovalt::Controller::KnifeController> ref(k);
            if (std::find(knives_.begin(), knives_.end(), ref) == knives_.end()) knives_.push_back(ref);
        }
    }
}

// The way out of a shot's path, or zero when none is coming; `urgent` when it
// lands within a moment.
eng::Vec3 ArenaBot::ShotEscape(eng::Vec3 p, bool& urgent) const {
    eng::Vec3 out(0);
    float soonest = 1e9f;
    for (const auto& ref : rockets_) {
        auto* r = ref.get();
        if (!r || !r->gameObject()->activeInHierarchy()) continue;
        const eng::Vec3 away = Flat(p - r->targetPosition);
        const float d = glm::length(away);
        if (d > r->radius + 1.0f) continue;
        const float eta = glm::length(r->targetPosition - r->transform().position()) / std::max(1.0f, r->rocketFlySpeed);
        if (eta < soonest) {
            soonest = eta;
            out = d > 0.05f ? away / d : Turn(eng::Vec3(0, 0, 1), 90.0f * float(int(p.x * 7) & 3));
        }
    }
    for (const auto& ref : knives_) {
        auto* k = ref.get();
        if (!k || !k->gameObject()->activeInHierarchy() || k->stopped()) continue;
        const eng::Vec3 at = k->transform().position();
        eng::Vec3 v = Flat(k->targetPosition - at);
        if (glm::dot(v, v) < 1e-4f) continue;
        v = eng::math::Normalized(v);
        const eng::Vec3 rel = Flat(p - at);
        const float along = glm::dot(rel, v);
        if (along < -0.5f || along > 9.0f) continue;
        const eng::Vec3 off = rel - v * along;
        if (glm::length(off) > 1.3f) continue;
        const float eta = std::max(0.0f, along) / std::max(1.0f, k->rocketFlySpeed);
        if (eta < soonest) {
            soonest = eta;
            eng::Vec3 side(-v.z, 0, v.x);
            out = glm::dot(off, side) >= 0 ? side : -side;
        }
    }
    urgent = soonest < 0.45f;
    return out;
}

// ---- the fight ------------------------------------------------------------------------

// The current section's crates and items, read once per section.
void ArenaBot::ReadSection() {
    auto* gm = Kovalt::Manager::GameplayManager::Instance();
    Kovalt::Controller::MapManager* map = gm ? gm->mapManager.get() : nullptr;
    Kovalt::Controller::MapModule* module = map ? map->GetCurrentModule() : nullptr;
    if (module == section_.get() && !section_.IsStale()) return;
    section_ = module;
    crates_.clear();
    items_.clear();
    if (!grid_) grid_ = std::make_unique<FloorGrid>();
    grid_->Clear();
    if (!module) return;
    // The floor of the section, as far as its way out.
    const uint32_t floor = 1u << Kovalt::GameLayers::kGround, solid = 1u << eng::Layers::kDefault;
    const eng::Vec3 c = module->transform().position();
    grid_->Build(c, 27, 0.75f, floor, solid, c.y);
    advance_ = 4.0f;
    std::vector<Kovalt::CrashCrate*> crates;
    module->gameObject()->GetComponentsInChildren(crates, true);
    for (auto* c : crates) crates_.push_back({c, 0});
    std::vector<Kovalt::CrateItem*> items;
    module->gameObject()->GetComponentsInChildren(items, true);
    for (auto* i : items) items_.emplace_back(i);
}

// Walks toward a point: straight when the floor between is clear, else the
// way round over the section's floor.
void ArenaBot::GoTo(eng::Vec3 p, eng::Vec3 at) {
    eng::Vec3 d = Flat(at - p);
    if (grid_ && grid_->built() && !grid_->Clear(p, at)) {
        eng::Vec3 way;
        if (grid_->Way(p, at, way)) d = way;
    }
    Steer(d);
}

// Walks toward a crate or an item; gives up on one it cannot reach.
bool ArenaBot::Fetch(eng::Vec3 p, eng::Vec3 at, float& tried) {
    tried += frameDt_;
    if (tried > 8.0f) return false;
    GoTo(p, at);
    return true;
}

void ArenaBot::Fight(float dt) {
    auto* cm = Kovalt::Manager::CharacterManager::Instance();
    Character* hero = cm->player();
    const eng::Vec3 p = hero->transform().position();
    heroPos_ = p;
    if (mode_ == Mode::Levels) ReadSection();

    // A rocket's blast or a knife's line: get out of it, with a dodge when it is close.
    bool urgent = false;
    eng::Vec3 escape = ShotEscape(p, urgent);
    if (glm::dot(escape, escape) > 0) {
        for (float t : {0.0f, 45.0f, -45.0f, 90.0f, -90.0f, 135.0f, -135.0f}) {
            if (SafeWay(p, Turn(escape, t), 2)) {
                escape = Turn(escape, t);
                break;
            }
        }
        if (urgent && flickCooldown_ <= 0 && SafeWay(p, escape, 3)) {
            Flick(escape);
            flickCooldown_ = rng_.Range(0.35f, 0.6f);
        } else {
            Steer(escape);
        }
        return;
    }

    Character* target = nullptr;
    float best = 1e30f;
    for (const auto& ref : cm->enemies()) {
        Character* e = ref.get();
        // One falling off the floor is no one to follow.
        if (!e || e->IsDied || e->transform().position().y < p.y - 1.5f) continue;
        float d = eng::math::SqrMagnitude(Flat(e->transform().position() - p));
        if (d < best) {
            best = d;
            target = e;
        }
    }

    // Just landed at the edge of a section: into its middle first, so the
    // fight (and the ring of enemies round the hero) stands on the floor.
    advance_ -= dt;
    if (advance_ > 0 && target && best > 2.5f * 2.5f) {
        const eng::Vec3 middle = section_ ? section_->transform().position() : p;
        if (eng::math::SqrMagnitude(Flat(middle - p)) > 3.0f * 3.0f) {
            GoTo(p, middle);
            return;
        }
        advance_ = 0;
    }

    // An item out of a crate: taken when no enemy is close, or at once when hurt.
    const auto* dd = hero->damageDetector();
    const bool hurt = dd && dd->maxHealth > 0 && dd->health * 2 < dd->maxHealth;
    if (!target || best > 4.0f * 4.0f || hurt) {
        Kovalt::CrateItem* item = nullptr;
        float near = 14.0f * 14.0f;
        for (const auto& ref : items_) {
            Kovalt::CrateItem* i = ref.get();
            if (!i || !i->gameObject()->activeInHierarchy() || !i->canPick()) continue;
            const float d = eng::math::SqrMagnitude(Flat(i->transform().position() - p));
            if (d < near) {
                near = d;
                item = i;
            }
        }
        if (item) {
            if (item != fetching_.get()) {
                fetching_ = item;
                fetchTime_ = 0;
            }
            if (Fetch(p, item->transform().position(), fetchTime_)) return;
        }
    }

    if (!target) {
        // The section is clear: its crates first, then the way out along the
        // bridge and over the jump pad.
        CrateSlot* crate = nullptr;
        float near = 30.0f * 30.0f;
        for (auto& slot : crates_) {
            Kovalt::CrashCrate* c = slot.crate.get();
            if (!c || c->itemIndex() != -2 || !c->gameObject()->activeInHierarchy() || slot.tried > 6.0f) continue;
            const float d = eng::math::SqrMagnitude(Flat(c->transform().position() - p));
            if (d < near) {
                near = d;
                crate = &slot;
            }
        }
        if (crate && Fetch(p, crate->crate->transform().position(), crate->tried)) return;
        auto* gm = Kovalt::Manager::GameplayManager::Instance();
        Kovalt::Controller::MapManager* map = gm ? gm->mapManager.get() : nullptr;
        Kovalt::Controller::MapModule* module = map ? map->GetCurrentModule() : nullptr;
        eng::GameObject* way = module ? module->connection.get() : nullptr;
        if (way && way->activeInHierarchy() && hero->IsGrounded()) {
            const eng::Vec3 gate = way->transform().position();
            if (p.z < gate.z + 2)
                GoTo(p, gate + eng::Vec3(0, 0, 3));
            else
                Steer(eng::Vec3(gate.x - p.x, 0, 10));
            return;
        }
        Release();
        return;
    }
    const float dist = std::sqrt(best);

    // A fight that goes nowhere (no blow landed, none taken, for a while: a
    // block or a pillar between us): walk round to the target's far side.
    const int health = dd ? dd->health : 0;
    if (blows_ != stallBlows_ || health != stallHealth_) {
        stallBlows_ = blows_;
        stallHealth_ = health;
        stallClock_ = 0;
    }
    stallClock_ += dt;
    if (stallClock_ > 5.0f) {
        if (stallClock_ < 5.0f + dt * 1.5f) {
            const eng::Vec3 t = target->transform().position();
            eng::Vec3 across = Flat(t - p);
            across = glm::dot(across, across) > 1e-4f ? eng::math::Normalized(across) : eng::Vec3(0, 0, 1);
            roundTo_ = t + Turn(across, rng_.Value() < 0.5f ? 60.0f : -60.0f) * 2.0f;
        }
        if (stallClock_ < 7.5f) {
            GoTo(p, roundTo_);
            return;
        }
        stallClock_ = 0;
    }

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
    // Close to an edge with nothing to dodge: step back toward the floor (on
    // open ground; in a section the floor grid keeps the ways on the floor).
    if (!grid_ || !grid_->built()) {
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
    // A tap from a few steps dashes straight at the target: only over clear floor.
    if (dist > kTapRange || (grid_ && grid_->built() && !grid_->Clear(p, target->transform().position()))) {
        GoTo(p, target->transform().position());
        return;
    }
    // Close in, a swing goes where the hero faces: turn to the target first
    // (a touch of the stick), unless a swing is under way.
    const eng::Vec3 toTarget = Flat(target->transform().position() - p);
    const eng::Vec3 facing = Flat(hero->transform().forward());
    if (dist < 1.2f && SwingTime(hero) < 0 && glm::dot(toTarget, toTarget) > 1e-4f &&
        glm::dot(eng::math::Normalized(facing), eng::math::Normalized(toTarget)) < 0.85f) {
        Steer(toTarget);
        return;
    }
    if (finger_ == Finger::Holding) {  // in reach: let go of the stick, then tap
        Up();
        return;
    }
    // Taps while dodging or dashing are lost: wait for the hero to stand.
    if (tapCooldown_ <= 0 && !Busy(hero)) Tap();
}

// ---- menus and end screens ------------------------------------------------------------

// Presses the button of that name where it shows on the canvas, if it is on
// screen and would click.
bool ArenaBot::Press(eng::World& world, std::string_view name) {
    eng::GameObject* go = eng::UICanvas::FindObject(world, name);
    if (!go) return false;
    auto* button = go->GetComponent<eng::Button>();
    auto* rect = go->GetComponent<eng::RectTransform>();
    if (!button || !rect || !button->IsInteractable()) return false;
    Release();
    Down(rect->CanvasCenter());
    finger_ = Finger::PressDown;  // up next frame: a click
    beat_ = kMenuBeat;
    return true;
}

// Between levels: the cheapest upgrade the coins pay for, then a touch that
// starts the level.
void ArenaBot::MainMenu(eng::World& world) {
    if (beat_ > 0) return;
    auto* dm = Kovalt::Manager::DataManager::Instance();
    // The daily reward, once it is ready: its popup, x3 when a video can be
    // watched (else the plain claim), then the popup closed.
    if (eng::UICanvas::FindObject(world, "DailyPopup")) {
        if (eng::UICanvas::FindObject(world, "DailyPopup/ClaimButtons")) {
            dailyWait_ += kMenuBeat;
            if (!triedDaily_ && Press(world, "DailyPopup/x3")) {
                triedDaily_ = true;
                return;
            }
            if (triedDaily_ && dailyWait_ < 8.0f) {
                beat_ = kMenuBeat;
                return;  // the video plays (or failed to: then the plain claim)
            }
            if (Press(world, "DailyPopup/Claim")) return;
        }
        if (Press(world, "DailyPopup/Close")) {
            beat_ = 1.2f;  // let it close: a press while it shrinks would start the closing again
            return;
        }
        beat_ = kMenuBeat;
        return;
    }
    if (!dailyDone_ && dm && !dm->userData.dailyClaimed) {
        dailyDone_ = true;
        triedDaily_ = false;
        dailyWait_ = 0;
        if (Press(world, "Daily")) return;
    }
    // The cheapest upgrade the coins pay for, once per visit.
    if (!menuDone_) {
        menuDone_ = true;
        if (dm) {
            struct Offer {
                const char* button;
                int price;
            } offers[] = {{"UpgradeAttack", dm->GetUpgradeAttackPrice()},
                          {"UpgradeHealth", dm->GetUpgradeHealthPrice()},
                          {"UpgradeCoin", dm->GetUpgradeCoinPrice()}};
            const Offer* best = nullptr;
            for (const Offer& o : offers)
                if (o.price <= dm->userData.coin && (!best || o.price < best->price)) best = &o;
            if (best && Press(world, best->button)) return;
        }
    }
    // Then a touch that no button takes starts the level.
    Release();
    Down(kMenuTouch);
    finger_ = Finger::TapDown;
    beat_ = kMenuBeat;
}

// A level that has gone on far too long (a fight it cannot reach): left
// through the pause popup, as a player would give up on it.
bool ArenaBot::GiveUp(eng::World& world) {
    if (beat_ > 0) return true;
    if (eng::UICanvas::FindObject(world, "PausePopup")) {
        if (Press(world, "Confirm/Panel/Yes") || Press(world, "MainMenu")) return true;
        beat_ = kMenuBeat;
        return true;
    }
    if (Press(world, "Pause")) {
        ++giveUps_;
        return true;
    }
    return false;
}

// The level is over: the end screens' buttons, as a player would press them.
void ArenaBot::EndScreens(eng::World& world) {
    if (beat_ > 0) return;
    // Win: three times the coins when a video can be watched, else no thanks.
    if (eng::UICanvas::FindObject(world, "NoThanks")) {
        if (!triedVideo_ && Press(world, "Video")) {
            triedVideo_ = true;
            return;
        }
        if (triedVideo_ && videoWait_ < 8.0f) return;  // the video plays (or failed: then no thanks)
        Press(world, "NoThanks");
        return;
    }
    // Death: the revive video while it is offered and a video is ready;
    // otherwise continue once the countdown has run out.
    if (!triedRevive_ && Press(world, "Revive")) {
        triedRevive_ = true;
        return;
    }
    if (Press(world, "ReviveContinue")) return;
    Press(world, "LoseContinue");
}

void ArenaBot::Drive(eng::World& world, float dt) {
    tapCooldown_ -= dt;
    flickCooldown_ -= dt;
    detour_ -= dt;
    beat_ -= dt;
    frameDt_ = dt;
    auto* cm = Kovalt::Manager::CharacterManager::Instance();
    auto* gm = Kovalt::Manager::GameplayManager::Instance();
    if (!cm || !gm) return;
    if (trace_) Trace(dt);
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
    if (mode_ == Mode::Levels) {
        if (scene_.get() != gm) {  // a new level: its menu, its end screens
            scene_ = gm;
            menuDone_ = false;
            dailyDone_ = false;
            levelClock_ = 0;
            beat_ = 0.6f;  // let the screen settle
        }
        // A playing video closes once its reward is in.
        if (beat_ <= 0 && Press(world, "CloseVideo")) return;
        if (gm->isEnded) {
            if (!ended_) {
                ended_ = true;
                triedVideo_ = triedRevive_ = false;
                videoWait_ = 0;
                beat_ = std::max(beat_, 0.8f);
                Release();
            }
            if (triedVideo_) videoWait_ += dt;
            EndScreens(world);
            return;
        }
        ended_ = false;
        if (!gm->OnMainMenu) {
            levelClock_ += dt;
            if (levelClock_ > kGiveUpSeconds && GiveUp(world)) return;
            // Paused from outside (the window lost the focus): play on, as a
            // player who comes back would.
            if (eng::UICanvas::FindObject(world, "PausePopup")) {
                Release();
                if (beat_ > 0) return;
                if (Press(world, "Resume")) {
                    ++resumes_;
                    beat_ = 1.2f;  // let it close: a press while it shrinks would start the closing again
                } else {
                    beat_ = kMenuBeat;
                }
                return;
            }
        }
        if (gm->OnMainMenu) {
            MainMenu(world);
            return;
        }
    } else if (gm->OnMainMenu) {  // the first touch of the joystick starts the fight
        if (finger_ == Finger::Up) Tap();
        return;
    }
    if (!hero) {
        Release();
        return;
    }
    WatchShots(world);
    Fight(dt);
}

}  // namespace tv
