/*
 * Converts between calendar fields, Unix time and ticks counted from 0001-01-01, reads and writes
 * the round-trip text, and supplies the current time. The ticks hold local time with the offset in
 * minutes beside them, so UTC is the ticks minus the offset. The calendar getters split off whole
 * days and pass them to CivilFromDays, the inverse of DaysFromCivil. DeviceClock reads the system
 * clock unless the process-wide manual clock is switched on.
 */
#include "engine/platform/DateTime.h"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace eng {

namespace {
constexpr int kMaxOffsetMinutes = 14 * 60;

// Days from 0001-01-01 (proleptic Gregorian) to y-m-d.
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
    // Years are counted from March, so January and February belong to the year before and a leap
    // day falls at the very end.
    y -= m <= 2;
    // Rounds down for negative years too: y = -1 gives era -1 and yoe 399, where plain division
    // would leave yoe below zero.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
    // Day of the March-based year, from 0. For 29 February, m becomes 11 and (153 * 11 + 2) / 5 +
    // 28 = 365, the last day.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // An era of 400 years has 146097 days. For 0001-01-01 era is 0 and doe 306, and 306 - 719468 +
    // 719162 = 0.
    int64_t daysFromUnixEpoch = era * 146097 + int64_t(doe) - 719468;
    return daysFromUnixEpoch + 719162;  // 0001-01-01 is 719162 days before 1970-01-01
}

void CivilFromDays(int64_t days, int& y, int& m, int& d) {
    int64_t z = days - 719162 + 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = unsigned(z - era * 146097);
    // Takes the leap days out before dividing by 365. The last day of an era, doe 146096, gives
    // (146096 - 100 + 4 - 1) / 365 = 399 and not 400.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t yy = int64_t(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = int(doy - (153 * mp + 2) / 5 + 1);
    m = int(mp < 10 ? mp + 3 : mp - 9);
    // January and February return to the calendar year they were moved out of.
    y = int(yy + (m <= 2));
}

struct ManualClock {
    bool manual = false;
    DateTime now;
};
// Built on first call, so it also works from another file's static initialiser.
ManualClock& Clock() {
    static ManualClock c;
    return c;
}
}  // namespace

DateTime DateTime::FromParts(int year, int month, int day, int hour, int minute, int second, int64_t frac,
                             int offset) {
    int64_t days = DaysFromCivil(year, unsigned(month), unsigned(day));
    // Days past the month's end roll over: 2026-02-30 becomes 2026-03-02, which ParseRoundTrip
    // relies on.
    int64_t t = days * TimeSpan::kTicksPerDay +
                (int64_t(hour) * 3600 + int64_t(minute) * 60 + second) * TimeSpan::kTicksPerSecond + frac;
    return {t, offset};
}

DateTime DateTime::FromUnixSeconds(double unixSeconds, int offset) {
    int64_t epoch = DaysFromCivil(1970, 1, 1) * TimeSpan::kTicksPerDay;
    int64_t utc = epoch + int64_t(unixSeconds * double(TimeSpan::kTicksPerSecond));
    return {utc + int64_t(offset) * 60 * TimeSpan::kTicksPerSecond, offset};
}

int DateTime::Year() const {
    int y, m, d;
    CivilFromDays(ticks / TimeSpan::kTicksPerDay, y, m, d);
    return y;
}
int DateTime::Month() const {
    int y, m, d;
    CivilFromDays(ticks / TimeSpan::kTicksPerDay, y, m, d);
    return m;
}
int DateTime::Day() const {
    int y, m, d;
    CivilFromDays(ticks / TimeSpan::kTicksPerDay, y, m, d);
    return d;
}
int DateTime::DayOfYear() const {
    int64_t days = ticks / TimeSpan::kTicksPerDay;
    return int(days - DaysFromCivil(Year(), 1, 1)) + 1;
}
// Sunday is 0: day 0 gives 1, and day 6 gives 7 % 7 = 0.
int DateTime::DayOfWeek() const {
    // 0001-01-01 was a Monday.
    return int((ticks / TimeSpan::kTicksPerDay + 1) % 7);
}

std::string DateTime::ToRoundTrip() const {
    int y, mo, d;
    CivilFromDays(ticks / TimeSpan::kTicksPerDay, y, mo, d);
    int64_t frac = ticks % TimeSpan::kTicksPerSecond;
    int off = offsetMinutes;
    char sign = off < 0 ? '-' : '+';
    // The sign is printed apart, so -210 comes out as -03:30; dividing the negative value would
    // put a minus in the minutes as well.
    if (off < 0) off = -off;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%07lld%c%02d:%02d", y, mo, d, Hour(), Minute(),
                  Second(), (long long)frac, sign, off / 60, off % 60);
    return buf;
}

std::optional<DateTime> DateTime::ParseRoundTrip(std::string_view s) {
    // yyyy-MM-ddTHH:mm:ss[.f{1,7}](Z|+hh:mm|-hh:mm)
    auto digits = [&](size_t pos, size_t n, int& out) {
        if (pos + n > s.size()) return false;
        int v = 0;
        for (size_t i = 0; i < n; ++i) {
            char c = s[pos + i];
            if (c < '0' || c > '9') return false;
            v = v * 10 + (c - '0');
        }
        out = v;
        return true;
    };
    int y, mo, d, h, mi, se;
    // The length test stands before the first direct index, so short text fails without reading
    // past its end.
    if (!digits(0, 4, y) || s.size() < 19 || s[4] != '-' || !digits(5, 2, mo) || s[7] != '-' || !digits(8, 2, d) ||
        s[10] != 'T' || !digits(11, 2, h) || s[13] != ':' || !digits(14, 2, mi) || s[16] != ':' || !digits(17, 2, se))
        return std::nullopt;
    if (y < 1 || mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || se > 59) return std::nullopt;
    size_t p = 19;
    int64_t frac = 0;
    if (p < s.size() && s[p] == '.') {
        ++p;
        int n = 0;
        while (p < s.size() && s[p] >= '0' && s[p] <= '9' && n < 7) {
            frac = frac * 10 + (s[p] - '0');
            ++p;
            ++n;
        }
        if (n == 0) return std::nullopt;
        // Pads to seven digits: ".5" becomes 5000000 ticks. An eighth digit is left unread and
        // fails the end check below.
        for (; n < 7; ++n) frac *= 10;
    }
    int offset = 0;
    if (p < s.size() && s[p] == 'Z') {
        ++p;
    } else if (p < s.size() && (s[p] == '+' || s[p] == '-')) {
        int oh, om;
        if (!digits(p + 1, 2, oh) || p + 3 >= s.size() || s[p + 3] != ':' || !digits(p + 4, 2, om))
            return std::nullopt;
        // Real offsets run from -12:00 to +14:00; anything past 14:00 is not a time zone.
        if (om > 59 || oh * 60 + om > kMaxOffsetMinutes) return std::nullopt;
        // p still points at the sign here; "-03:30" gives -210.
        offset = (oh * 60 + om) * (s[p] == '-' ? -1 : 1);
        p += 6;
    }
    if (p != s.size()) return std::nullopt;
    // Reject days past the month's end (2026-02-30).
    DateTime t = FromParts(y, mo, d, h, mi, se, frac, offset);
    // Comparing the day is enough, as an overrun lands on day 1 to 3 of the next month while d is
    // at least 29.
    if (t.Day() != d) return std::nullopt;
    return t;
}

DateTime DeviceClock::Now() {
    if (Clock().manual) return Clock().now;
    using namespace std::chrono;
    auto now = system_clock::now();
    std::time_t tt = system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&tt, &local);
    // Seconds east of UTC at this very moment, daylight saving included; 7200 gives 120.
    int offset = int(local.tm_gmtoff / 60);
    double unixSeconds = duration<double>(now.time_since_epoch()).count();
    return DateTime::FromUnixSeconds(unixSeconds, offset);
}

void DeviceClock::Set(const DateTime& t) {
    Clock().manual = true;
    Clock().now = t;
}

void DeviceClock::Advance(TimeSpan s) {
    // The first Advance freezes the clock at the present time; from then on it moves only through
    // Advance or Set.
    if (!Clock().manual) Set(Now());
    Clock().now = Clock().now.Add(s);
}

void DeviceClock::UseSystemClock() { Clock().manual = false; }
bool DeviceClock::IsManual() { return Clock().manual; }

}  // namespace eng
