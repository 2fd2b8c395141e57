#include "game/Content/Settings.h"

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

}  // namespace

bool Settings::Parse(std::string_view text, std::string_view file, Settings& out, std::string* error) {
    auto fail = [&](const std::string& what) {
        if (error) *error = std::string(file) + ": " + what;
        return false;
    };
    const nlohmann::json doc = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) return fail("not a valid JSON object");
    Settings s;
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
    if (auto v = doc.find("renderScale"); v != doc.end()) {
        if (!v->is_number() || v->get<double>() < 0.1 || v->get<double>() > 1)
            return fail("\"renderScale\" must be a number from 0.1 to 1");
        s.renderScale = v->get<float>();
    }
    if (auto v = doc.find("targetFps"); v != doc.end()) {
        if (!v->is_number_integer() || v->get<int64_t>() < 1 || v->get<int64_t>() > 240)
            return fail("\"targetFps\" must be a whole number from 1 to 240");
        s.targetFps = int(v->get<int64_t>());
    }
    if (auto v = doc.find("videosPerHour"); v != doc.end()) {
        if (!v->is_number_integer() || v->get<int64_t>() < 0 || v->get<int64_t>() > 3600)
            return fail("\"videosPerHour\" must be a whole number from 0 to 3600");
        s.videosPerHour = int(v->get<int64_t>());
    }
    if (auto v = doc.find("cratesFromLevel"); v != doc.end()) {
        if (!v->is_number_integer() || v->get<int64_t>() < 1 || v->get<int64_t>() > 1000)
            return fail("\"cratesFromLevel\" must be a whole number from 1 to 1000");
        s.cratesFromLevel = int(v->get<int64_t>());
    }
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
    if (auto v = doc.find("rocketBlastRadius"); v != doc.end()) {
        if (!v->is_number() || !(v->get<double>() >= 0.5 && v->get<double>() <= 10))
            return fail("\"rocketBlastRadius\" must be a number from 0.5 to 10");
        s.rocketBlastRadius = v->get<float>();
    }
    if (auto v = doc.find("shopGiftMinutes"); v != doc.end()) {
        if (!v->is_number_integer() || v->get<int64_t>() < 1 || v->get<int64_t>() > 10080)
            return fail("\"shopGiftMinutes\" must be a whole number from 1 to 10080 (a week)");
        s.shopGiftMinutes = int(v->get<int64_t>());
    }
    out = std::move(s);
    return true;
}

}  // namespace Kovalt::Content
