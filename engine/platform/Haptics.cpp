/*
 * Clamps a rumble request, records and counts it, then hands the clamped values to the backend if
 * one is set.
 */
#include "engine/platform/Haptics.h"

#include <algorithm>

namespace eng {

Haptics::Request Haptics::last_{};
Haptics::Backend Haptics::backend_ = nullptr;
void* Haptics::user_ = nullptr;

void Haptics::Rumble(float low, float high, int milliseconds) {
    low = std::clamp(low, 0.0f, 1.0f);
    high = std::clamp(high, 0.0f, 1.0f);
    // A request for 8000 ms is recorded and passed on as 5000, a negative one as 0.
    milliseconds = std::clamp(milliseconds, 0, 5000);
    last_.low = low;
    last_.high = high;
    last_.milliseconds = milliseconds;
    ++last_.count;
    if (backend_) backend_(user_, low, high, milliseconds);
}

void Haptics::SetBackend(Backend backend, void* user) {
    backend_ = backend;
    user_ = user;
}

}  // namespace eng
