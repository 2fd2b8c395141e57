#pragma once
// RewardedVideoService: the advertising service of rewarded videos, as the
// game uses it: initialise with an application key, an availability flag
// pushed by events, a show request, and a rewarded event after the video was
// watched. Events are raised on the main thread.
//
// SimulatedVideoService is the desktop stand-in: a full-screen "video"
// overlay that plays for a few seconds with a countdown and a skip button
// that appears once the reward is earned. Modes:
//   Instant    available at once; a show rewards and closes at once (tests, bot)
//   Never      never available
//   Simulated  a video loads in 1-3 s, plays 3 s; about one show in ten
//              reports no fill (show failed) instead; with a frequency cap
//              of N an hour, no video is available while N were shown in
//              the last hour (as an ad network caps rewarded videos)
// Step() advances it (on unscaled time); RewardedVideoOverlay calls it each
// frame and draws the overlay.
#include <deque>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Object.h"
#include "engine/platform/Random.h"

namespace eng {

class Text;

class RewardedVideoService {
public:
    virtual ~RewardedVideoService() = default;
    virtual void ValidateIntegration() {}
    virtual void Init(std::string_view appKey) = 0;
    virtual bool IsRewardedVideoAvailable() const = 0;
    virtual void ShowRewardedVideo() = 0;
    virtual void OnApplicationPause(bool paused) = 0;
    // Seconds until the frequency cap lets the next video load; 0 while
    // it does not hold videos back.
    virtual float CappedSeconds() const { return 0; }

    Event<> onRewardedVideoAdOpened;
    Event<std::string_view> onRewardedVideoAdClicked;  // placement
    Event<> onRewardedVideoAdClosed;
    Event<bool> onRewardedVideoAvailabilityChanged;
    Event<> onRewardedVideoAdStarted;
    Event<> onRewardedVideoAdEnded;
    Event<std::string_view> onRewardedVideoAdRewarded;     // placement
    Event<std::string_view> onRewardedVideoAdShowFailed;   // error

    // The service of the running game (a Never stand-in until one is set).
    static RewardedVideoService& Main();
    static void SetMain(std::unique_ptr<RewardedVideoService> service);
};

class SimulatedVideoService : public RewardedVideoService {
public:
    enum class Mode { Instant, Never, Simulated };
    // Parses "instant", "never", "simulated"; false for anything else.
    static bool ParseMode(std::string_view text, Mode& out);

    explicit SimulatedVideoService(Mode mode, uint64_t seed = 1);
    void Init(std::string_view appKey) override;
    bool IsRewardedVideoAvailable() const override { return available_; }
    void ShowRewardedVideo() override;
    void OnApplicationPause(bool paused) override { paused_ = paused; }
    float CappedSeconds() const override;

    // At most `perHour` videos shown in any hour (0: no cap). Simulated mode only.
    void SetFrequencyCap(int perHour);
    int frequencyCap() const { return cap_; }

    // Advances loading and playing by `dt` real seconds.
    void Step(float dt);
    // The player skips (closes) the playing video: after the reward it just
    // closes; before it, the video closes without a reward.
    void Skip();

    Mode mode() const { return mode_; }
    bool initialized() const { return initialized_; }
    const std::string& appKey() const { return appKey_; }
    bool playing() const { return playing_; }
    float playLeft() const { return playLeft_; }
    bool rewardEarned() const { return rewarded_; }

    float playSeconds = 3;
    float minLoadSeconds = 1, maxLoadSeconds = 3;
    float noFillChance = 0.1f;

private:
    void SetAvailable(bool a);
    void StartLoad();
    void Finish();

    Mode mode_;
    Random random_;
    std::string appKey_;
    bool initialized_ = false, available_ = false, paused_ = false;
    bool loading_ = false, playing_ = false, rewarded_ = false;
    float loadLeft_ = 0, playLeft_ = 0;
    // The cap: the service's own clock and when the shows of the last hour
    // began, oldest first (at most cap_ of them).
    int cap_ = 0;
    double clock_ = 0;
    std::deque<double> shows_;
    bool waitingCap_ = false;
};

// The overlay of the simulated service: a full-screen UI canvas above every
// other, shown while a video plays ("Rewarded video", the seconds left, then
// a "Close" button). Put one in a scene that is kept across loads.
// Like a real video, which takes the whole phone, it holds the game still
// (time scale 0) from the moment it opens until it is closed, so a reward
// granted mid-video (a revived hero) waits for the player.
class RewardedVideoOverlay : public Component {
public:
    void Awake() override;
    void Update() override;
    void OnDestroy() override;

private:
    Ref<GameObject> canvas_;
    Ref<Text> title_, countdown_;
    Ref<GameObject> close_;
    int shownSeconds_ = -1;
    bool holding_ = false;
    float heldScale_ = 1;
};

}  // namespace eng
