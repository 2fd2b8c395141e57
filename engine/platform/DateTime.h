#pragma once
// DateTime: a local wall-clock time with its UTC offset, to 100 ns ticks
// (counted from 0001-01-01 00:00). ToRoundTrip / ParseRoundTrip are the "O"
// format: 2026-12-23T12:30:15.0000000+01:00. Parsing takes years 1 to 9999
// and offsets within -14:00 to +14:00, the range of real time zones.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace eng {

struct TimeSpan {
    int64_t ticks = 0;
    static constexpr int64_t kTicksPerSecond = 10'000'000;
    static constexpr int64_t kTicksPerMillisecond = 10'000;
    static constexpr int64_t kTicksPerDay = 864'000'000'000;
    static TimeSpan FromSeconds(double s) { return {int64_t(s * double(kTicksPerSecond))}; }
    static TimeSpan FromHours(double h) { return FromSeconds(h * 3600.0); }
    static TimeSpan FromMilliseconds(int64_t ms) { return {ms * kTicksPerMillisecond}; }
    double TotalSeconds() const { return double(ticks) / double(kTicksPerSecond); }
    double TotalMilliseconds() const { return double(ticks) / double(kTicksPerMillisecond); }
    double TotalDays() const { return double(ticks) / double(kTicksPerDay); }
    int Days() const { return int(ticks / kTicksPerDay); }
    int Hours() const { return int((ticks / (3600 * kTicksPerSecond)) % 24); }
    int Minutes() const { return int((ticks / (60 * kTicksPerSecond)) % 60); }
    int Seconds() const { return int((ticks / kTicksPerSecond) % 60); }
    auto operator<=>(const TimeSpan&) const = default;
    TimeSpan operator-(TimeSpan o) const { return {ticks - o.ticks}; }
    TimeSpan operator+(TimeSpan o) const { return {ticks + o.ticks}; }
};

struct DateTime {
    int64_t ticks = 0;      // local wall clock
    int offsetMinutes = 0;  // local minus UTC
    // The last tick of 9999-12-31, the end of the range the round-trip format holds.
    static constexpr int64_t kMaxTicks = 3'155'378'975'999'999'999;

    static DateTime FromParts(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
                              int64_t fractionTicks = 0, int offsetMinutes = 0);
    static DateTime FromUnixSeconds(double unixSeconds, int offsetMinutes);

    int Year() const;
    int Month() const;
    int Day() const;
    int Hour() const { return int((ticks / (3600 * TimeSpan::kTicksPerSecond)) % 24); }
    int Minute() const { return int((ticks / (60 * TimeSpan::kTicksPerSecond)) % 60); }
    int Second() const { return int((ticks / TimeSpan::kTicksPerSecond) % 60); }
    int DayOfYear() const;     // 1..366
    int DayOfWeek() const;     // 0 = Sunday
    DateTime Date() const { return {ticks - ticks % TimeSpan::kTicksPerDay, offsetMinutes}; }
    int64_t UtcTicks() const { return ticks - int64_t(offsetMinutes) * 60 * TimeSpan::kTicksPerSecond; }

    DateTime Add(TimeSpan s) const { return {ticks + s.ticks, offsetMinutes}; }
    DateTime AddSeconds(double s) const { return Add(TimeSpan::FromSeconds(s)); }
    DateTime AddMilliseconds(int64_t ms) const { return Add(TimeSpan::FromMilliseconds(ms)); }
    DateTime AddDays(int d) const { return Add({d * TimeSpan::kTicksPerDay}); }
    // Instant difference (through UTC).
    TimeSpan operator-(const DateTime& o) const { return {UtcTicks() - o.UtcTicks()}; }
    bool operator<(const DateTime& o) const { return UtcTicks() < o.UtcTicks(); }
    bool operator>(const DateTime& o) const { return UtcTicks() > o.UtcTicks(); }
    bool operator==(const DateTime& o) const { return ticks == o.ticks && offsetMinutes == o.offsetMinutes; }

    std::string ToRoundTrip() const;
    static std::optional<DateTime> ParseRoundTrip(std::string_view text);
};

// The device's clock. Real time by default; tests (and --clock) set it and
// advance it by hand.
class DeviceClock {
public:
    static DateTime Now();
    static void Set(const DateTime& t);
    static void Advance(TimeSpan s);
    static void UseSystemClock();
    static bool IsManual();
};

}  // namespace eng
