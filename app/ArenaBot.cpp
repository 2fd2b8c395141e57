#include "app/ArenaBot.h"

#include "app/FloorGrid.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <utility>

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
#include "game/Manager/GuiManager.h"
#include "game/StateMachine/ActionLibrary.h"
#include "game/StateMachine/States.h"
#include "game/UI/SkinScreen.h"
#include "game/Core/GameLayers.h"
#include "engine/services/RewardedVideo.h"

namespace tv {

using Kovalt::Controller::Character;

namespace {
const eng::Vec2 kStick{540, 1100};  // where the thumb rests, canvas units (clear of the menu's buttons)
const eng::Vec2 kMenuTouch{540, 1000};  // a touch on the main menu that no button takes
constexpr float kMenuBeat = 0.35f;      // seconds between presses on menus and end screens
constexpr float kGiveUpSeconds = 90;    // a level with no progress for this long is left
constexpr float kStickReach = 110;  // drag for a full stick, canvas units (the ring is 130)
constexpr float kFistReach = 0.9f, kBladeReach = 1.3f;  // a swing lands from closer than this
constexpr float kTooClose = 0.85f;  // closer, a swing reaches past the target
constexpr float kFaceSeconds = 0.4f;  // the most the hero turns to its target before a swing
constexpr float kComboInside = 0.1f;  // a combo's next blow: the target this far inside reach
constexpr float kComboFacing = 0.9f;  // ... and straight ahead (cosine of the angle off the hero's facing)
constexpr float kBackOff = 2.5f;    // out of a melee enemy's reach while it swings
constexpr float kBackOffSeconds = 0.8f;  // the most the hero holds off before it strikes anyway
constexpr float kClosing = 0.5f;  // units a second: an enemy coming nearer faster than this walks in
constexpr float kWaitSeconds = 0.8f;  // the most the hero waits for an enemy walking in to swing first
constexpr float kDashOpen = 2.9f, kDashFrom = 2.5f;
constexpr float kDashMin = 1.0f, kDashMax = 3.0f;  // a tap from this far is a dash attack
// A swing reaches about this far with its step; one from farther off misses,
// and a dodge from it only loses time (four brawlers swing all the time).
constexpr float kThreatRange = 1.4f;
constexpr float kBladeThreatRange = 2.4f;  // a sword or a spear reaches farther (a swordsman's blows land from 1.7)
constexpr float kShotHeed = 1.0f;  // seconds before a shot lands that the hero heeds it
constexpr float kShooterPull = 3.0f;  // units a shooter counts nearer than it stands, as a target
constexpr float kBlastEscape = 3.0f;  // how far inside a rocket's blast the hero still runs out of it
constexpr float kSwingWarning = 0.32f;  // seconds before an enemy's blow is live: time to flick
constexpr float kDodgeTurn = 30;        // degrees off straight back, out of the arc
constexpr float kWindUpReach = 2.2f, kWindUpLeft = 0.15f;  // a boss's wind-up the hero's blow beats
constexpr float kDodgeTravel = 5.0f;    // units a dodge carries the hero (the floor must reach that far)

eng::Vec2 ToWindow(eng::Vec2 c) { return eng::Canvas::CanvasToWindow(c, eng::Input::WindowSize()); }

// The stick's up is the world's +z, its right the world's +x; canvas y grows down.
eng::Vec2 StickOffset(eng::Vec3 d, float length) {
    eng::Vec3 n = eng::math::Normalized(eng::Vec3(d.x, 0, d.z));
    return eng::Vec2(n.x * length, -n.z * length);
}

eng::Vec3 Flat(eng::Vec3 v) { return eng::Vec3(v.x, 0, v.z); }

// Seconds one play of the state takes at its speed.
float StateSeconds(const eng::AnimatorStateInfo& info) {
    return info.length / std::max(0.05f, info.speed * info.speedMultiplier);
}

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

ArenaBot::ArenaBot(uint64_t seed, Mode mode, BotHabits habits) : rng_(seed), mode_(mode), habits_(habits) {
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
    std::fprintf(stderr, "bot: %s menu %d ended %d hero (%.1f %.1f %.1f) hp %d finger %d section %s enemies",
                 phase_, gm && gm->OnMainMenu, gm && gm->isEnded, p.x, p.y, p.z,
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

namespace {
// The name of an animator's state, for the trace.
const char* StateName(eng::GameObject* object, int shortNameHash) {
    if (auto* an = object->GetComponent<eng::Animator>())
        for (const auto& st : an->controller()->states)
            if (st.shortNameHash == shortNameHash) return st.name.c_str();
    return "?";
}
}  // namespace

// Each frame of an attack, under TARNVALE_BOT_TRACE: the hero's state, the
// distance, and the state the target is in.
void ArenaBot::TraceAttack(Character* hero, Character* target, const eng::AnimatorStateInfo& info, float dist) const {
    float enemyTime = 0;
    const char* enemyState = "?";
    if (auto* an = target->gameObject()->GetComponent<eng::Animator>()) {
        const eng::AnimatorStateInfo ei = an->GetCurrentStateInfo();
        enemyTime = ei.normalizedTime;
        enemyState = StateName(target->gameObject(), ei.shortNameHash);
    }
    std::fprintf(stderr, "atk: %s t %.2f dist %.2f blows %d taps %d fing %d enemy %s %.2f back %.2f wait %.2f face %.2f cool %.2f\n",
                 StateName(hero->gameObject(), info.shortNameHash), info.normalizedTime, dist, blows_, attackTaps_,
                 int(finger_), enemyState, enemyTime, backClock_, waitClock_, faceClock_, tapCooldown_);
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

// The facts of a character's current state, read once per animator
// controller from the actions its states run (content/actions/).
const ArenaBot::StateFacts* ArenaBot::Facts(Character* c, eng::AnimatorStateInfo* out) {
    auto* a = c->gameObject()->GetComponent<eng::Animator>();
    if (!a || !a->controller()) return nullptr;
    const eng::AnimatorStateInfo info = a->GetCurrentStateInfo();
    if (out) *out = info;
    auto it = facts_.find(a->controller());
    if (it == facts_.end()) {
        std::unordered_map<int32_t, StateFacts> states;
        auto& library = Kovalt::StateMachine::ActionLibrary::Main();
        for (const auto& s : a->controller()->states) {
            StateFacts f;
            for (const auto& b : s.behaviours) {
                auto ids = b.params.find("actions");
                if (b.type != "CharacterState" || ids == b.params.end() || !ids->is_array()) continue;
                for (const auto& id : *ids) {
                    if (!id.is_string()) continue;
                    auto action = library.Find(id.get<std::string>());
                    if (auto* attack = dynamic_cast<Kovalt::StateMachine::AttackState*>(action.get())) {
                        f.swing = true;
                        f.strike = attack->startAttackTime;
                        f.strikeEnd = attack->endAttackTime;
                    } else if (auto* combo = dynamic_cast<Kovalt::StateMachine::CombatState*>(action.get())) {
                        f.combo = combo->begin < combo->end;
                        f.comboBegin = combo->begin;
                        f.comboEnd = combo->end;
                    } else if (auto* move = dynamic_cast<Kovalt::StateMachine::MoveState*>(action.get())) {
                        for (const auto& d : move->directions) f.reel = f.reel || d.forwardValue < 0;
                    }
                }
            }
            if (f.swing || f.combo || f.reel) states.emplace(s.shortNameHash, f);
        }
        it = facts_.emplace(a->controller(), std::move(states)).first;
    }
    auto f = it->second.find(info.shortNameHash);
    return f == it->second.end() ? nullptr : &f->second;
}

bool ArenaBot::Striking(Character* c) {
    // A shooter's throw or launch is no blow at reach: its shot is dodged on its own.
    if (const auto* brain = c->GetController(); brain && brain->IsLargeRangeWeapon()) return false;
    eng::AnimatorStateInfo info;
    const StateFacts* f = Facts(c, &info);
    return f && f->swing && info.normalizedTime < f->strikeEnd;
}

// A boss's swing still winding up (more than kWindUpLeft seconds before its
// blow is live) within kWindUpReach: close enough to cut short with a blow
// of the hero's, since a boss reels from a blow like any fighter.
bool ArenaBot::SlowWindUp(Character* e, eng::Vec3 p) {
    if (!e->damageDetector() || !e->damageDetector()->isBoss) return false;
    if (glm::length(Flat(e->transform().position() - p)) > kWindUpReach) return false;
    eng::AnimatorStateInfo info;
    const StateFacts* f = Facts(e, &info);
    if (!f || !f->swing) return false;
    return (f->strike - info.normalizedTime) * StateSeconds(info) > kWindUpLeft;
}

// The enemy whose swing at the hero goes live within a moment, if any.
Character* ArenaBot::Threat(Character* hero, float* etaOut) {
    auto* cm = Kovalt::Manager::CharacterManager::Instance();
    const eng::Vec3 p = hero->transform().position();
    Character* worst = nullptr;
    float soonest = 1e9f;
    for (const auto& ref : cm->enemies()) {
        Character* e = ref.get();
        if (!e || e->IsDied || (e->GetController() && e->GetController()->IsLargeRangeWeapon())) continue;
        const eng::Vec3 toHero = Flat(p - e->transform().position());
        const float d = glm::length(toHero);
        const auto* brain = e->GetController();
        if (d > (brain && brain->weaponId != 0 ? kBladeThreatRange : kThreatRange)) continue;
        eng::AnimatorStateInfo info;
        const StateFacts* f = Facts(e, &info);
        if (!f || !f->swing) continue;
        // Seconds until the blow is live: a player reacts to the wind-up.
        const float eta = (f->strike - info.normalizedTime) * StateSeconds(info);
        if (eta < -0.02f || eta > kSwingWarning) continue;
        // Only a swing aimed this way.
        if (d > 0.01f && glm::dot(eng::math::Normalized(Flat(e->transform().forward())), toHero / d) < 0.4f) continue;
        if (eta < soonest) {
            soonest = eta;
            worst = e;
        }
    }
    if (etaOut) *etaOut = soonest;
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
        // Deep inside a wide blast there is no getting out in time: better to
        // fight on and take it. Near its edge, a few steps clear it.
        if (d > r->radius + 0.5f || d < r->radius - kBlastEscape) continue;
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
    // A shot still far off leaves time to fight on: out of its way once it
    // is close to landing, with a flick at the last moment.
    urgent = soonest < 0.45f;
    return soonest < kShotHeed ? out : eng::Vec3(0);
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

// The name of a character's current animation state (for the trace).
static const char* StateName(Character* c) {
    auto* an = c->gameObject()->GetComponent<eng::Animator>();
    if (!an || !an->controller()) return "?";
    auto i = an->GetCurrentStateInfo();
    for (auto& st : an->controller()->states) if (st.shortNameHash == i.shortNameHash) return st.name.c_str();
    return "?";
}

void ArenaBot::Fight(float dt) {
    auto* cm = Kovalt::Manager::CharacterManager::Instance();
    Character* hero = cm->player();
    const eng::Vec3 p = hero->transform().position();
    // The trace names every blow the hero takes: its state, the step of the
    // fight that decided the frame before, each enemy's state and distance.
    if (trace_ && hero->damageDetector()) {
        const int h = hero->damageDetector()->health;
        if (h < traceHealth_) {
            auto* an = hero->gameObject()->GetComponent<eng::Animator>();
            std::fprintf(stderr, "hit: -%d hero %s %.2f phase %s |", traceHealth_ - h, StateName(hero),
                         an ? an->GetCurrentStateInfo().normalizedTime : 0.0f, phase_);
            for (const auto& r : cm->enemies())
                if (Character* e = r.get()) {
                    auto* ea = e->gameObject()->GetComponent<eng::Animator>();
                    std::fprintf(stderr, " %s %.2f at %.1f", StateName(e),
                                 ea ? ea->GetCurrentStateInfo().normalizedTime : 0.0f,
                                 glm::length(Flat(e->transform().position() - p)));
                }
            std::fprintf(stderr, "\n");
        }
        traceHealth_ = h;
    }
    heroPos_ = p;
    if (mode_ == Mode::Levels) ReadSection();
    phase_ = "shots";
    if (DodgeShots(p)) return;
    phase_ = "enter";

    float best = 0;
    Character* target = NearestEnemy(p, best);
    if (EnterSection(p, target && best > 2.5f * 2.5f, dt)) return;

    // An item out of a crate: taken when no enemy is close, or at once when hurt.
    const auto* dd = hero->damageDetector();
    const bool hurt = dd && dd->maxHealth > 0 && dd->health * 2 < dd->maxHealth;
    phase_ = "item";
    if ((!target || best > 4.0f * 4.0f || hurt) && TakeItem(p)) return;
    phase_ = "leave";
    if (!target) {
        LeaveSection(hero, p);
        return;
    }
    phase_ = "unstall";
    if (Unstall(p, target, dt)) return;
    phase_ = "dodge";
    if (DodgeSwing(hero, p)) return;
    phase_ = "crowd";
    if (KeepOutOfCrowd(hero, p)) return;
    phase_ = "edge";
    if (StepBackFromEdge(p)) return;
    phase_ = "attack";
    Attack(hero, p, target);
}

// The nearest enemy standing on the hero's floor (one falling off it is no
// one to follow).
Character* ArenaBot::NearestEnemy(eng::Vec3 p, float& best) const {
    auto* cm = Kovalt::Manager::CharacterManager::Instance();
    Character* target = nullptr;
    best = 1e30f;
    float bestScore = 1e30f;
    for (const auto& ref : cm->enemies()) {
        Character* e = ref.get();
        if (!e || e->IsDied || e->transform().position().y < p.y - 1.5f) continue;
        const float d = eng::math::SqrMagnitude(Flat(e->transform().position() - p));
        // A shooter keeps on firing from afar: worth a few steps more than a
        // fighter that comes to the hero anyway.
        const auto* brain = e->GetController();
        const float score = brain && brain->IsLargeRangeWeapon() ? std::max(0.0f, std::sqrt(d) - kShooterPull) : std::sqrt(d);
        if (score < bestScore) {
            bestScore = score;
            best = d;
            target = e;
        }
    }
    return target;
}

// A rocket's blast or a knife's line (their warning discs): out of it, with a
// dodge when it is about to land.
bool ArenaBot::DodgeShots(eng::Vec3 p) {
    bool urgent = false;
    eng::Vec3 escape = ShotEscape(p, urgent);
    if (glm::dot(escape, escape) <= 0) return false;
    for (float t : {0.0f, 45.0f, -45.0f, 90.0f, -90.0f, 135.0f, -135.0f}) {
        if (SafeWay(p, Turn(escape, t), 2)) {
            escape = Turn(escape, t);
            break;
        }
    }
    if (urgent && flickCooldown_ <= 0 && SafeWay(p, escape, kDodgeTravel)) {
        Flick(escape);
        flickCooldown_ = rng_.Range(0.35f, 0.6f);
    } else {
        Steer(escape);
    }
    return true;
}

// Just landed at the edge of a section: into its middle first, so the fight
// (and the ring of enemies round the hero) stands on the floor.
bool ArenaBot::EnterSection(eng::Vec3 p, bool far, float dt) {
    advance_ -= dt;
    if (advance_ <= 0 || !far) return false;
    const eng::Vec3 middle = section_ ? section_->transform().position() : p;
    if (eng::math::SqrMagnitude(Flat(middle - p)) > 3.0f * 3.0f) {
        GoTo(p, middle);
        return true;
    }
    advance_ = 0;
    return false;
}

// The nearest item that can be picked up, walked into.
bool ArenaBot::TakeItem(eng::Vec3 p) {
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
    if (!item) return false;
    if (item != fetching_.get()) {
        fetching_ = item;
        fetchTime_ = 0;
    }
    return Fetch(p, item->transform().position(), fetchTime_);
}

// The section is clear: its crates first, then the way out along the bridge
// and over the jump pad.
void ArenaBot::LeaveSection(Character* hero, eng::Vec3 p) {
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
        // Square in front of the gap first (from the side, the walk runs
        // into the wall's end beside it), then straight through: the floor
        // grid was sampled while the gate was shut and knows no way out.
        if (p.z < gate.z - 1.5f && std::abs(p.x - gate.x) > 0.8f)
            GoTo(p, gate + eng::Vec3(0, 0, -2.5f));
        else if (p.z < gate.z + 2)
            Steer(gate + eng::Vec3(0, 0, 3) - p);
        else
            Steer(eng::Vec3(gate.x - p.x, 0, 10));
        return;
    }
    Release();
}

// A fight that goes nowhere (no blow landed, none taken, for a while: a
// block or a pillar between us): a walk round to the target's far side.
bool ArenaBot::Unstall(eng::Vec3 p, Character* target, float dt) {
    const auto* dd = Kovalt::Manager::CharacterManager::Instance()->player()->damageDetector();
    const int health = dd ? dd->health : 0;
    if (blows_ != stallBlows_ || health != stallHealth_) {
        stallBlows_ = blows_;
        stallHealth_ = health;
        stallClock_ = 0;
    }
    // A target close by with nothing between is no stall: the hero is
    // waiting for its opening (walking round it runs into the others' blows).
    const eng::Vec3 tp = target->transform().position();
    const bool near = glm::length(Flat(tp - p)) < 3.0f && (!grid_ || !grid_->built() || grid_->Clear(p, tp));
    if (!near || stallClock_ > 5.0f) stallClock_ += dt;
    if (stallClock_ <= 5.0f) return false;
    if (stallClock_ < 5.0f + dt * 1.5f) {
        const eng::Vec3 t = target->transform().position();
        eng::Vec3 across = Flat(t - p);
        across = glm::dot(across, across) > 1e-4f ? eng::math::Normalized(across) : eng::Vec3(0, 0, 1);
        roundTo_ = t + Turn(across, rng_.Value() < 0.5f ? 60.0f : -60.0f) * 2.0f;
    }
    if (stallClock_ < 7.5f) {
        GoTo(p, roundTo_);
        return true;
    }
    stallClock_ = 0;
    return false;
}

// A blow on its way: a flick out of its arc, back and a little sideways,
// never off the floor. The hero's own swing that lands first is no reason
// to dodge.
bool ArenaBot::DodgeSwing(Character* hero, eng::Vec3 p) {
    if (flickCooldown_ > 0) return false;
    float eta = 0;
    Character* attacker = Threat(hero, &eta);
    if (!attacker) return false;
    // The dash's run is out of reach of blows a dodge escapes; the hero's own
    // blow that lands first is no reason to give it up.
    eng::AnimatorStateInfo info;
    const StateFacts* own = Facts(hero, &info);
    if (info.IsName("DashAttack") || info.IsName("Dodge")) return false;
    if (info.IsName("Locomotion") && SlowWindUp(attacker, p)) return false;  // a blow cuts it short
    if (own && own->swing && info.normalizedTime < own->strikeEnd) {
        if ((own->strike - info.normalizedTime) * StateSeconds(info) < eta + 0.05f) return false;
    }
    eng::Vec3 away = Flat(p - attacker->transform().position());
    if (glm::dot(away, away) < 1e-4f) away = eng::Vec3(0, 0, -1);
    away = eng::math::Normalized(away);
    const float s = rng_.Value() < 0.5f ? -1.0f : 1.0f;
    const float turns[] = {kDodgeTurn * s, -kDodgeTurn * s, 0, 75 * s, -75 * s};
    for (float t : turns) {
        eng::Vec3 d = Turn(away, t);
        if (!SafeWay(p, d, kDodgeTravel)) continue;
        Flick(d);
        flickCooldown_ = rng_.Range(0.35f, 0.6f);
        return true;
    }
    return false;
}

// The way out into open floor: of the directions over floor for `length`
// units, the one whose end stands farthest from every enemy, leaning toward
// `away` (and toward room beyond it, not into a corner). Zero when none.
eng::Vec3 ArenaBot::OpenWay(eng::Vec3 p, eng::Vec3 away, float length) const {
    auto* cm = Kovalt::Manager::CharacterManager::Instance();
    eng::Vec3 best(0);
    float bestScore = -1e9f;
    for (int i = 0; i < 16; ++i) {
        const eng::Vec3 d = Turn(away, 22.5f * float(i));
        if (!SafeWay(p, d, length)) continue;
        const eng::Vec3 end = p + d * length;
        float room = 4.0f;
        for (const auto& ref : cm->enemies()) {
            const Character* e = ref.get();
            if (!e || e->IsDied) continue;
            room = std::min(room, glm::length(Flat(e->transform().position() - end)));
        }
        const float score = room + 1.5f * glm::dot(d, away) + (SafeWay(p, d, length + 1.5f) ? 0.5f : 0.0f);
        if (score > bestScore) {
            bestScore = score;
            best = d;
        }
    }
    return best;
}

// Low on health in a crowd: step out of it to fight its edge one at a time.
bool ArenaBot::KeepOutOfCrowd(Character* hero, eng::Vec3 p) {
    const auto* dd = hero->damageDetector();
    if (!dd || dd->maxHealth <= 0 || dd->health * 3 > dd->maxHealth) return false;
    eng::Vec3 centre(0);
    int near = 0;
    for (const auto& ref : Kovalt::Manager::CharacterManager::Instance()->enemies()) {
        Character* e = ref.get();
        if (!e || e->IsDied) continue;
        const eng::Vec3 d = Flat(e->transform().position() - p);
        if (glm::dot(d, d) > 3.0f * 3.0f) continue;
        centre += d;
        ++near;
    }
    if (near < 3) return false;
    eng::Vec3 away = -centre;
    if (glm::dot(away, away) < 1e-4f) away = Turn(eng::Vec3(0, 0, -1), 90.0f * float(rng_.Range(0, 4)));
    away = eng::math::Normalized(away);
    for (float t : {0.0f, 45.0f, -45.0f, 90.0f, -90.0f}) {
        if (!SafeWay(p, Turn(away, t), 3)) continue;
        Steer(Turn(away, t));
        return true;
    }
    return false;
}

// On open ground (the arena) close to an edge: a step back toward the floor.
// In a section the floor grid keeps every way on the floor.
bool ArenaBot::StepBackFromEdge(eng::Vec3 p) {
    if (grid_ && grid_->built()) return false;
    eng::Vec3 back(0);
    int missing = 0;
    for (int i = 0; i < 8; ++i) {
        eng::Vec3 d = Turn(eng::Vec3(0, 0, 1), 45.0f * float(i));
        if (GroundAt(p + d * 1.6f, p.y))
            back += d;
        else
            ++missing;
    }
    if (missing == 0 || glm::dot(back, back) <= 1e-4f) return false;
    Steer(back);
    return true;
}

// The blows, as a player who watches the hero: a dash attack from 1 to 3
// units over clear floor; close in, a turn to face the target, then one tap;
// in a swing, one tap for the next blow of the combo while the target is
// still in reach (a tap before the window waits in the queue for it; more
// taps in one swing are lost).
void ArenaBot::Attack(Character* hero, eng::Vec3 p, Character* target) {
    const eng::Vec3 at = target->transform().position();
    const float dist = glm::length(at - p);  // the dash test counts height
    // Nothing stands between two fighters this close (and the grid may read
    // the hero's own cell against a wall as blocked).
    const bool clear = dist < kDashMin + 0.2f || !grid_ || !grid_->built() || grid_->Clear(p, at);
    eng::AnimatorStateInfo info;
    const StateFacts* f = Facts(hero, &info);
    // Fists reach less far than a blade or a spear.
    const auto* brain = hero->GetController();
    const float reach = brain && brain->weaponId == 0 ? kFistReach : kBladeReach;
    if (trace_) TraceAttack(hero, target, info, dist);
    // What the target is doing, as a player reads it: walking in (free to
    // start a swing the moment the hero comes near), reeling from a blow, or
    // in a swing of its own.
    eng::AnimatorStateInfo targetInfo;
    const StateFacts* tf = Facts(target, &targetInfo);
    const auto* targetBrain = target->GetController();
    const bool shooter = targetBrain && targetBrain->IsLargeRangeWeapon();
    const bool targetFree = !shooter && (!tf || (!tf->swing && !tf->reel)) && targetInfo.IsName("Locomotion");
    const bool targetReels = tf && tf->reel;
    // Whether it walks in: one standing on its place in the ring round the
    // hero (no turn to attack yet) never comes to swing.
    const float closing = target == approachOf_ && frameDt_ > 0 ? (approachDist_ - dist) / frameDt_ : 0;
    approachOf_ = target;
    approachDist_ = dist;
    if (f && f->combo) {
        // A new swing (another state, or the same one again from its start).
        if (info.shortNameHash != swingHash_ || info.normalizedTime + 0.3f < swingAt_) swingTapped_ = false;
        swingHash_ = info.shortNameHash;
        swingAt_ = info.normalizedTime;
        Release();
        // The window takes the tap at once: a dash attack when the target is
        // 2 to 3 units off (a target knocked back slides there), else the
        // next blow, which lands far less often than a dash: the tap waits
        // for the target to be at dash distance.
        // Or, when the target is still well inside reach, the next blow: it
        // keeps the target reeling. Either way only with the target straight
        // ahead: the combo's blows go where the hero faces.
        const eng::Vec3 toTarget = Flat(at - p);
        const bool ahead = glm::dot(toTarget, toTarget) < 1e-4f ||
                           glm::dot(eng::math::Normalized(Flat(hero->transform().forward())),
                                    eng::math::Normalized(toTarget)) >= kComboFacing;
        const bool dash = dist >= kDashMin + 1.0f && dist < kDashMax - 0.1f && clear && !targetFree;
        const bool next = dist < reach - kComboInside;
        backClock_ = 0;
        waitClock_ = 0;
        if (!swingTapped_ && (dash || next) && ahead && info.normalizedTime >= f->comboBegin &&
            info.normalizedTime < f->comboEnd - 0.03f) {
            swingTapped_ = true;
            Tap();
            ++attackTaps_;
        }
        return;
    }
    swingHash_ = 0;
    if (!info.IsName("Locomotion")) {  // dodging, dashing, reeling from a blow: a tap would be lost
        Release();
        return;
    }
    // A boss winding up close by: a blow of the hero's lands first and cuts
    // it short (its slam goes through a dodge, and it lunges after a hero
    // who backs off).
    if (SlowWindUp(target, p)) {
        TapWhenReady();
        return;
    }
    // Its blow is under way: no blow of the hero's would land first. Hold off
    // at the edge of its reach, toward open floor (backing straight off runs
    // the hero into a wall, pinned between two enemies); a dodge takes the
    // blow itself.
    if (dist < kDashMax + 0.5f && Striking(target) && backClock_ < kBackOffSeconds) {
        const eng::Vec3 away = Flat(p - at);
        backClock_ += frameDt_;
        if (dist < kBackOff && glm::dot(away, away) > 1e-4f) {
            const eng::Vec3 d = OpenWay(p, eng::math::Normalized(away), 1.0f);
            if (glm::dot(d, d) > 0) {
                Steer(d);
                return;
            }
        }
        Release();
        return;
    }
    if (dist >= kDashOpen || !clear) {
        GoTo(p, at);
        return;
    }
    // A melee enemy walking in starts a swing as soon as the hero is near,
    // and its blow lands before a dash that runs into it: the hero waits
    // where it stands (for a moment at most) for the enemy to commit, then
    // punishes once the swing's live part is over.
    if (targetFree && closing > kClosing && dist >= kDashMin + 0.05f && waitClock_ < kWaitSeconds) {
        waitClock_ += frameDt_;
        Release();
        return;
    }
    // A dash from farther off lands more often, so the hero steps back to
    // dash in; a target that follows it gets the dash from where it is, and
    // one reeling from a blow gets it at once (it cannot swing back).
    const bool patient = backClock_ < kBackOffSeconds && !targetReels;
    // A free enemy gets the right to swing back the moment the hero goes for
    // it, and its blow lands before the dash's: no dash at it. The hero walks
    // into reach instead, where its own swing lands first.
    if (targetFree && dist >= reach) {
        GoTo(p, at);
        return;
    }
    if (dist >= (patient ? kDashFrom : kDashMin + 0.05f) && dist < kDashOpen) {  // a dash attack
        backClock_ = 0;
        waitClock_ = 0;
        if (finger_ == Finger::Holding) {
            Up();
            return;
        }
        if (tapCooldown_ <= 0) {
            Tap();
            ++attackTaps_;
        }
        return;
    }
    // Closer than a dash and out of a swing's reach (or pressed against the
    // target, where a swing reaches past it): a step back, to dash in. Not
    // for long: pinned against a wall, or with a target that follows, the
    // hero swings from where it stands.
    const eng::Vec3 toTarget = Flat(at - p);
    if (patient && !targetFree && (dist < kTooClose || dist >= reach) && glm::dot(toTarget, toTarget) > 1e-4f &&
        SafeWay(p, -eng::math::Normalized(toTarget), 1)) {
        backClock_ += frameDt_;
        Steer(-toTarget);
        return;
    }
    // Close in: a swing goes where the hero faces, so face the target first
    // (a touch of the stick), for a moment at most: wedged against a target
    // in a corner the hero may not turn.
    const eng::Vec3 facing = Flat(hero->transform().forward());
    if (glm::dot(toTarget, toTarget) > 1e-4f &&
        glm::dot(eng::math::Normalized(facing), eng::math::Normalized(toTarget)) < 0.9f && faceClock_ < kFaceSeconds) {
        faceClock_ += frameDt_;
        Steer(toTarget);
        return;
    }
    // The turn is over once the blow is asked for (a hero that cannot turn,
    // wedged between two enemies, swings where it faces).
    if (TapWhenReady()) faceClock_ = 0;
}

// A blow asked for: a held finger is lifted first (a tap needs a fresh
// touch), then the tap goes once its cooldown allows. True once it went.
bool ArenaBot::TapWhenReady() {
    if (finger_ == Finger::Holding) {
        Up();
        return false;
    }
    if (tapCooldown_ > 0) return false;
    backClock_ = 0;
    waitClock_ = 0;
    Tap();
    ++attackTaps_;
    return true;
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

// A popup the bot did not mean to open (a stray press on the pause or the
// settings button): closed, the pause popup's question answered no.
bool ArenaBot::ClosePopups(eng::World& world) {
    if (eng::UICanvas::FindObject(world, "Confirm/Panel/No") && Press(world, "Confirm/Panel/No")) {
        ++popupsClosed_;
        return true;
    }
    for (const char* close : {"PausePopup/Resume", "SettingPopup/Close"}) {
        if (Press(world, close)) {
            ++popupsClosed_;
            beat_ = 1.0f;  // let it close
            return true;
        }
    }
    return eng::UICanvas::FindObject(world, "PausePopup") || eng::UICanvas::FindObject(world, "SettingPopup");
}

// The daily reward, once it is ready: its popup, x3 after a video when the
// coin flip says so and one can be watched (else the plain claim), then the
// popup closed.
bool ArenaBot::DailyReward(eng::World& world) {
    auto* dm = Kovalt::Manager::DataManager::Instance();
    if (eng::UICanvas::FindObject(world, "DailyPopup")) {
        if (eng::UICanvas::FindObject(world, "DailyPopup/ClaimButtons")) {
            dailyWait_ += kMenuBeat;
            if (!triedDaily_) {
                triedDaily_ = true;
                if (rng_.Value() < habits_.x3Chance && Press(world, "DailyPopup/x3")) return true;
                dailyWait_ = 8.0f;  // no video: the plain claim now
            }
            if (dailyWait_ < 8.0f) {
                beat_ = kMenuBeat;
                return true;  // the video plays (or failed to: then the plain claim)
            }
            if (Press(world, "DailyPopup/Claim")) return true;
        }
        if (Press(world, "DailyPopup/Close")) {
            beat_ = 1.2f;  // let it close: a press while it shrinks would start the closing again
            return true;
        }
        beat_ = kMenuBeat;
        return true;
    }
    if (!dailyDone_ && dm && !dm->userData.dailyClaimed) {
        dailyDone_ = true;
        triedDaily_ = false;
        dailyWait_ = 0;
        if (Press(world, "Daily")) return true;
    }
    return false;
}

// The shop's free gift whenever its countdown has run out (the dot on the
// shop button) and a video can be watched: the shop, "GET NOW", the popup
// closed once the coins are in.
bool ArenaBot::ShopGift(eng::World& world) {
    if (eng::UICanvas::FindObject(world, "ShopPopup")) {
        shopWait_ += kMenuBeat;
        if (shopStep_ == 0 && Press(world, "ShopPopup/GetNow")) {
            shopStep_ = 1;
            return true;
        }
        if (shopStep_ == 1 && shopWait_ < 8.0f && !eng::UICanvas::FindObject(world, "ShopPopup/Countdown")) {
            beat_ = kMenuBeat;
            return true;  // the video plays
        }
        if (Press(world, "ShopPopup/Close")) {
            shopStep_ = 2;
            beat_ = 1.2f;
            return true;
        }
        beat_ = kMenuBeat;
        return true;
    }
    if (shopDone_) return false;
    shopDone_ = true;
    if (!eng::UICanvas::FindObject(world, "Shop/Dot") || !eng::RewardedVideoService::Main().IsRewardedVideoAvailable())
        return false;
    shopStep_ = 0;
    shopWait_ = 0;
    return Press(world, "Shop");
}

// The thrifty rule: coins only (no video upgrades), one upgrade a visit,
// attack and health kept level with each other (attack first on a tie),
// coin gain while it is below half their level; nothing while the coins
// fall short of the chosen one (no cheaper upgrade instead).
bool ArenaBot::BuyUpgrade(eng::World& world) {
    if (menuDone_) return false;
    menuDone_ = true;
    auto* dm = Kovalt::Manager::DataManager::Instance();
    if (!dm) return false;
    const auto& u = dm->userData;
    const char* button = "UpgradeAttack";
    int price = dm->GetUpgradeAttackPrice();
    if (u.goldLv * 2 < std::min(u.attackLv, u.healthLv)) {
        button = "UpgradeCoin";
        price = dm->GetUpgradeCoinPrice();
    } else if (u.healthLv < u.attackLv) {
        button = "UpgradeHealth";
        price = dm->GetUpgradeHealthPrice();
    }
    if (price > u.coin || !Press(world, button)) return false;
    ++upgrades_;
    return true;
}

// A hero bought once the coins pay for it twice over (the next upgrade stays
// in reach), the cheapest first: the hero selection, along to it, buy,
// select, back.
bool ArenaBot::BuyHero(eng::World& world) {
    auto* dm = Kovalt::Manager::DataManager::Instance();
    auto* gui = Kovalt::Manager::GuiManager::Instance();
    Kovalt::UI::SkinScreen* skin = gui ? gui->skinScreen.get() : nullptr;
    if (!habits_.buyHeroes || !dm || !skin) return false;
    const auto& u = dm->userData;
    auto owned = [&u](int id) {
        return std::find(u.unlockedCharacterIds.begin(), u.unlockedCharacterIds.end(), id) !=
               u.unlockedCharacterIds.end();
    };
    const bool open = skin->gameObject()->activeInHierarchy();
    if (!open) {
        if (heroDone_) return false;
        heroDone_ = true;
        heroStep_ = -1;
        int cheapest = 0;
        for (const auto& [id, hero] : dm->heroesData)
            if (!owned(id) && hero.price > 0 && hero.price * 2 <= u.coin && (!cheapest || hero.price < cheapest)) {
                cheapest = hero.price;
                heroStep_ = id;
            }
        return heroStep_ >= 0 && Press(world, "Skin");
    }
    // On the hero selection: along to the hero, buy it, select it, back.
    if (heroStep_ >= 0 && owned(heroStep_) && u.currentCharacterId != heroStep_) {
        if (Press(world, "Select")) return true;
    } else if (heroStep_ >= 0 && !owned(heroStep_)) {
        if (skin->characterIndex() < heroStep_ && Press(world, "Next")) return true;
        if (skin->characterIndex() > heroStep_ && Press(world, "Pre")) return true;
        if (skin->characterIndex() == heroStep_ && Press(world, "Buy")) {
            ++heroesBought_;
            return true;
        }
    }
    heroStep_ = -1;
    if (Press(world, "Back")) {
        beat_ = 1.0f;
        return true;
    }
    beat_ = kMenuBeat;
    return true;
}

// Between levels, a player's habits: the daily reward, the shop gift, an
// upgrade, a hero; then a touch that starts the level.
void ArenaBot::MainMenu(eng::World& world) {
    if (beat_ > 0) return;
    if (ClosePopups(world) || DailyReward(world) || ShopGift(world) || BuyHero(world) || BuyUpgrade(world)) return;
    // Then a touch that no button takes starts the level.
    Release();
    Down(kMenuTouch);
    finger_ = Finger::TapDown;
    beat_ = kMenuBeat;
}

// A level that has gone nowhere for far too long (a fight it cannot reach):
// left through the pause popup, as a player would give up on it.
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
    // Win: three times the coins after a video when the coin flip says so
    // and one can be watched, else no thanks.
    if (eng::UICanvas::FindObject(world, "NoThanks")) {
        if (!triedVideo_) {
            triedVideo_ = true;
            if (rng_.Value() < habits_.x3Chance && Press(world, "Video")) return;
            videoWait_ = 8.0f;
        }
        if (videoWait_ < 8.0f) return;  // the video plays (or failed: then no thanks)
        Press(world, "NoThanks");
        return;
    }
    // Death: the revive video while it is offered, a video is ready and this
    // attempt has revives left; otherwise continue once the countdown has run out.
    const bool reviveLeft = habits_.revives < 0 || revivesTaken_ < habits_.revives;
    if (!triedRevive_ && reviveLeft && Press(world, "Revive")) {
        triedRevive_ = true;
        ++revivesTaken_;
        return;
    }
    if (Press(world, "ReviveContinue")) return;
    Press(world, "LoseContinue");
}

// The hero's blows that landed: an enemy's health went down (the combo
// count misses blows dealt just after the hero was hit), or it fell.
void ArenaBot::CountBlows(const Kovalt::Manager::GameplayManager* scene) {
    auto* cm = Kovalt::Manager::CharacterManager::Instance();
    seen_.swap(seenBefore_);
    seen_.clear();
    if (scene != seenScene_) seenBefore_.clear();  // a new scene: its enemies are new
    seenScene_ = scene;
    for (const auto& ref : cm->enemies()) {
        Character* e = ref.get();
        const auto* dd = e ? e->damageDetector() : nullptr;
        if (dd) seen_.push_back({e, dd->health});
    }
    for (const auto& [who, health] : seenBefore_) {
        auto now = std::find_if(seen_.begin(), seen_.end(), [w = who](const auto& s) { return s.first == w; });
        if (now == seen_.end()) {  // it left the registry: it fell
            ++kills_;
            ++blows_;
        } else if (now->second < health) {
            ++blows_;
        }
    }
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
    CountBlows(gm);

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
                world.LoadScene(Kovalt::Boot::kGameScene);
            }
            return;
        }
        overTime_ = 0;
    }
    if (mode_ == Mode::Levels) {
        if (scene_.get() != gm) {  // a new level (or a new attempt): its menu, its end screens
            scene_ = gm;
            menuDone_ = dailyDone_ = shopDone_ = heroDone_ = false;
            revivesTaken_ = 0;
            progressMark_ = -1;
            sinceProgress_ = 0;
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
        if (ended_) {  // revived: the next death may be offered a revive again
            ended_ = false;
            triedRevive_ = false;
        }
        if (gm->OnMainMenu) {
            MainMenu(world);
            return;
        }
        // Progress: a blow landed, an enemy down, the next section. Any
        // stretch without it (a fight it cannot reach, a popup it cannot
        // close) ends in giving the level up.
        auto* map = gm->mapManager.get();
        const int mark = blows_ + kills_ + (map ? map->currentModulesIndex * 1000 : 0);
        if (mark != progressMark_) {
            progressMark_ = mark;
            sinceProgress_ = 0;
        }
        sinceProgress_ += dt;
        if (sinceProgress_ > kGiveUpSeconds && GiveUp(world)) return;
        if (eng::UICanvas::FindObject(world, "PausePopup") || eng::UICanvas::FindObject(world, "SettingPopup")) {
            if (beat_ <= 0) ClosePopups(world);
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
