#include "engine/core/Log.h"

#include <cstdio>

namespace eng {

static Log::Level g_level = Log::Level::Info;

void Log::SetLevel(Level l) { g_level = l; }
Log::Level Log::GetLevel() { return g_level; }

static void Emit(Log::Level l, const char* tag, const char* fmt, va_list ap) {
    if (l < g_level) return;
    std::fprintf(stderr, "[%s] ", tag);
    std::vfprintf(stderr, fmt, ap);
    std::fputc('\n', stderr);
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
