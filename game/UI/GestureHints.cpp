/*
 * Tracks which gesture hints are still to be learnt and shows those during play. OnEnable loads
 * the saved bits and subscribes to the input's attack and dodge events, while Update measures
 * steering by polling. All three routes end in Done, which saves the bit and shrinks the hint
 * away.
 */
#include "game/UI/GestureHints.h"

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/platform/Prefs.h"
#include "game/Controller/PlayerInput.h"
#include "game/Controller/TouchJoystick.h"
#include "game/Manager/GameplayManager.h"

namespace Kovalt::UI {

void GestureHints::OnEnable() {
    done_ = eng::Prefs::Main().GetInt(kPrefsKey, 0) & kAllDone;
    dragged_ = 0;
    if (Controller::PlayerInput* in = input.get()) {
        // The touch that started the level is not the player's first tap.
        const Controller::TouchJoystick* stick = in->dynamicJoystick.get();
        startTouch_ = stick && stick->pressed();
        attackHandle_ = in->RequestAttack.Add([this] {
            if (Playing() && !startTouch_) Done(Tap);
        });
        dodgeHandle_ = in->RequestDodge.Add([this] {
            if (Playing()) Done(Flick);
        });
        // The handles belong to this input, so OnDisable removes them from it even if `input` has
        // been changed since.
        subscribed_ = input;
    }
    // Hide all first: Update skips finished hints and would leave them as they were.
    for (auto& h : hints)
        if (eng::GameObject* g = h.get()) g->SetActive(false);
    Update();
}

void GestureHints::OnDisable() {
    if (Controller::PlayerInput* in = subscribed_.get()) {
        in->RequestAttack.Remove(attackHandle_);
        in->RequestDodge.Remove(dodgeHandle_);
    }
    subscribed_ = {};
}

bool GestureHints::Playing() const {
    auto* gm = Manager::GameplayManager::Instance();
    return gm && !gm->OnMainMenu && !gm->isEnded;
}

void GestureHints::Done(Gesture g) {
    if (IsDone(g)) return;
    // With Drag (1) already done, Flick adds 4 and 5 is saved.
    done_ |= 1 << int(g);
    eng::Prefs::Main().SetInt(kPrefsKey, done_);
    eng::GameObject* hint = hints[size_t(g)].get();
    if (!hint || !hint->activeSelf()) return;
    // It shrinks away.
    eng::Ref<eng::GameObject> ref(hint);
    world().tweens().Kill(&hint->transform());
    world()
        .tweens()
        .Scale(hint->transform(), eng::Vec3(0), 0.25f)
        .SetUpdate(true)
        .OnComplete([ref] {
            // The hint may be destroyed before the tween ends, hence the Ref.
            if (eng::GameObject* o = ref.get()) o->SetActive(false);
        });
}

void GestureHints::Update() {
    if (startTouch_) {
        const Controller::PlayerInput* in = input.get();
        const Controller::TouchJoystick* stick = in ? in->dynamicJoystick.get() : nullptr;
        startTouch_ = stick && stick->pressed();
    }
    if (done_ == kAllDone) return;
    const bool playing = Playing();
    if (playing && !IsDone(Drag)) {
        const Controller::PlayerInput* in = input.get();
        // Steering time adds up across separate drags: 0.3 s and later 0.25 s pass the default
        // 0.5.
        if (in && in->HasMoveInput()) dragged_ += eng::Time::UnscaledDeltaTime();
        if (dragged_ >= dragSeconds) Done(Drag);
    }
    for (int i = 0; i < 3; ++i) {
        eng::GameObject* g = hints[size_t(i)].get();
        // A finished hint is left alone so its shrink can play out.
        if (!g || IsDone(Gesture(i))) continue;
        if (g->activeSelf() != playing) g->SetActive(playing);
    }
}

}  // namespace Kovalt::UI
