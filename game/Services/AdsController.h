#pragma once
// AdsController: the one way the screens grant a rewarded-video reward. It
// starts the video service with the application key, shows a video on
// request keeping the one pending reward, tells the video buttons whether a
// video is available, and forwards the application's pause state. The reward
// never runs inside the service's event: it goes through MainThreadDispatcher
// and runs at its next frame.
#include <functional>
#include <string>

#include "engine/core/Event.h"
#include "game/Utility/Singleton.h"

namespace eng {
class RewardedVideoService;
}

namespace Kovalt::Services {

class AdsController : public Kovalt::Singleton<AdsController> {
public:
    eng::Event<bool> RewardedVideoAvailabilityCallback;
    std::string appkey;  // from the settings (content/settings.json "appkey")

    void ShowRewardedVideo(std::function<void()> callback);
    void Invoke_RewardedVideoAvailabilityCallback();

    bool rewardedVideoAvailability() const { return rewardedVideoAvailability_; }
    bool hasPendingReward() const { return static_cast<bool>(rewardedVideoCallback_); }

    void OnAwake() override;
    void Start() override;
    void OnDestroy() override;
    void OnApplicationPause(bool paused) override;

    // The service's events.
    void RewardedVideoAvailabilityChangedEvent(bool available);
    void RewardedVideoAdRewardedEvent();

private:
    eng::RewardedVideoService* service_ = nullptr;
    std::function<void()> rewardedVideoCallback_;
    bool rewardedVideoAvailability_ = false;
    uint32_t hOpened_ = 0, hClicked_ = 0, hClosed_ = 0, hAvail_ = 0, hStarted_ = 0, hEnded_ = 0, hRewarded_ = 0,
             hFailed_ = 0;
};

}  // namespace Kovalt::Services
