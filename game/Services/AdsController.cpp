/*
 * Connects the rewarded-video service to the screens. Start initialises the service and subscribes
 * to its events, and OnDestroy takes those subscriptions back. ShowRewardedVideo stores one
 * callback, which the service's reward event later passes to MainThreadDispatcher. Availability
 * takes another path: the event updates a flag, then the listeners are told.
 */
#include "game/Services/AdsController.h"

#include "engine/core/GameObject.h"
#include "engine/services/RewardedVideo.h"
#include "game/Services/MainThreadDispatcher.h"

namespace Kovalt::Services {

void AdsController::OnAwake() {
    // The stand-in's video overlay lives with the controller, across loads.
    gameObject()->AddComponent<eng::RewardedVideoOverlay>();
}

void AdsController::Start() {
    rewardedVideoAvailability_ = false;
    eng::RewardedVideoService& s = eng::RewardedVideoService::Main();
    service_ = &s;
    s.ValidateIntegration();
    s.Init(appkey);
    hOpened_ = s.onRewardedVideoAdOpened.Add([] {});
    hClicked_ = s.onRewardedVideoAdClicked.Add([](std::string_view) {});
    hClosed_ = s.onRewardedVideoAdClosed.Add([] {});
    hAvail_ = s.onRewardedVideoAvailabilityChanged.Add([this](bool a) { RewardedVideoAvailabilityChangedEvent(a); });
    hStarted_ = s.onRewardedVideoAdStarted.Add([] {});
    hEnded_ = s.onRewardedVideoAdEnded.Add([] {});
    hRewarded_ = s.onRewardedVideoAdRewarded.Add([this](std::string_view) { RewardedVideoAdRewardedEvent(); });
    hFailed_ = s.onRewardedVideoAdShowFailed.Add([](std::string_view) {});
    // A service that was ready before we listened reports through its flag.
    if (s.IsRewardedVideoAvailable()) RewardedVideoAvailabilityChangedEvent(true);
}

void AdsController::OnDestroy() {
    eng::RewardedVideoService* s = service_;
    // A null service_ means Start has not run or the handlers are already removed. Handles mean
    // something only to the service that issued them, so they are not used on a different one. The
    // handlers that capture this must not outlive the controller.
    if (!s || s != &eng::RewardedVideoService::Main()) return;
    s->onRewardedVideoAdOpened.Remove(hOpened_);
    s->onRewardedVideoAdClicked.Remove(hClicked_);
    s->onRewardedVideoAdClosed.Remove(hClosed_);
    s->onRewardedVideoAvailabilityChanged.Remove(hAvail_);
    s->onRewardedVideoAdStarted.Remove(hStarted_);
    s->onRewardedVideoAdEnded.Remove(hEnded_);
    s->onRewardedVideoAdRewarded.Remove(hRewarded_);
    s->onRewardedVideoAdShowFailed.Remove(hFailed_);
    service_ = nullptr;
}

void AdsController::OnApplicationPause(bool paused) {
    if (service_) service_->OnApplicationPause(paused);
}

void AdsController::ShowRewardedVideo(std::function<void()> callback) {
    // With no video available the callback is neither stored nor run, and a reward already pending
    // stays in place.
    if (!service_ || !service_->IsRewardedVideoAvailable()) return;
    // Stored before the video is shown, so that a reward event raised during the call finds it. It
    // replaces any earlier pending callback.
    rewardedVideoCallback_ = std::move(callback);
    service_->ShowRewardedVideo();
}

void AdsController::Invoke_RewardedVideoAvailabilityCallback() {
    if (!RewardedVideoAvailabilityCallback.Empty()) RewardedVideoAvailabilityCallback.Invoke(rewardedVideoAvailability_);
}

void AdsController::RewardedVideoAvailabilityChangedEvent(bool available) {
    // The flag is set first because the call below sends its value to the listeners.
    rewardedVideoAvailability_ = available;
    Invoke_RewardedVideoAvailabilityCallback();
}

void AdsController::RewardedVideoAdRewardedEvent() {
    if (!rewardedVideoCallback_) return;
    auto reward = std::move(rewardedVideoCallback_);
    // A moved-from std::function has an unspecified value; clearing it makes a second reward event
    // do nothing and hasPendingReward return false.
    rewardedVideoCallback_ = nullptr;
    if (auto* d = MainThreadDispatcher::Instance()) d->Enqueue(std::move(reward));
}

}  // namespace Kovalt::Services
