/*
 * Builds the analytics service on a file in the data directory, makes it the main one and
 * withdraws it on destruction.
 */
#include "game/Services/AnalyticsSession.h"

#include <filesystem>

#include "engine/services/Analytics.h"

namespace Kovalt::Services {

AnalyticsSession::AnalyticsSession(const std::string& dataDir) {
    if (dataDir.empty()) return;
    service_ = std::make_unique<eng::JsonLinesAnalytics>((std::filesystem::path(dataDir) / kFileName).string());
    eng::Analytics::SetMain(service_.get());
}

AnalyticsSession::~AnalyticsSession() {
    if (!service_) return;
    // Uninstalls before the service is destroyed, and only if it is still the main one, so a later
    // replacement stays.
    if (&eng::Analytics::Main() == service_.get()) eng::Analytics::SetMain(nullptr);
    service_.reset();
}

std::string AnalyticsSession::path() const { return service_ ? service_->path() : std::string(); }

}  // namespace Kovalt::Services
