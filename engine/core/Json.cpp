/*
 * Turns the JSON library's exceptions into a false result with a readable message, and reads
 * single values only after checking their type and range. ReadJsonFile chains ReadFile and
 * ParseJson and puts the path before a parse message. The typed getters write `out` as their last
 * step, so a failed read leaves it as it was.
 */
#include "engine/core/Json.h"

#include <cmath>
#include <cstdint>

#include "engine/core/File.h"

namespace eng {

std::string JsonMessage(const nlohmann::json::exception& e) {
    std::string_view what = e.what();
    if (!what.empty() && what.front() == '[')
        if (auto close = what.find("] "); close != std::string_view::npos) what.remove_prefix(close + 2);
    return std::string(what);
}

bool ParseJson(std::string_view text, nlohmann::json& out, std::string* why) {
    try {
        out = nlohmann::json::parse(text.begin(), text.end());
        return true;
    } catch (const nlohmann::json::exception& e) {
        // parse_error carries "parse error at line 1, column 9: syntax error ..."; the byte is more useful.
        std::string msg = JsonMessage(e);
        // Only parse_error carries a byte position; other faults, such as a number overflow, keep
        // their message as it is.
        if (auto* pe = dynamic_cast<const nlohmann::json::parse_error*>(&e)) {
            const std::string head = "parse error at ";
            if (msg.rfind(head, 0) == 0)
                if (auto colon = msg.find(": "); colon != std::string::npos) msg = msg.substr(colon + 2);
            msg = "byte " + std::to_string(pe->byte) + ": " + msg;
        }
        if (why) *why = "not valid JSON (" + msg + ")";
        return false;
    }
}

bool ReadJsonFile(const std::string& path, nlohmann::json& out, std::string& error) {
    std::string text;
    if (!ReadFile(path, text, &error)) return false;
    std::string why;
    if (!ParseJson(text, out, &why)) {
        error = path + ": " + why;
        return false;
    }
    return true;
}

bool JsonInt(const nlohmann::json& v, int& out, int lo, int hi) {
    int64_t i = 0;
    // Must come before the signed test, which is also true for unsigned values. Read as int64_t,
    // 18446744073709551615 would turn into -1 and pass the range check.
    if (v.is_number_unsigned()) {
        const uint64_t u = v.get<uint64_t>();
        if (u > uint64_t(INT64_MAX)) return false;
        i = int64_t(u);
    } else if (v.is_number_integer()) {
        i = v.get<int64_t>();
    } else {
        return false;
    }
    if (i < lo || i > hi) return false;
    out = int(i);
    return true;
}

bool JsonFloat(const nlohmann::json& v, float& out, float lo, float hi) {
    if (!v.is_number()) return false;
    const double d = v.get<double>();
    // The range is tested as double, before narrowing: with the default bounds 1e39 is refused
    // instead of becoming infinity. NaN needs isfinite, as both comparisons are false for it.
    if (!std::isfinite(d) || d < double(lo) || d > double(hi)) return false;
    out = float(d);
    return true;
}

bool JsonBool(const nlohmann::json& v, bool& out) {
    if (!v.is_boolean()) return false;
    out = v.get<bool>();
    return true;
}

bool JsonString(const nlohmann::json& v, std::string& out) {
    if (!v.is_string()) return false;
    out = v.get<std::string>();
    return true;
}

}  // namespace eng
