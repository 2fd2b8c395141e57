/*
 * Keeps a few screen widgets in step with game state. The coin label and the video button
 * subscribe to manager callbacks when enabled and unsubscribe when disabled, while the button also
 * polls the video service for a remaining wait. The pulse hands a looping tween to the world, and
 * the spin turns its transform frame by frame.
 */
#include "game/UI/Widgets.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Routine.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/services/RewardedVideo.h"
#include "engine/ui/Builder.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/Manager/DataManager.h"
#include "game/Services/AdsController.h"

namespace Kovalt::UI {

using Kovalt::Manager::DataManager;
using Kovalt::Services::AdsController;

// ---- Balance ----------------------------------------------------------------------------

void Balance::Awake() { gold = GetComponent<eng::Text>(); }

void Balance::GoldFunc(int n) {
    if (eng::Text* t = gold.get()) t->SetText("%d", n);
}

namespace {
// Runs as a routine because the label may be enabled before DataManager has woken. It writes
// through pointers into the Balance, so that component must still exist when the wait ends.
eng::Routine WaitAndSubscribe(Balance* b, eng::Event<int>::Handle* handle, bool* subscribed) {
    co_await eng::WaitUntil{[] { return DataManager::Instance() != nullptr; }};
    DataManager* dm = DataManager::Instance();
    *handle = dm->GoldCallback.Add([b](int n) { b->GoldFunc(n); });
    *subscribed = true;
    // Shows the current count now instead of at the next change. It goes through the event, so
    // other subscribers are told too.
    if (!dm->GoldCallback.Empty()) dm->GoldCallback(dm->userData.coin);
}
}  // namespace

void Balance::OnEnable() { StartRoutine(WaitAndSubscribe(this, &handle_, &subscribed_)); }

void Balance::Start() {
    if (auto* dm = DataManager::Instance()) GoldFunc(dm->userData.coin);
}

void Balance::OnDisable() {
    // The label can be disabled while the routine is still waiting, when there is no handle to
    // remove.
    if (auto* dm = DataManager::Instance(); dm && subscribed_) dm->GoldCallback.Remove(handle_);
    subscribed_ = false;
    handle_ = 0;
}

// ---- AdsButton --------------------------------------------------------------------------

void AdsButton::Awake() { button = GetComponent<eng::Button>(); }

void AdsButton::OnEnable() {
    auto* ads = AdsController::Instance();
    if (!ads) return;
    handle_ = ads->RewardedVideoAvailabilityCallback.Add([this](bool a) { RewardedVideoAvailabilityFunc(a); });
    ads->Invoke_RewardedVideoAvailabilityCallback();
}

void AdsButton::OnDisable() {
    if (auto* ads = AdsController::Instance(); ads && handle_) ads->RewardedVideoAvailabilityCallback.Remove(handle_);
    handle_ = 0;
}

void AdsButton::RewardedVideoAvailabilityFunc(bool a) {
    if (!canChanged_) return;
    if (eng::Button* b = button.get()) b->interactable = a;
}

void AdsButton::Update() {
    const float wait = canChanged_ ? eng::RewardedVideoService::Main().CappedSeconds() : 0.0f;
    // Rounds up to whole minutes, at least 1: 61 s gives 2 and 5 s gives 1. No wait gives -1,
    // which hides the line.
    const int minutes = wait > 0 ? std::max(1, int(std::ceil(wait / 60))) : -1;
    if (minutes == capShown_) return;
    capShown_ = minutes;
    if (!capLabel_ && minutes > 0) {
        auto* rect = GetComponent<eng::RectTransform>();
        const float w = rect ? std::max(240.0f, rect->sizeDelta.x) : 320.0f;
        capLabel_ = eng::ui::Label(gameObject(), "VideoLimit", "", 34, {0.5f, 0}, {0, -26}, {w + 80, 48},
                                   eng::Color(1, 0.86f, 0.55f, 1));
    }
    if (eng::Text* t = capLabel_.get()) {
        t->gameObject()->SetActive(minutes > 0);
        if (minutes > 0) t->SetText("Video limit: next in %d min", minutes);
    }
}

void AdsButton::SetCanChanged(bool v, bool update) {
    // Set before the callback below: with false this button ignores that callback, so a forced
    // interactable state stays.
    canChanged_ = v;
    if (!v && update)
        if (eng::Button* b = button.get()) b->interactable = true;
    if (auto* ads = AdsController::Instance()) ads->Invoke_RewardedVideoAvailabilityCallback();
}

}  // namespace Kovalt::UI

// ---- ScaleOnEnable, Rotate ------------------------------------------------------------------

void ScaleOnEnable::OnEnable() {
    auto& tw = world().tweens();
    tw.Kill(&transform());
    transform().SetLocalScale(eng::Vec3(0.95f));
    tw.Scale(transform(), eng::Vec3(1.1f), 0.3f).SetLoops(-1, eng::LoopType::Yoyo).SetUpdate(true);
}

void ScaleOnEnable::OnDisable() {
    // The tween goes first, then the scale returns to 1, or the object would stay at a mid-pulse
    // size.
    world().tweens().Kill(&transform());
    transform().SetLocalScale(eng::Vec3(1));
}

// Update writes all three angles from this copy, so a rotation set elsewhere after Start is
// overwritten.
void Rotate::Start() { angle = transform().eulerAngles(); }

void Rotate::Update() {
    angle.y += eng::Time::DeltaTime() * 100;
    transform().SetEulerAngles(angle);
}
