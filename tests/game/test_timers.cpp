// The shop countdown, the daily check and the manager's clock, on a device
// clock set by the test.
#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include "GameFixture.h"
#include "game/Manager/DataManager.h"
#include "game/Manager/TimeManager.h"

using Kovalt::Manager::DataManager;
using Kovalt::Manager::TimeManager;
using eng::DateTime;
using eng::DeviceClock;
using testgame::GameFixture;

namespace {
using Report = std::tuple<bool, int, int, int>;
constexpr int kOffset = 60;  // UTC+01:00
// A fixed offset makes the stored text come out the same on whatever machine runs the tests. It
// ends in +01:00, as the literals below expect. The default date is 5 March 2026.
DateTime At(int h, int m, int s, int month = 3, int day = 5) {
    return DateTime::FromParts(2026, month, day, h, m, s, 0, kOffset);
}

// Both kinds of timer write to the same list: the bare one a test updates by hand, and the one
// inside a TimeManager that runs with the world's frames. A test drives only one of them, so the
// reports never mix.
struct TimerTest : GameFixture {
    std::vector<Report> reports;
    TimeManager::CountDownTimer timer;
    void SetUp() override {
        GameFixture::SetUp();
        // The length has to be set before Init, which turns it into totalTimeSpan: 4 hours become
        // 14400 seconds.
        timer.hh = 4;
        timer.Callback.Add([this](bool r, int h, int m, int s) { reports.emplace_back(r, h, m, s); });
    }
    // With no report yet this gives false and three zeros, which equals the report of an idle
    // timer. A test that must know a report really came checks the size of the list as well.
    Report Last() const { return reports.empty() ? Report{} : reports.back(); }

    TimeManager* MakeTimeManager(int hours = 4) {
        TimeManager* tm = nullptr;
        // The length is set inside the batch that creates the manager. When this helper returns,
        // the manager has already read the device clock and dealt with an unreadable stored start,
        // before any frame has run.
        world.Batch([&] {
            tm = world.CreateObject("TimeManager")->AddComponent<TimeManager>();
            tm->shopRewardTimer.hh = hours;
        });
        // Added after the batch, so the list holds only what the frames stepped by the test
        // report.
        tm->shopRewardTimer.Callback.Add([this](bool r, int h, int m, int s) { reports.emplace_back(r, h, m, s); });
        return tm;
    }
};
}  // namespace

TEST_F(TimerTest, CountdownReportsTheRemainingTimeThenClearsItself) {
    timer.Init("SHOP_REWARD_TIMER");
    EXPECT_EQ(timer.totalTimeSpan.TotalSeconds(), 4 * 3600.0);
    timer.Update(At(9, 0, 0));
    EXPECT_EQ(Last(), Report(false, 0, 0, 0)) << "idle before it starts";

    timer.StartCountDown(At(10, 0, 0));
    EXPECT_EQ(Stored("SHOP_REWARD_TIMER"), "2026-03-05T10:00:00.0000000+01:00");
    timer.Update(At(12, 30, 15));
    // 2:30:15 of the 4 hours have passed, which leaves 1:29:45.
    EXPECT_EQ(Last(), Report(true, 1, 29, 45));
    timer.Update(At(13, 59, 59));
    EXPECT_EQ(Last(), Report(true, 0, 0, 1));
    // The end itself counts as over: at exactly 4 hours nothing is left, the report turns to false
    // and the stored start goes. One second earlier the timer was still running.
    timer.Update(At(14, 0, 0));
    EXPECT_EQ(Last(), Report(false, 0, 0, 0));
    EXPECT_FALSE(eng::Prefs::Main().HasKey("SHOP_REWARD_TIMER"));
    timer.Update(At(14, 0, 1));
    EXPECT_EQ(Last(), Report(false, 0, 0, 0));
}

// The store is the countdown's state: a start written or removed by anyone
// else counts from the next frame on.
TEST_F(TimerTest, CountdownFollowsTheStoreEveryFrame) {
    timer.Init("SHOP_REWARD_TIMER");
    timer.Update(At(12, 0, 0));
    EXPECT_EQ(Last(), Report(false, 0, 0, 0));
    eng::Prefs::Main().SetString("SHOP_REWARD_TIMER", "2026-03-05T10:00:00.0000000+01:00");
    timer.Update(At(12, 30, 15));
    EXPECT_EQ(Last(), Report(true, 1, 29, 45)) << "a start stored after Init";
    eng::Prefs::Main().SetString("SHOP_REWARD_TIMER", "2026-03-05T11:00:00.0000000+01:00");
    // The same moment as before, but the start is an hour later: 15:00:00 less 12:30:15 is
    // 2:29:45.
    timer.Update(At(12, 30, 15));
    EXPECT_EQ(Last(), Report(true, 2, 29, 45)) << "a start changed in the store";
    eng::Prefs::Main().DeleteKey("SHOP_REWARD_TIMER");
    timer.Update(At(12, 30, 16));
    EXPECT_EQ(Last(), Report(false, 0, 0, 0)) << "a start removed from the store";
    // The timer is idle by now, so this start is taken. A running countdown would have kept its
    // earlier one.
    timer.StartCountDown(At(13, 0, 0));
    EXPECT_EQ(Stored("SHOP_REWARD_TIMER"), "2026-03-05T13:00:00.0000000+01:00") << "and the gift locks again";
    eng::Prefs::Main().SetString("SHOP_REWARD_TIMER", "soon");
    timer.Update(At(13, 0, 1));
    EXPECT_EQ(Last(), Report(false, 0, 0, 0)) << "an unreadable start frees the gift";
    EXPECT_FALSE(eng::Prefs::Main().HasKey("SHOP_REWARD_TIMER"));
}

TEST_F(TimerTest, StartingARunningCountdownKeepsItsStart) {
    timer.Init("SHOP_REWARD_TIMER");
    timer.StartCountDown(At(10, 0, 0));
    timer.StartCountDown(At(11, 0, 0));
    EXPECT_EQ(Stored("SHOP_REWARD_TIMER"), "2026-03-05T10:00:00.0000000+01:00");
    // Counted from 10:00 this is 1:29:45. Had the second start replaced the first, it would be
    // 2:29:45.
    timer.Update(At(12, 30, 15));
    EXPECT_EQ(Last(), Report(true, 1, 29, 45));
}

TEST_F(TimerTest, HoursOfTheRemainderLeaveOutWholeDays) {
    timer.hh = 30;
    timer.Init("SHOP_REWARD_TIMER");
    timer.StartCountDown(At(10, 0, 0));
    // 30 hours less one second is 1 day and 5:59:59. The report has no place for days, so the day
    // is dropped.
    timer.Update(At(10, 0, 1));
    EXPECT_EQ(Last(), Report(true, 5, 59, 59));  // 29:59:59 left
}

TEST_F(TimerTest, ClockSetBackShowsMoreThanTheFullLength) {
    timer.Init("SHOP_REWARD_TIMER");
    timer.StartCountDown(At(10, 0, 0));
    // One hour before the start the time passed is -1 hour, and 4 - (-1) gives 5. The remainder is
    // not cut down to the full length.
    timer.Update(At(9, 0, 0));
    EXPECT_EQ(Last(), Report(true, 5, 0, 0));
}

TEST_F(TimerTest, CountdownThatEndedWhileClosedIsClearedOnTheFirstFrame) {
    eng::Prefs::Main().SetString("SHOP_REWARD_TIMER", "2026-03-05T10:00:00.0000000+01:00");
    DeviceClock::Set(At(15, 0, 0));
    TimeManager* tm = MakeTimeManager();
    EXPECT_EQ(tm->now, At(15, 0, 0));
    world.Step(1.0f / 60);
    // One frame gives one report, even when it is the frame that finds the countdown over and
    // removes its start.
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(Last(), Report(false, 0, 0, 0));
    EXPECT_FALSE(eng::Prefs::Main().HasKey("SHOP_REWARD_TIMER"));
}

TEST_F(TimerTest, CountdownSurvivesARestart) {
    eng::Prefs::Main().SetString("SHOP_REWARD_TIMER", "2026-03-05T10:00:00.0000000+01:00");
    DeviceClock::Set(At(12, 30, 15));
    MakeTimeManager();
    // A frame of zero length still updates the timer but does not move the manager's clock, so the
    // remainder is exact.
    world.Step(0.0f);
    EXPECT_EQ(Last(), Report(true, 1, 29, 45));
}

TEST_F(TimerTest, UnreadableStoredStartIsDropped) {
    eng::Prefs::Main().SetString("SHOP_REWARD_TIMER", "yesterday");
    TimeManager* tm = MakeTimeManager();
    EXPECT_FALSE(eng::Prefs::Main().HasKey("SHOP_REWARD_TIMER"));
    world.Step(1.0f / 60);
    EXPECT_EQ(Last(), Report(false, 0, 0, 0));
    tm->StartCountdownShopReward();
    EXPECT_TRUE(eng::Prefs::Main().HasKey("SHOP_REWARD_TIMER")) << "the gift can be taken and locked again";
}

TEST_F(TimerTest, ClockAdvancesWholeMillisecondsPerFrameUntilResumed) {
    DeviceClock::Set(At(10, 0, 0));
    TimeManager* tm = MakeTimeManager();
    tm->StartCountdownShopReward();
    EXPECT_EQ(Stored("SHOP_REWARD_TIMER"), "2026-03-05T10:00:00.0000000+01:00");
    for (int i = 0; i < 60; ++i) world.Step(1.0f / 60);
    // The frame time is added in whole milliseconds, so 60 frames move the clock 1020 ms instead
    // of 1000. It runs ahead of real time until a resume reads the device again.
    EXPECT_EQ((tm->now - At(10, 0, 0)).ticks, 60 * 17 * eng::TimeSpan::kTicksPerMillisecond)
        << "17 ms for each 16.67 ms frame";

    DeviceClock::Set(At(11, 0, 0, 3, 5).AddMilliseconds(500));
    world.SetApplicationPaused(true);
    EXPECT_NE(tm->now, DeviceClock::Now()) << "going to the background changes nothing";
    world.SetApplicationPaused(false);
    EXPECT_EQ(tm->now, DeviceClock::Now());
}

TEST_F(TimerTest, ManagerClockDrivesTheCountdownNotTheDeviceClock) {
    DeviceClock::Set(At(10, 0, 0));
    TimeManager* tm = MakeTimeManager();
    tm->StartCountdownShopReward();
    DeviceClock::Set(At(13, 0, 0));  // the manager has not looked at the device since
    world.Step(1.0f / 60);
    // One frame took 17 ms off the 4 hours, and the fraction is cut to 3:59:59. Following the
    // device clock would have shown about one hour.
    EXPECT_EQ(Last(), Report(true, 3, 59, 59));
    world.SetApplicationPaused(false);
    // Zero length again, to stay at 13:00:00 sharp; another 17 ms would show 0:59:59.
    world.Step(0.0f);
    EXPECT_EQ(Last(), Report(true, 1, 0, 0));
}

TEST_F(GameFixture, DailyComparesOnlyTheDayOfTheMonth) {
    struct Case {
        int month, day;
        bool newDay;
    };
    eng::Prefs::Main().SetString("DAILY_LAST_CLAIMED", At(21, 0, 0, 3, 5).ToRoundTrip());
    TimeManager::Daily daily;
    // A claim of 5 March blocks 5 April too, while 4 April counts as new although it is the
    // earlier day number. The hour plays no part either: 21:00 against 8:00 on the same day is no
    // new day. The first entry names its type so that the list's element type can be deduced.
    for (Case c : {Case{4, 5, false}, {3, 6, true}, {4, 4, true}, {3, 5, false}}) {
        DeviceClock::Set(At(8, 0, 0, c.month, c.day));
        EXPECT_EQ(daily.CheckDaily(), c.newDay) << c.month << "-" << c.day;
    }
}

TEST_F(GameFixture, DailyWithoutAClaimIsANewDay) {
    TimeManager::Daily daily;
    EXPECT_TRUE(daily.CheckDaily());
    eng::Prefs::Main().SetString("DAILY_LAST_CLAIMED", "garbage");
    EXPECT_TRUE(daily.CheckDaily()) << "an unreadable claim counts as none";
    DeviceClock::Set(At(12, 30, 15));
    daily.SetLastClaimed();
    EXPECT_EQ(Stored("DAILY_LAST_CLAIMED"), "2026-03-05T12:30:15.0000000+01:00");
    EXPECT_FALSE(daily.CheckDaily());
}

TEST_F(TimerTest, SceneStartAdvancesAClaimedDayOnce) {
    eng::Prefs::Main().SetString("DAILY_LAST_CLAIMED", At(20, 0, 0, 3, 4).ToRoundTrip());
    DataManager* dm = MakeDataManager();
    // Day 2 was claimed on the 4th. The first frame finds another day of the month, moves on to 3
    // and takes back the claimed mark.
    dm->userData.currentDaily = 2;
    dm->userData.dailyClaimed = true;
    TimeManager* tm = MakeTimeManager();
    EXPECT_FALSE(tm->daily.has_value()) << "created when the scene starts";
    world.Step(1.0f / 60);
    ASSERT_TRUE(tm->daily.has_value());
    EXPECT_EQ(dm->userData.currentDaily, 3);
    EXPECT_FALSE(dm->userData.dailyClaimed);
    dm->ClaimDaily();
    world.Step(1.0f / 60);
    EXPECT_EQ(dm->userData.currentDaily, 3) << "checked once per run";
}

TEST_F(TimerTest, FreshProfileStaysOnDayZero) {
    DataManager* dm = MakeDataManager();
    MakeTimeManager();
    world.Step(1.0f / 60);
    // A missing claim counts as a new day for CheckDaily, yet the day number must not move for a
    // player who has claimed nothing, and the profile is not written for it.
    EXPECT_EQ(dm->userData.currentDaily, 0);
    EXPECT_FALSE(eng::Prefs::Main().HasKey("USERDATA"));
}
