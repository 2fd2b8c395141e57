/*
 * Turns events into JSON lines and appends them to a file from a worker thread. LogEvent builds
 * the text on the caller's thread and queues it under mutex_; Run swaps the queue out and does the
 * file work unlocked. wake_ signals new work to the worker, idle_ tells Flush that it is done.
 * Without threads, the same Run is called inline and returns once the queue is empty.
 */
#include "engine/services/Analytics.h"

#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/platform/DateTime.h"

namespace eng {

namespace {
class DroppingAnalytics final : public AnalyticsService {
public:
    void LogEvent(std::string_view, std::initializer_list<AnalyticsParameter>) override {}
};
DroppingAnalytics g_dropping;
AnalyticsService* g_main = nullptr;
}  // namespace

AnalyticsService& Analytics::Main() { return g_main ? *g_main : g_dropping; }
void Analytics::SetMain(AnalyticsService* service) { g_main = service; }

JsonLinesAnalytics::JsonLinesAnalytics(std::string path, uintmax_t maxBytes)
    : path_(std::move(path)), maxBytes_(maxBytes) {
#ifdef __EMSCRIPTEN__
    inline_ = true;  // a page without threads writes each event as it comes
#else
    thread_ = std::thread([this] { Run(); });
#endif
}

JsonLinesAnalytics::~JsonLinesAnalytics() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_one();
    if (thread_.joinable()) thread_.join();
    // Main() must not return a destroyed service, so it goes back to the dropping one.
    if (g_main == this) g_main = nullptr;
}

void JsonLinesAnalytics::PrepareAsync() {
    {
        std::lock_guard lock(mutex_);
        prepare_ = true;
    }
    wake_.notify_one();
    if (inline_) Run();
}

void JsonLinesAnalytics::LogEvent(std::string_view name, std::initializer_list<AnalyticsParameter> parameters) {
    nlohmann::ordered_json params = nlohmann::ordered_json::object();
    for (const auto& p : parameters) params[p.name] = p.value;
    nlohmann::ordered_json line;
    line["name"] = name;
    line["parameters"] = std::move(params);
    line["time"] = DeviceClock::Now().ToRoundTrip();
    // Invalid UTF-8 is replaced, since the default handler would throw into the caller.
    std::string text = line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(text));
    }
    wake_.notify_one();
    if (inline_) Run();
}

void JsonLinesAnalytics::Flush() {
    std::unique_lock lock(mutex_);
    // busy_ covers lines already taken from the queue but not yet written.
    idle_.wait(lock, [this] { return (queue_.empty() && !prepare_ && !busy_) || !thread_.joinable(); });
}

void JsonLinesAnalytics::RotateIfFull() {
    std::error_code ec;
    const uintmax_t size = std::filesystem::file_size(path_, ec);
    // An error, such as a file that does not exist yet, means there is nothing to rotate.
    if (ec || size < maxBytes_) return;
    std::filesystem::rename(path_, path_ + ".1", ec);  // replaces the older half
}

void JsonLinesAnalytics::Run() {
    bool warned = false;
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stop_ || prepare_ || !queue_.empty(); });
        bool prepare = prepare_;
        prepare_ = false;
        std::deque<std::string> lines;
        // The swap keeps the lock short: callers do not wait for the disk.
        lines.swap(queue_);
        busy_ = true;
        lock.unlock();

        if (prepare) {
            std::error_code ec;
            auto dir = std::filesystem::path(path_).parent_path();
            if (!dir.empty()) std::filesystem::create_directories(dir, ec);
        }
        if (!lines.empty()) {
            RotateIfFull();
            bool ok = false;
            if (std::FILE* f = std::fopen(path_.c_str(), "ab")) {
                ok = true;
                for (const auto& l : lines) {
                    ok = ok && std::fwrite(l.data(), 1, l.size(), f) == l.size() && std::fputc('\n', f) != EOF;
                }
                // fclose comes first so that it runs even after a failed write; it also reports
                // errors from flushing the buffer.
                ok = std::fclose(f) == 0 && ok;
            }
            if (!ok && !warned) {
                warned = true;
                Log::Warning("analytics: cannot write %s; events are dropped", path_.c_str());
            }
        }

        lock.lock();
        busy_ = false;
        if (queue_.empty() && !prepare_) idle_.notify_all();
        // Stopping waits for an empty queue, so lines queued before the destructor are still
        // attempted.
        if ((stop_ || inline_) && queue_.empty()) break;
    }
    idle_.notify_all();
}

}  // namespace eng
