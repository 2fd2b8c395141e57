#pragma once
// ArenaBot: plays the arena through the real input path, as a finger on the
// joystick would: it holds and drags the stick toward the nearest enemy,
// taps to attack once in reach, flicks away from swings now and then, and
// starts the arena again a few seconds after it is won or lost.
#include <cstdint>

#include "engine/core/MathUtil.h"
#include "engine/platform/Random.h"

namespace eng {
class World;
}

namespace tv {

class ArenaBot {
public:
    explicit ArenaBot(uint64_t seed) : rng_(seed) {}
    // Pushes this frame's pointer events; call after Input::BeginFrame and
    // before World::Step.
    void Drive(eng::World& world, float dt);

    int taps() const { return taps_; }
    int flicks() const { return flicks_; }
    int restarts() const { return restarts_; }
    // The hero's blows that landed (rises of the combo count) and the enemies
    // that fell (left the registry), over the whole run.
    int blows() const { return blows_; }
    int kills() const { return kills_; }

private:
    enum class Finger { Up, Holding, TapDown, FlickHold };
    int blows_ = 0, kills_ = 0;
    int lastCombo_ = 0;
    size_t lastEnemies_ = 0;
    void Down(eng::Vec2 canvas);
    void MoveTo(eng::Vec2 canvas);
    void Up();

    eng::Random rng_;
    Finger finger_ = Finger::Up;
    eng::Vec2 downAt_{0}, at_{0};
    float tapCooldown_ = 0;
    float flickCooldown_ = 1.5f;
    int flickFrames_ = 0;
    float overTime_ = 0;
    int taps_ = 0, flicks_ = 0, restarts_ = 0;
};

}  // namespace tv
