#pragma once
// Small widgets of the screens: the coin balance label, the video button that
// follows video availability, the endless pulse and the spin.
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/MathUtil.h"
#include "engine/core/Object.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"

namespace Kovalt::UI {

// Shows the profile's coins, following the count of every change.
class Balance : public eng::Component {
public:
    void GoldFunc(int obj);
    void Awake() override;
    void OnEnable() override;
    void Start() override;
    void OnDisable() override;

private:
    eng::Ref<eng::Text> gold;
    eng::Event<int>::Handle handle_ = 0;
    bool subscribed_ = false;
};

// Makes the button on its object interactable only while a rewarded video is
// available, unless told to stop following availability.
class AdsButton : public eng::Component {
public:
    void SetCanChanged(bool _value, bool _update);
    void RewardedVideoAvailabilityFunc(bool availability);
    bool canChanged() const { return canChanged_; }
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    // While the video service's frequency cap holds videos back, a line
    // under the button says when the next one comes.
    void Update() override;

private:
    bool canChanged_ = true;
    eng::Ref<eng::Button> button;
    eng::Event<bool>::Handle handle_ = 0;
    eng::Ref<eng::Text> capLabel_;
    int capShown_ = -1;  // minutes shown, -1: hidden
};

}  // namespace Kovalt::UI

// An endless pulse between 0.95 and 1.1 while active (unscaled time).
class ScaleOnEnable : public eng::Component {
public:
    void OnEnable() override;
    void OnDisable() override;
};

// Spins the object about the vertical axis, 100 degrees per second of game time.
class Rotate : public eng::Component {
public:
    void Start() override;
    void Update() override;

private:
    eng::Vec3 angle{0};
};
