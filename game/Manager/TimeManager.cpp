/*
 * Keeps a clock of its own and uses it to run the shop countdown, whose start is stored as text in
 * the prefs. OnAwake sets the clock and loads a stored start, Update advances both each frame, and
 * StartCountdownShopReward begins a new countdown. The daily check is separate: it compares the
 * stored claim with the device clock directly.
 */
#include "game/Manager/TimeManager.h"

#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/platform/Prefs.h"
#include "game/Manager/DataManager.h"

namespace Kovalt::Manager {

// ---- CountDownTimer ----------------------------------------------------------------------

void TimeManager::CountDownTimer::Init(std::string key) {
    KEY = std::move(key);
    totalTimeSpan = eng::TimeSpan::FromSeconds(double(hh) * 3600.0 + double(mm) * 60.0 + double(ss));
    // Drops the start cached for an earlier key before the new one is read. A length of 1:30:00
    // gives a span of 5400 s.
    start_.reset();
    startText_.clear();
    ReadStart();
}

void TimeManager::CountDownTimer::ReadStart() {
    eng::Prefs& prefs = eng::Prefs::Main();
    const std::string* text = prefs.FindString(KEY);
    if (!text || text->empty()) {
        start_.reset();
        startText_.clear();
        return;
    }
    // The cached text is compared with the stored one, so a start changed or removed in the store
    // takes effect on the next read.
    if (start_ && *text == startText_) return;
    startText_ = *text;
    start_ = eng::DateTime::ParseRoundTrip(startText_);
    if (!start_) {
        // An unreadable start would lock the gift for ever: drop it, the gift is free again.
        eng::Log::Warning("timers: %s holds \"%s\", not a time; the countdown is cleared", KEY.c_str(),
                          startText_.c_str());
        startText_.clear();
        prefs.DeleteKey(KEY);
    }
}

void TimeManager::CountDownTimer::Update(const eng::DateTime& now) {
    ReadStart();
    if (!start_) {
        if (!Callback.Empty()) Callback(false, 0, 0, 0);
        return;
    }
    const eng::TimeSpan elapsed = now - *start_;
    if (elapsed >= totalTimeSpan) {
        start_.reset();
        startText_.clear();
        // The stored entry has to go along with the cached start: ReadStart would otherwise bring
        // the old start back, and StartCountDown would refuse a new one.
        eng::Prefs::Main().DeleteKey(KEY);
        if (!Callback.Empty()) Callback(false, 0, 0, 0);
        return;
    }
    const eng::TimeSpan remaining = totalTimeSpan - elapsed;
    if (!Callback.Empty()) Callback(true, remaining.Hours(), remaining.Minutes(), remaining.Seconds());
}

void TimeManager::CountDownTimer::StartCountDown(const eng::DateTime& now) {
    ReadStart();
    // A running countdown keeps its original start, so calling again does not extend the wait.
    if (start_) return;
    startText_ = now.ToRoundTrip();
    start_ = now;
    eng::Prefs::Main().SetString(KEY, startText_);
}

// ---- Daily -----------------------------------------------------------------------------------

bool TimeManager::Daily::CheckDaily() const {
    std::string text = eng::Prefs::Main().GetString(kDailyKey);
    if (text.empty()) return true;
    auto last = eng::DateTime::ParseRoundTrip(text);
    if (!last) return true;  // unreadable: as if never claimed
    // Calendar days count, not 24 hours: a claim on the 5th at 23:50 allows the next one on the
    // 6th at 00:10.
    return eng::DeviceClock::Now().Day() != last->Day();
}

void TimeManager::Daily::SetLastClaimed() const {
    eng::Prefs::Main().SetString(kDailyKey, eng::DeviceClock::Now().ToRoundTrip());
}

// ---- TimeManager -------------------------------------------------------------------------------

void TimeManager::OnAwake() {
    now = eng::DeviceClock::Now();
    shopRewardTimer.Init(kShopRewardKey);
}

void TimeManager::Start() {
    // Start runs once for this component, and the manager outlives every reload:
    // the day is checked once per run of the game.
    daily.emplace();
    if (daily->CheckDaily())
        if (DataManager* data = DataManager::Instance()) data->TryUpDaily();
}

void TimeManager::Update() {
    // Unscaled time keeps the countdown going when the game's time scale is changed. Each step is
    // rounded to whole milliseconds, so a 0.0167 s frame adds 17.
    now = now.AddMilliseconds(std::llround(double(eng::Time::UnscaledDeltaTime()) * 1000.0));
    shopRewardTimer.Update(now);
}

void TimeManager::OnApplicationPause(bool paused) {
    // Frame steps do not measure the time spent in the background, so the clock is read from the
    // device again on return.
    if (!paused) now = eng::DeviceClock::Now();
}

void TimeManager::StartCountdownShopReward() { shopRewardTimer.StartCountDown(now); }

}  // namespace Kovalt::Manager
