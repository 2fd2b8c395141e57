#pragma once
// ArenaBot: plays through the real input path, as a finger on the screen
// would. It holds and drags the joystick toward the nearest enemy, taps to
// attack (a dash from a few steps away, combos once in reach), and flicks
// away from swings it sees coming.
//
// Two modes:
//   Arena   the test arena: it starts the fight with a touch and starts the
//           arena again a few seconds after it is won or lost.
//   Levels  the game: between levels it presses the main menu's buttons
//           (an upgrade it can afford, the daily reward), starts the level
//           with a touch of the joystick, fights through the sections,
//           takes the jump pads, and at the end presses the end screens'
//           buttons like a player. Buttons are found in the UI tree by name
//           and pressed at their place on the canvas.
#include <cstdint>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/core/MathUtil.h"
#include "engine/core/Object.h"
#include "engine/platform/Random.h"

namespace eng {
struct AnimatorStateInfo;
class World;
class AnimatorController;
class Animator;
}
namespace Kovalt::Manager {
class GameplayManager;
}
namespace Kovalt {
class CrashCrate;
class CrateItem;
}
namespace Kovalt::Controller {
class MapModule;
class Character;
class RocketController;
class KnifeController;
}

namespace tv {

class FloorGrid;

// What the bot does between fights, as a player's habits.
struct BotHabits {
    float x3Chance = 0.5f;   // chance of watching the video for three times a won level's coins
    int revives = 1;         // revives by video taken in one attempt at a level (-1: every one offered)
    bool buyHeroes = true;   // buys a hero once the coins pay for it twice over
};

class ArenaBot {
public:
    enum class Mode { Arena, Levels };
    ArenaBot(uint64_t seed, Mode mode = Mode::Arena, BotHabits habits = {});
    ~ArenaBot();
    // Pushes this frame's pointer events; call after Input::BeginFrame and
    // before World::Step.
    void Drive(eng::World& world, float dt);

    int taps() const { return taps_; }
    int flicks() const { return flicks_; }
    int restarts() const { return restarts_; }
    int presses() const { return presses_; }
    int giveUps() const { return giveUps_; }
    // The hero's blows that landed (an enemy's health went down, or it fell)
    // and the enemies that fell (left the registry), over the whole run.
    int blows() const { return blows_; }
    int kills() const { return kills_; }
    // Taps that asked for a blow (an opening swing, a combo's next blow or a
    // dash attack) and the upgrades and heroes bought with coins.
    int attackTaps() const { return attackTaps_; }
    int upgrades() const { return upgrades_; }
    int heroesBought() const { return heroesBought_; }
    int popupsClosed() const { return popupsClosed_; }

private:
    enum class Finger { Up, Holding, TapDown, FlickHold, PressDown };
    int blows_ = 0, kills_ = 0;
    // The enemies on stage last frame and this one, with their health.
    std::vector<std::pair<const Kovalt::Controller::Character*, int>> seen_, seenBefore_;
    const Kovalt::Manager::GameplayManager* seenScene_ = nullptr;
    void CountBlows(const Kovalt::Manager::GameplayManager* scene);
    void Down(eng::Vec2 canvas);
    void MoveTo(eng::Vec2 canvas);
    void Up();
    void Release();  // lets go of whatever the finger does

    // What an animation state means to the bot: a swing (live from
    // `strike`), a combo window, a state in which a tap is lost.
    struct StateFacts {
        bool swing = false;
        float strike = 0.3f, strikeEnd = 0.5f;  // normalized time the blow is live
        bool combo = false;
        float comboBegin = 0, comboEnd = 0;
        bool reel = false;  // knocked back by a blow (a scripted move backwards)
    };
    // The target is winding up or in the live part of a blow: no time to
    // start one of the hero's own (it would be cut short).
    bool Striking(Kovalt::Controller::Character* c);
    bool SlowWindUp(Kovalt::Controller::Character* e, eng::Vec3 p);
    bool TapWhenReady();
    const StateFacts* Facts(Kovalt::Controller::Character* c, eng::AnimatorStateInfo* info);

    void Fight(float dt);
    Kovalt::Controller::Character* NearestEnemy(eng::Vec3 p, float& sqrDistance) const;
    bool DodgeShots(eng::Vec3 p);
    bool EnterSection(eng::Vec3 p, bool far, float dt);
    bool TakeItem(eng::Vec3 p);
    void LeaveSection(Kovalt::Controller::Character* hero, eng::Vec3 p);
    bool Unstall(eng::Vec3 p, Kovalt::Controller::Character* target, float dt);
    bool DodgeSwing(Kovalt::Controller::Character* hero, eng::Vec3 p);
    eng::Vec3 OpenWay(eng::Vec3 p, eng::Vec3 away, float length) const;
    bool KeepOutOfCrowd(Kovalt::Controller::Character* hero, eng::Vec3 p);
    bool StepBackFromEdge(eng::Vec3 p);
    void Attack(Kovalt::Controller::Character* hero, eng::Vec3 p, Kovalt::Controller::Character* target);
    bool ClosePopups(eng::World& world);
    bool DailyReward(eng::World& world);
    bool ShopGift(eng::World& world);
    bool BuyUpgrade(eng::World& world);
    bool BuyHero(eng::World& world);
    void Trace(float dt);
    void TraceAttack(Kovalt::Controller::Character* hero, Kovalt::Controller::Character* target, const eng::AnimatorStateInfo& info, float dist) const;
    void ReadSection();
    bool Fetch(eng::Vec3 p, eng::Vec3 at, float& tried);
    void GoTo(eng::Vec3 p, eng::Vec3 at);
    bool Press(eng::World& world, std::string_view button);
    void MainMenu(eng::World& world);
    void EndScreens(eng::World& world);
    bool GiveUp(eng::World& world);
    void Steer(eng::Vec3 worldDirection);
    void Tap();
    void Flick(eng::Vec3 worldDirection);
    // The enemy that is about to land a blow on the hero, if any.
    // `eta`: seconds until its blow is live.
    Kovalt::Controller::Character* Threat(Kovalt::Controller::Character* hero, float* eta = nullptr);
    void WatchShots(eng::World& world);
    eng::Vec3 ShotEscape(eng::Vec3 p, bool& urgent) const;
    bool GroundAt(eng::Vec3 p, float heroY) const;
    bool SafeWay(eng::Vec3 p, eng::Vec3 d, float length) const;

    eng::Random rng_;
    Mode mode_;
    BotHabits habits_;
    int attackTaps_ = 0, upgrades_ = 0, heroesBought_ = 0, popupsClosed_ = 0;
    // The hero's swing under way (its state and where it was) and whether
    // its combo window has had its tap.
    int32_t swingHash_ = 0;
    float swingAt_ = 0;
    bool swingTapped_ = false;
    float faceClock_ = 0;  // seconds spent turning to the target before a swing
    float waitClock_ = 0;  // seconds spent waiting for an enemy walking in to swing first
    // The target last frame and its distance (is it walking in?).
    const Kovalt::Controller::Character* approachOf_ = nullptr;
    float approachDist_ = 0;
    float backClock_ = 0;  // seconds spent holding off from the target since the hero last struck
    int revivesTaken_ = 0;
    bool shopDone_ = false, heroDone_ = false;
    int shopStep_ = 0, heroStep_ = 0;
    float shopWait_ = 0;
    // Progress in a level (a blow, a kill, a new section) and how long it is since.
    int progressMark_ = -1;
    float sinceProgress_ = 0;
    Finger finger_ = Finger::Up;
    eng::Vec2 downAt_{0}, at_{0};
    eng::Vec2 flickOffset_{0};
    float tapCooldown_ = 0;
    float flickCooldown_ = 1.0f;
    int flickFrames_ = 0;
    float overTime_ = 0;
    // Levels: the scene's manager (a new one is a new level), menu and end screen progress.
    eng::Ref<Kovalt::Manager::GameplayManager> scene_;
    float beat_ = 0;
    bool menuDone_ = false, ended_ = false, triedVideo_ = false, triedRevive_ = false;
    float videoWait_ = 0;
    bool dailyDone_ = false, triedDaily_ = false;
    float dailyWait_ = 0;
    int giveUps_ = 0;
    float frameDt_ = 0;
    eng::Vec3 heroPos_{0};
    // Getting unstuck: progress is checked every half second of steering.
    float stuckClock_ = 0;
    eng::Vec3 stuckFrom_{0};
    float detour_ = 0;
    float detourSide_ = 1;
    int taps_ = 0, flicks_ = 0, restarts_ = 0, presses_ = 0;
    // The section under way: its crates (with the seconds spent reaching
    // each) and the items inside them.
    struct CrateSlot {
        eng::Ref<Kovalt::CrashCrate> crate;
        float tried = 0;
    };
    eng::Ref<Kovalt::Controller::MapModule> section_;
    std::unique_ptr<FloorGrid> grid_;
    float advance_ = 0;
    // A fight that goes nowhere: blows and health when it last moved on.
    int stallBlows_ = 0, stallHealth_ = 0;
    float stallClock_ = 0;
    eng::Vec3 roundTo_{0};
    bool trace_ = false;
    const char* phase_ = "";  // the step of the fight that decided this frame (for the trace)
    float traceClock_ = 0;
    int traceHealth_ = 0;  // the hero's health last frame (the trace names each blow taken)  // seconds left to walk into a new section before fighting
    std::vector<CrateSlot> crates_;
    std::vector<eng::Ref<Kovalt::CrateItem>> items_;
    eng::Ref<Kovalt::CrateItem> fetching_;
    float fetchTime_ = 0;
    std::vector<eng::Ref<Kovalt::Controller::RocketController>> rockets_;
    std::vector<eng::Ref<Kovalt::Controller::KnifeController>> knives_;
    float shotScan_ = 0;
    int shotScene_ = -1;
    std::unordered_map<const eng::AnimatorController*, std::unordered_map<int32_t, StateFacts>> facts_;
};

}  // namespace tv
