#pragma once
// GestureHints: the three gestures taught the first time the game is played,
// shown over the joystick area in play (from the start section into the
// fights, until done): "drag to move", "tap to attack", "flick to dodge".
// Each goes away once the player has done it and never comes back, whichever
// section it was done in: what was done is kept
// in its own prefs entry, GESTURE_HINTS (a bit per gesture), outside the
// profile.
#include <array>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Object.h"

namespace Kovalt::Controller {
class PlayerInput;
}

namespace Kovalt::UI {

class GestureHints : public eng::Component {
public:
    static constexpr const char* kPrefsKey = "GESTURE_HINTS";
    enum Gesture { Drag = 0, Tap = 1, Flick = 2 };
    static constexpr int kAllDone = 7;

    // One hint per gesture, in the order of Gesture.
    std::array<eng::Ref<eng::GameObject>, 3> hints;
    eng::Ref<Controller::PlayerInput> input;
    float dragSeconds = 0.5f;  // steering this long counts as done

    // The gestures done so far, a bit each (1 << Gesture).
    int doneMask() const { return done_; }
    bool IsDone(Gesture g) const { return (done_ >> int(g)) & 1; }

    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

private:
    void Done(Gesture g);
    // Playing (not on a menu or after the end): the hints left show and a
    // gesture done counts.
    bool Playing() const;
    int done_ = 0;
    float dragged_ = 0;
    bool startTouch_ = false;  // the touch that started the level is still down
    eng::Event<>::Handle attackHandle_ = 0, dodgeHandle_ = 0;
    eng::Ref<Controller::PlayerInput> subscribed_;
};

}  // namespace Kovalt::UI
