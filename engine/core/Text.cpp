/*
 * Checks and converts text by walking one index forward; a string counts as a number only if that
 * index stops exactly at its end.
 */
#include "engine/core/Text.h"

#include <charconv>

namespace eng {

namespace {
bool Digit(char c) { return c >= '0' && c <= '9'; }

// Skips a run of digits at s[i]; false when there is none.
bool Digits(std::string_view s, size_t& i) {
    const size_t from = i;
    while (i < s.size() && Digit(s[i])) ++i;
    return i > from;
}
}  // namespace

bool IsDecimalNumber(std::string_view s, bool exponent) {
    size_t i = 0;
    if (i < s.size() && s[i] == '-') ++i;
    if (!Digits(s, i)) return false;
    if (i < s.size() && s[i] == '.') {
        ++i;
        if (!Digits(s, i)) return false;
    }
    if (exponent && i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
        if (!Digits(s, i)) return false;
    }
    return i == s.size();
}

bool ParseUnsigned(std::string_view s, uint64_t& out) {
    size_t i = 0;
    if (!Digits(s, i) || i != s.size()) return false;
    uint64_t v = 0;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    // Digits alone can still overflow: "18446744073709551616" reports an out-of-range error, and
    // `out` keeps its old value.
    if (r.ec != std::errc() || r.ptr != s.data() + s.size()) return false;
    out = v;
    return true;
}

std::string Printable(std::string_view s) {
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(s.size());
    for (char c : s) {
        const unsigned char u = static_cast<unsigned char>(c);
        // Compared as unsigned: plain char may be signed, and bytes from 0x80 up (UTF-8) would
        // then be negative and get escaped. A newline, 0x0a, becomes \x0a.
        if (u < 0x20 || u == 0x7f) {
            out += "\\x";
            out += kHex[u >> 4];
            out += kHex[u & 15];
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace eng
