/*
 * Formats each message into one line with its tag and writes it to stderr with a single call. The
 * public functions come from one macro and differ only in the level and tag they pass to Emit. The
 * level is atomic, so one thread may change it while others log.
 */
#include "engine/core/Log.h"

#include <atomic>
#include <cstdio>
#include <string>

namespace eng {

static std::atomic<Log::Level> g_level{Log::Level::Info};

void Log::SetLevel(Level l) { g_level = l; }
Log::Level Log::GetLevel() { return g_level; }

// One write a message: a line from another thread (a helper program's
// report) never lands in the middle of another line.
static void Emit(Log::Level l, const char* tag, const char* fmt, va_list ap) {
    if (l < g_level) return;
    // The first vsnprintf uses up ap, so a second pass needs its own copy.
    va_list again;
    va_copy(again, ap);
    char small[1024];
    const int head = std::snprintf(small, sizeof small, "[%s] ", tag);
    const int body = std::vsnprintf(small + head, sizeof small - size_t(head), fmt, ap);
    if (body < 0) {
        va_end(again);
        return;
    }
    // body is the full length needed, even if it was cut. Up to 1022 characters fit, leaving room
    // for the newline and the final zero.
    if (size_t(head + body) + 1 < sizeof small) {  // the usual case: no allocation
        va_end(again);
        small[head + body] = '\n';
        small[head + body + 1] = 0;
        std::fputs(small, stderr);
        return;
    }
    std::string line(small, size_t(head));
    // The extra character takes vsnprintf's final zero, which the newline then replaces.
    line.resize(size_t(head + body) + 1);
    std::vsnprintf(line.data() + head, size_t(body) + 1, fmt, again);
    va_end(again);
    line.back() = '\n';
    std::fputs(line.c_str(), stderr);
}

#define TV_LOG_FN(NAME, LEVEL, TAG)          \
    void Log::NAME(const char* fmt, ...) {   \
        va_list ap;                          \
        va_start(ap, fmt);                   \
        Emit(Level::LEVEL, TAG, fmt, ap);    \
        va_end(ap);                          \
    }
TV_LOG_FN(Debug, Debug, "debug")
TV_LOG_FN(Info, Info, "info")
TV_LOG_FN(Warning, Warning, "warning")
TV_LOG_FN(Error, Error, "error")
#undef TV_LOG_FN

}  // namespace eng
