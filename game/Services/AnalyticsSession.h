#pragma once
// AnalyticsSession: installs the game's analytics service for the life of the
// session object: events go to analytics.jsonl in the data directory, one
// JSON line each. With no data directory events are dropped.
//
//     Kovalt::Services::AnalyticsSession analytics(dataDir);   // in the app
//     DataManager::Instance()->PushGetFreeCoinAction();         // anywhere
#include <memory>
#include <string>

namespace eng {
class JsonLinesAnalytics;
}

namespace Kovalt::Services {

class AnalyticsSession {
public:
    explicit AnalyticsSession(const std::string& dataDir);
    ~AnalyticsSession();  // writes what is queued, then uninstalls
    AnalyticsSession(const AnalyticsSession&) = delete;
    AnalyticsSession& operator=(const AnalyticsSession&) = delete;

    static constexpr const char* kFileName = "analytics.jsonl";
    // The file events go to; empty when they are dropped.
    std::string path() const;

private:
    std::unique_ptr<eng::JsonLinesAnalytics> service_;
};

}  // namespace Kovalt::Services
