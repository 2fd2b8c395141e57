#include "game/Content/Settings.h"

#include <cstdio>

#include <nlohmann/json.hpp>

namespace Kovalt::Content {

namespace {

bool Ident(char c, bool first) {
    const bool alpha = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    return first ? alpha : alpha || (c >= '0' && c <= '9') || c == '_';
}

// Dot-separated names, each starting with a letter: "com.studio.game".
bool IsAppIdentifier(std::string_view s) {
    int parts = 0;
    size_t i = 0;
    while (i <= s.size()) {
        size_t end = s.find('.', i);
        if (end == std::string_view::npos) end = s.size();
        std::string_view part = s.substr(i, end - i);
        if (part.empty() || !Ident(part[0], true)) return false;
        for (char c : part.substr(1))
            if (!Ident(c, false)) return false;
        ++parts;
        i = end + 1;
    }
    return parts >= 2;
}

// An http or https address with a host and no spaces or control characters.
bool IsWebAddress(std::string_view s) {
    size_t host = 0;
    if (s.substr(0, 8) == "https://") host = 8;
    else if (s.substr(0, 7) == "http://") host = 7;
    else return false;
    if (s.size() <= host || s[host] == '/') return false;
    for (char c : s)
        if (static_cast<unsigned char>(c) <= ' ' || c == 0x7f) return false;
    return true;
}

// A bound as the messages write it: 1, 0.5, 0.1.
std::string Plain(double x) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", x);
    return buf;
}

}  // namespace

bool Settings::Parse(std::string_view text, std::string_view file, Settings& out, std::string* error) {
    auto fail = [&](const std::string& what) {
        if (error) *error = std::string(file) + ": " + what;
        return false;
    };
    const nlohmann::json doc = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) return fail("not a valid JSON object");
    Settings s;
    // An optional number of its own range: absent keeps the default.
    auto number = [&](const char* key, double lo, double hi, float& to) {
        auto v = doc.find(key);
        if (v == doc.end()) return true;
        if (!v->is_number() || !(v->get<double>() >= lo && v->get<double>() <= hi))
            return fail(std::string("\"") + key + "\" must be a number from " + Plain(lo) + " to " + Plain(hi));
        to = v->get<float>();
        return true;
    };
    auto whole = [&](const char* key, int64_t lo, int64_t hi, int& to, const char* note = "") {
        auto v = doc.find(key);
        if (v == doc.end()) return true;
        if (!v->is_number_integer() || v->get<int64_t>() < lo || v->get<int64_t>() > hi)
            return fail(std::string("\"") + key + "\" must be a whole number from " + std::to_string(lo) + " to " +
                        std::to_string(hi) + note);
        to = int(v->get<int64_t>());
        return true;
    };
    if (auto key = doc.find("appkey"); key != doc.end()) {
        if (!key->is_string() || key->get<std::string>().empty()) return fail("\"appkey\" must be a non-empty string");
        s.appkey = key->get<std::string>();
    }
    auto id = doc.find("appIdentifier");
    if (id == doc.end() || !id->is_string() || !IsAppIdentifier(id->get<std::string>()))
        return fail("\"appIdentifier\" must be an application id such as \"com.studio.game\"");
    s.appIdentifier = id->get<std::string>();
    auto url = doc.find("privacyPolicyUrl");
    if (url == doc.end() || !url->is_string() || !IsWebAddress(url->get<std::string>()))
        return fail("\"privacyPolicyUrl\" must be an http:// or https:// address without spaces");
    s.privacyPolicyUrl = url->get<std::string>();
    if (!number("renderScale", 0.1, 1, s.renderScale)) return false;
    if (!whole("targetFps", 1, 240, s.targetFps)) return false;
    if (!whole("videosPerHour", 0, 3600, s.videosPerHour)) return false;
    if (!whole("cratesFromLevel", 1, 1000, s.cratesFromLevel)) return false;
    for (auto [key, rings] : {std::pair{"meleeRings", &s.meleeRings}, std::pair{"rangedRings", &s.rangedRings}}) {
        auto v = doc.find(key);
        if (v == doc.end()) continue;
        const std::string name = std::string("\"") + key + "\"";
        if (!v->is_object()) return fail(name + " must be {\"capacity\": [...], \"radius\": [...]}");
        auto cap = v->find("capacity"), rad = v->find("radius");
        if (cap == v->end() || rad == v->end() || !cap->is_array() || !rad->is_array())
            return fail(name + " must be {\"capacity\": [...], \"radius\": [...]}");
        if (cap->empty() || cap->size() > 8 || cap->size() != rad->size())
            return fail(name + ": \"capacity\" and \"radius\" must list the same 1 to 8 rings");
        for (size_t i = 0; i < cap->size(); ++i) {
            const auto& c = (*cap)[i];
            const auto& r = (*rad)[i];
            if (!c.is_number_integer() || c.get<int64_t>() < 1 || c.get<int64_t>() > 64)
                return fail(name + ": ring " + std::to_string(i) + "'s capacity must be a whole number from 1 to 64");
            if (!r.is_number() || !(r.get<double>() >= 0.5 && r.get<double>() <= 30))
                return fail(name + ": ring " + std::to_string(i) + "'s radius must be a number from 0.5 to 30");
            rings->capacity.push_back(int(c.get<int64_t>()));
            rings->radius.push_back(r.get<float>());
        }
    }
    if (!number("rocketBlastRadius", 0.5, 10, s.rocketBlastRadius)) return false;
    if (!whole("shopGiftMinutes", 1, 10080, s.shopGiftMinutes, " (a week)")) return false;
    out = std::move(s);
    return true;
}

}  // namespace Kovalt::Content
