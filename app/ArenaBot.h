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
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/MathUtil.h"
#include "engine/platform/Random.h"

namespace eng {
class World;
class AnimatorController;
class Animator;
}
namespace Kovalt::Controller {
class Character;
}

namespace tv {

class ArenaBot {
public:
    enum class Mode { Arena, Levels };
    ArenaBot(uint64_t seed, Mode mode = Mode::Arena) : rng_(seed), mode_(mode) {}
    // Pushes this frame's pointer events; call after Input::BeginFrame and
    // before World::Step.
    void Drive(eng::World& world, float dt);

    int taps() const { return taps_; }
    int flicks() const { return flicks_; }
    int restarts() const { return restarts_; }
    int presses() const { return presses_; }
    // The hero's blows that landed (rises of the combo count) and the enemies
    // that fell (left the registry), over the whole run.
    int blows() const { return blows_; }
    int kills() const { return kills_; }

private:
    enum class Finger { Up, Holding, TapDown, FlickHold, PressDown };
    int blows_ = 0, kills_ = 0;
    int lastCombo_ = 0;
    size_t lastEnemies_ = 0;
    void Down(eng::Vec2 canvas);
    void MoveTo(eng::Vec2 canvas);
    void Up();
    void Release();  // lets go of whatever the finger does

    void Fight(float dt);
    void Steer(eng::Vec3 worldDirection);
    void Tap();
    void Flick(eng::Vec3 worldDirection);
    // The enemy that is about to land a blow on the hero, if any.
    Kovalt::Controller::Character* Threat(Kovalt::Controller::Character* hero);
    // Normalized time of a swing the character is in, or -1.
    float SwingTime(Kovalt::Controller::Character* c);
    const std::vector<int32_t>& SwingStates(const eng::AnimatorController* controller);
    bool GroundAt(eng::Vec3 p, float heroY) const;
    bool SafeWay(eng::Vec3 p, eng::Vec3 d, float length) const;

    eng::Random rng_;
    Mode mode_;
    Finger finger_ = Finger::Up;
    eng::Vec2 downAt_{0}, at_{0};
    eng::Vec2 flickOffset_{0};
    float tapCooldown_ = 0;
    float flickCooldown_ = 1.0f;
    int flickFrames_ = 0;
    float overTime_ = 0;
    int taps_ = 0, flicks_ = 0, restarts_ = 0, presses_ = 0;
    std::unordered_map<const eng::AnimatorController*, std::vector<int32_t>> swingStates_;
};

}  // namespace tv
