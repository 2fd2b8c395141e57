#pragma once
// Analytics: a service that records named events with named integer
// parameters. Sending is fire and forget: a service never blocks the caller
// and its failures never reach the game.
//
//     eng::Analytics::Main().LogEvent("free_coin", {{"click_get", 1}});
//
// Services: JsonLinesAnalytics (the shipped one: one JSON line per event in a
// file, written on its own thread), AnalyticsRecorder (in memory, for tests).
// Until the app installs one, Main() drops every event.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <initializer_list>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace eng {

struct AnalyticsParameter {
    std::string name;
    int value = 0;
    bool operator==(const AnalyticsParameter&) const = default;
};

struct AnalyticsEvent {
    std::string name;
    std::vector<AnalyticsParameter> parameters;  // in the order given
    bool operator==(const AnalyticsEvent&) const = default;
};

class AnalyticsService {
public:
    virtual ~AnalyticsService() = default;
    // Asks the service to check and prepare what it depends on, in the
    // background; events may be logged before it is done.
    virtual void PrepareAsync() {}
    virtual void LogEvent(std::string_view name, std::initializer_list<AnalyticsParameter> parameters) = 0;
};

class Analytics {
public:
    // The installed service, or one that drops every event.
    static AnalyticsService& Main();
    // Installs `service` (not owned; null restores the dropping one).
    static void SetMain(AnalyticsService* service);
};

// Appends one line per event to a file:
//   {"name":"free_coin","parameters":{"click_get":1},"time":"2026-12-23T12:30:15.0000000+01:00"}
// with the device's local time in the "O" format. Lines are written by a
// background thread; a file that cannot be written loses its events (with a
// single warning) and nothing else.
class JsonLinesAnalytics final : public AnalyticsService {
public:
    // The file is capped by rotation: once it holds `maxBytes`, it becomes
    // PATH.1 (replacing the older one) and a fresh PATH starts, so the two
    // together stay under about twice that.
    static constexpr uintmax_t kDefaultMaxBytes = 1 << 20;
    explicit JsonLinesAnalytics(std::string path, uintmax_t maxBytes = kDefaultMaxBytes);
    ~JsonLinesAnalytics() override;  // writes what is queued, then stops
    JsonLinesAnalytics(const JsonLinesAnalytics&) = delete;
    JsonLinesAnalytics& operator=(const JsonLinesAnalytics&) = delete;

    void PrepareAsync() override;
    void LogEvent(std::string_view name, std::initializer_list<AnalyticsParameter> parameters) override;
    // Blocks until every queued line is written (tests, shutdown).
    void Flush();
    const std::string& path() const { return path_; }

private:
    void Run();
    void RotateIfFull();
    std::string path_;
    uintmax_t maxBytes_;
    std::mutex mutex_;
    std::condition_variable wake_, idle_;
    std::deque<std::string> queue_;
    bool prepare_ = false, stop_ = false, busy_ = false;
    bool inline_ = false;  // no thread: Run() writes what is queued and returns
    std::thread thread_;
};

// Keeps every event in memory, in order.
class AnalyticsRecorder final : public AnalyticsService {
public:
    void PrepareAsync() override { ++prepareCalls; }
    void LogEvent(std::string_view name, std::initializer_list<AnalyticsParameter> parameters) override {
        events.push_back({std::string(name), parameters});
    }
    std::vector<AnalyticsEvent> events;
    int prepareCalls = 0;
};

}  // namespace eng
