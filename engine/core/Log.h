#pragma once
// Log: printf-style messages to stderr, with a level filter.
#include <cstdarg>

namespace eng {

class Log {
public:
    enum class Level { Debug, Info, Warning, Error, Silent };
    static void SetLevel(Level l);
    static Level GetLevel();
    static void Debug(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
    static void Info(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
    static void Warning(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
    static void Error(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
};

}  // namespace eng
