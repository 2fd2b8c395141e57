#include "game/Services/AdsController.h"

#include <memory>

#include "engine/core/GameObject.h"
#include "engine/services/RewardedVideo.h"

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
    if (!service_ || !service_->IsRewardedVideoAvailable()) return;
    rewardedVideoCallback_ = std::move(callback);
    service_->ShowRewardedVideo();
}

void AdsController::Invoke_RewardedVideoAvailabilityCallback() {
    if (!RewardedVideoAvailabilityCallback.Empty()) RewardedVideoAvailabilityCallback.Invoke(rewardedVideoAvailability_);
}

void AdsController::RewardedVideoAvailabilityChangedEvent(bool available) {
    rewardedVideoAvailability_ = available;
    Invoke_RewardedVideoAvailabilityCallback();
}

void AdsController::RewardedVideoAdRewardedEvent() {
    if (!rewardedVideoCallback_) return;
    auto reward = std::move(rewardedVideoCallback_);
    rewardedVideoCallback_ = nullptr;
    if (auto* d = MainThreadDispatcher::Instance()) d->Enqueue(std::move(reward));
}

}  // namespace Kovalt::Services

// ---- MainThreadDispatcher -------------------------------------------------------------

std::recursive_mutex& MainThreadDispatcher::Lock() {
    static std::recursive_mutex m;
    return m;
}

std::deque<std::function<void()>>& MainThreadDispatcher::Queue() {
    static std::deque<std::function<void()>> q;
    return q;
}

size_t MainThreadDispatcher::QueuedCount() {
    std::lock_guard<std::recursive_mutex> lock(Lock());
    return Queue().size();
}

void MainThreadDispatcher::Enqueue(eng::Routine routine) {
    auto shared = std::make_shared<eng::Routine>(std::move(routine));
    std::lock_guard<std::recursive_mutex> lock(Lock());
    eng::Ref<MainThreadDispatcher> self(this);
    Queue().push_back([self, shared] {
        if (MainThreadDispatcher* d = self.get()) d->StartRoutine(std::move(*shared));
    });
}

void MainThreadDispatcher::Enqueue(std::function<void()> action) { Enqueue(ActionWrapper(std::move(action))); }

eng::Routine MainThreadDispatcher::ActionWrapper(std::function<void()> action) {
    action();
    co_await eng::NextFrame{};
}

void MainThreadDispatcher::Update() { Drain(); }

void MainThreadDispatcher::Drain() {
    std::lock_guard<std::recursive_mutex> lock(Lock());
    auto& q = Queue();
    while (!q.empty()) {
        auto action = std::move(q.front());
        q.pop_front();
        action();
    }
}
