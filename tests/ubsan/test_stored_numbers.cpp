// Numbers that come from the player's files reach arithmetic whose overflow
// is undefined behaviour. This binary compiles that arithmetic with UBSan
// (any report aborts it), so the bounds are checked in every build.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <vector>

#include "engine/core/Tween.h"
#include "engine/services/Notifications.h"

using namespace eng;

// Each range touches or spans the limits of int, where an easing that runs past its end would
// carry the interpolated value outside the type.
TEST(StoredNumbers, ACountUpToTheIntCapStaysInsideInt) {
    struct Case {
        const char* what;
        int from, to;
        Ease ease;
    } cases[] = {
        {"a purse just under the cap", INT_MAX - 100, INT_MAX, Ease::Default},
        {"an easing that overshoots", INT_MAX - 100, INT_MAX, Ease::OutBack},
        {"the whole range", 0, INT_MAX, Ease::Linear},
        {"down to the floor", INT_MIN + 3, INT_MIN, Ease::OutBack},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TweenSystem tweens;
        std::vector<int> seen;
        tweens.Int(c.from, c.to, 0.25f, [&](int v) { seen.push_back(v); }).SetEase(c.ease);
        // Twenty frames of 1/60 s make about 0.33 s, longer than the 0.25 s tween, so the last
        // value seen is its final one.
        for (int i = 0; i < 20; ++i) tweens.Update(1 / 60.0f, 1 / 60.0f);
        ASSERT_FALSE(seen.empty());
        EXPECT_EQ(seen.back(), c.to) << "it ends on the exact total";
        // An easing that overshoots stops at the cap.
        for (int v : seen) {
            // The last case counts downwards, hence min and max. No int exceeds INT_MAX, so in the
            // rising cases a wrapped value would show up here, below the start.
            EXPECT_GE(v, std::min(c.from, c.to));
            EXPECT_LE(v, std::max(c.from, c.to));
        }
    }
}

TEST(StoredNumbers, AReminderRepeatOfAnyStoredSizeIsShownAndRescheduledWithinTheCalendar) {
    const DateTime noon = DateTime::FromParts(2026, 12, 24, 12, 0, 0, 0, 60);
    // Midnight at the start of 27 December: the noons of the 24th, 25th and 26th have passed.
    const DateTime late = noon.AddSeconds(2.5 * 86400);
    struct Case {
        const char* what;
        DateTime fire;
        int64_t every;
        // True when the store should hold a next showing after delivery; false for a repeat that
        // is negative or lands beyond the calendar.
        bool again;
    } cases[] = {
        {"the largest a store holds", noon, INT64_MAX, false},
        {"just past the calendar", noon, DateTime::kMaxTicks, false},
        {"a day, near the end of the calendar", DateTime::FromParts(9999, 12, 31, 0, 0, 0, 0, 0),
         TimeSpan::kTicksPerDay, false},
        {"negative", noon, INT64_MIN, false},
        {"a day", noon, TimeSpan::kTicksPerDay, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SqliteNotifications store;
        ASSERT_TRUE(store.Open(""));
        NotificationChannel ch;
        ch.id = "daily";
        store.RegisterNotificationChannel(ch);
        Notification n;
        n.title = "Free coins";
        n.fireTime = c.fire;
        n.repeatInterval.ticks = c.every;
        ASSERT_GT(store.SendNotification(n, "daily"), 0);
        // The fire time in year 9999 lies after `late`, so that case is checked one tick after it
        // fires instead.
        const DateTime now = c.fire < late ? late : c.fire.Add({1});
        EXPECT_EQ(store.DeliverDue(now).size(), 1u) << "the due one is shown";
        const auto all = store.All();
        // The shown reminder stays in the list, and a usable repeat adds a second entry.
        ASSERT_EQ(all.size(), c.again ? 2u : 1u);
        if (c.again) {
            // Missed days are skipped: the next showing is the first noon after `now`, on the
            // 27th.
            EXPECT_EQ(all[1].notification.fireTime, noon.AddDays(3));
        }
    }
}
