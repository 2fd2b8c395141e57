#pragma once
// TimeManager: the wall-clock rules of the economy. The daily reward moves to
// the next day of its cycle when the game starts on a new day of the month;
// the shop's free-coin gift is locked for a countdown after it is taken, and
// the countdown survives restarts. Both keep their reference time in the
// prefs store in the "O" format. A Singleton: one for the run.
#include <optional>
#include <string>

#include "engine/core/Event.h"
#include "engine/platform/DateTime.h"
#include "game/Utility/Singleton.h"

namespace Kovalt::Manager {

class TimeManager : public Singleton<TimeManager> {
public:
    // A countdown whose start time is stored under KEY.
    struct CountDownTimer {
        int hh = 0, mm = 0, ss = 0;  // its length (a setting of the scene)
        // (running, hours, minutes, seconds) every frame; (false, 0, 0, 0) when idle.
        eng::Event<bool, int, int, int> Callback;
        std::string KEY;
        eng::TimeSpan totalTimeSpan;

        // Remembers the key and builds totalTimeSpan from hh:mm:ss.
        void Init(std::string key);
        // Tells the listeners the state at `now`; deletes the entry once the countdown is over.
        void Update(const eng::DateTime& now);
        // Stores `now` as the start unless a countdown already runs.
        void StartCountDown(const eng::DateTime& now);

    private:
        // Reads the stored start: the store is read every frame, and its text
        // parsed again only when it changed. An unreadable start is dropped.
        void ReadStart();
        std::optional<eng::DateTime> start_;
        std::string startText_;  // the text start_ was parsed from
    };

    // The daily-reward check. No state of its own: it reads the store.
    struct Daily {
        // True when no claim is stored or today's day of the month differs from the claim's.
        bool CheckDaily() const;
        // Stores the device's current time as the last claim.
        void SetLastClaimed() const;
    };

    CountDownTimer shopRewardTimer;
    eng::DateTime now;           // the manager's clock, driving the countdown
    std::optional<Daily> daily;  // created when the scene first starts

    static constexpr const char* kShopRewardKey = "SHOP_REWARD_TIMER";
    static constexpr const char* kDailyKey = "DAILY_LAST_CLAIMED";

    // Starts the shop countdown at the manager's clock (the player took the gift).
    void StartCountdownShopReward();

    void OnAwake() override;
    void Start() override;
    void Update() override;
    void OnApplicationPause(bool paused) override;
};

}  // namespace Kovalt::Manager
