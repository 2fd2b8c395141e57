#pragma once
// Safe reading of JSON documents. The JSON library reports faults by throwing
// (parse_error for bad text, out_of_range for a number too large for a double
// or a missing index, type_error for a value read as the wrong type); a reader
// of a file a player or an author can break must turn every one of them into
// its own error path. The pattern:
//
//     nlohmann::json doc;
//     std::string why;
//     if (!eng::ParseJson(text, doc, &why)) return fail(file + ": " + why);
//     if (!eng::GuardJson([&] { return ReadMyThing(doc, out, why); }, &why))
//         return fail(file + ": " + why);
//
// ParseJson never throws; GuardJson runs a reader and turns any exception of
// the library that still escapes it into `false` with the library's message,
// so a reader that forgot a type check fails with a message instead of
// aborting the game. The typed getters below check before they read.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace eng {

// The library's message without its "[json.exception.type_error.302] " prefix.
std::string JsonMessage(const nlohmann::json::exception& e);

// Parses `text`. On failure returns false and sets *why, for example
// "not valid JSON (syntax error at byte 17: ...)" or "not valid JSON (number
// overflow parsing '1e309')".
bool ParseJson(std::string_view text, nlohmann::json& out, std::string* why);

// Reads and parses the file at `path`; messages start with the path.
bool ReadJsonFile(const std::string& path, nlohmann::json& out, std::string& error);

// Runs `read` (returning bool); an exception of the JSON library becomes false
// with its message in *why (a reader's own message is kept when it set one).
template <class Read>
bool GuardJson(Read&& read, std::string* why) {
    try {
        return read();
    } catch (const nlohmann::json::exception& e) {
        if (why) *why = JsonMessage(e);
        return false;
    }
}

// Checked reads of one value; false (and `out` unchanged) when the value has
// another type or lies outside [lo, hi]. Integers must be JSON integers.
bool JsonInt(const nlohmann::json& v, int& out, int lo = INT32_MIN, int hi = INT32_MAX);
// Any finite JSON number within [lo, hi].
bool JsonFloat(const nlohmann::json& v, float& out, float lo = -3.0e38f, float hi = 3.0e38f);
bool JsonBool(const nlohmann::json& v, bool& out);
bool JsonString(const nlohmann::json& v, std::string& out);

}  // namespace eng
