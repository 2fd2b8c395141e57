/*
 * Turns JSON files into shared action assets and hands them to the animator by id. LoadDirectory
 * reads the files in name order and passes each to LoadDocument, which has Parse build every entry
 * through a Reader that rejects unknown keys and out-of-range values. New assets reach the map
 * only once the whole call has succeeded. Main loads the default folder on first use, and the
 * CharacterState factory set up by RegisterBehaviours looks its ids up there, so characters naming
 * the same id share one object.
 */
#include "game/StateMachine/ActionLibrary.h"

#include <algorithm>
#include <filesystem>
#include <initializer_list>
#include <nlohmann/json.hpp>

#include "engine/core/File.h"
#include "engine/core/Json.h"
#include "engine/core/Log.h"
#include "engine/platform/Paths.h"
#include "game/StateMachine/States.h"

namespace Kovalt::StateMachine {

using nlohmann::json;

namespace {

constexpr float kMaxTime = 1000;  // normalized state time

// Field readers: each returns false with `error` set when the value has the wrong kind.
struct Reader {
    // Both are references, so a Reader must not outlive the entry it reads or the string it
    // reports into.
    const json& e;
    std::string& error;

    // Fails on the first key outside `keys`, so a misspelt field is reported and not silently left
    // at its default. The keys id, type and comment pass in every entry, including the windows
    // inside directions. The value must be a JSON object, because it.key() throws for other kinds.
    bool Allow(std::initializer_list<const char*> keys) {
        for (auto it = e.begin(); it != e.end(); ++it) {
            const std::string& k = it.key();
            if (k == "id" || k == "type" || k == "comment") continue;
            if (std::none_of(keys.begin(), keys.end(), [&](const char* a) { return k == a; })) {
                error = "unknown field \"" + k + "\"";
                return false;
            }
        }
        return true;
    }
    bool Bool(const char* k, bool& out) {
        auto it = e.find(k);
        // A missing key is no error: `out` keeps the default its owner gave it. The other readers
        // follow the same rule.
        if (it == e.end()) return true;
        if (!it->is_boolean()) return Fail(k, "must be true or false");
        out = it->get<bool>();
        return true;
    }
    // Numbers carry the bounds the actions can use: normalized times from 0
    // (past 1 in a looping state, so up to kMaxTime), distances and speeds of a
    // few arena widths, counts of a few dozen.
    bool Float(const char* k, float& out, float lo, float hi) {
        auto it = e.find(k);
        if (it == e.end()) return true;
        if (!eng::JsonFloat(*it, out, lo, hi)) return Fail(k, "must be a number from " + Show(lo) + " to " + Show(hi));
        return true;
    }
    bool Int(const char* k, int& out, int lo, int hi) {
        auto it = e.find(k);
        if (it == e.end()) return true;
        if (!eng::JsonInt(*it, out, lo, hi))
            return Fail(k, "must be a whole number from " + std::to_string(lo) + " to " + std::to_string(hi));
        return true;
    }
    static std::string Show(float v) {
        char buf[32];
        // %g drops trailing zeros, so a bound of 1000 prints as 1000, where std::to_string would
        // give 1000.000000.
        std::snprintf(buf, sizeof buf, "%g", double(v));
        return buf;
    }
    template <class E, size_t N>
    bool Enum(const char* k, E& out, const std::array<const char*, N>& names) {
        auto it = e.find(k);
        if (it == e.end()) return true;
        return EnumValue(*it, k, out, names);
    }
    // Matches a string against `names` and casts its position to the enum: "Mid" is at index 1 of
    // kPos and becomes E(1). It takes the value itself, not a lookup key, so Parse can also use it
    // for the elements of an array; `k` only labels the message.
    template <class E, size_t N>
    bool EnumValue(const json& v, const char* k, E& out, const std::array<const char*, N>& names) {
        if (v.is_string())
            for (size_t i = 0; i < N; ++i)
                if (v.get<std::string>() == names[i]) {
                    out = E(i);
                    return true;
                }
        std::string list;
        for (size_t i = 0; i < N; ++i) list += std::string(i ? ", " : "") + names[i];
        return Fail(k, "must be one of " + list);
    }
    bool Fail(const char* k, const std::string& what) {
        error = "\"" + std::string(k) + "\" " + what;
        return false;
    }
};

// EnumValue casts the index, so the order of these three tables has to match the order of the
// enumerators they stand for.
constexpr std::array<const char*, 9> kSlash = {"up",      "down",   "left",      "right",   "upRight",
                                               "upLeft", "downRight", "downLeft", "None"};
constexpr std::array<const char*, 3> kPos = {"High", "Mid", "Low"};
constexpr std::array<const char*, 6> kDir = {"Front", "Back", "Left", "Right", "Up", "Down"};

}  // namespace

// Picks the asset class by `type` and fills it field by field. The conditions are chained with ||,
// so the first bad field stops the reading and its message is the one returned. The entry's id is
// not read here; LoadDocument checks and assigns it.
std::shared_ptr<StateBase> ActionLibrary::Parse(const json& e, std::string& error) {
    if (!e.is_object()) {
        error = "must be a JSON object";
        return nullptr;
    }
    auto type = e.find("type");
    if (type == e.end() || !type->is_string()) {
        error = "\"type\" must be a string";
        return nullptr;
    }
    const std::string t = type->get<std::string>();
    Reader r{e, error};
    std::shared_ptr<StateBase> out;
    if (t == "FreeState") {
        if (!r.Allow({})) return nullptr;
        out = std::make_shared<FreeState>();
    } else if (t == "CheckAttackState") {
        if (!r.Allow({})) return nullptr;
        out = std::make_shared<CheckAttackState>();
    } else if (t == "CheckDodgeState") {
        if (!r.Allow({})) return nullptr;
        out = std::make_shared<CheckDodgeState>();
    } else if (t == "DodgeState") {
        if (!r.Allow({})) return nullptr;
        out = std::make_shared<DodgeState>();
    } else if (t == "CheckDamageState") {
        auto s = std::make_shared<CheckDamageState>();
        if (!r.Allow({"ignorePlayer"}) || !r.Bool("ignorePlayer", s->ignorePlayer)) return nullptr;
        out = s;
    } else if (t == "DashAttackState") {
        auto s = std::make_shared<DashAttackState>();
        if (!r.Allow({"sqrAttack"}) || !r.Float("sqrAttack", s->sqrAttack, 0, 10000)) return nullptr;
        out = s;
    } else if (t == "CombatState") {
        auto s = std::make_shared<CombatState>();
        if (!r.Allow({"begin", "end", "totalCombo"}) || !r.Float("begin", s->begin, 0, kMaxTime) ||
            !r.Float("end", s->end, 0, kMaxTime) ||
            !r.Int("totalCombo", s->totalCombo, 1, 100))
            return nullptr;
        // Covers an absent key, where r.Int returns before it looks at any range and the default
        // stands.
        if (s->totalCombo < 1) {
            error = "\"totalCombo\" must be 1 or more";
            return nullptr;
        }
        out = s;
    } else if (t == "MoveState") {
        auto s = std::make_shared<MoveState>();
        if (!r.Allow({"orientRotationToTarget", "directions"}) ||
            !r.Bool("orientRotationToTarget", s->orientRotationToTarget))
            return nullptr;
        if (auto d = e.find("directions"); d != e.end()) {
            if (!d->is_array()) {
                error = "\"directions\" must be an array";
                return nullptr;
            }
            for (size_t i = 0; i < d->size(); ++i) {
                const json& w = (*d)[i];
                // Each window gets its own Reader and message, so the outer error can name the
                // element: a speed of 200 in the second one gives directions[1]: "speed" must be a
                // number from 0 to 100.
                std::string werr;
                Reader wr{w, werr};
                DirectionConfig c;
                if (!w.is_object()) werr = "must be an object";
                else if (wr.Allow({"orientRotationToMovement", "speed", "begin", "end", "forwardValue", "rightValue"}) &&
                         wr.Bool("orientRotationToMovement", c.orientRotationToMovement) && wr.Float("speed", c.speed, 0, 100) &&
                         wr.Float("begin", c.begin, 0, kMaxTime) && wr.Float("end", c.end, 0, kMaxTime) &&
                         wr.Float("forwardValue", c.forwardValue, -1, 1) &&
                         wr.Float("rightValue", c.rightValue, -1, 1)) {
                    // Order is kept, since MoveState steps through the windows by index.
                    s->directions.push_back(c);
                    continue;
                }
                error = "directions[" + std::to_string(i) + "]: " + werr;
                return nullptr;
            }
        }
        out = s;
    } else if (t == "AttackState") {
        auto s = std::make_shared<AttackState>();
        if (!r.Allow({"slash", "shock", "canDodge", "startAttackTime", "endAttackTime", "lethalRange", "mustCollide",
                      "maxHit", "pos", "dir", "attackParts"}) ||
            !r.Enum("slash", s->slash, kSlash) || !r.Bool("shock", s->shock) || !r.Bool("canDodge", s->canDodge) ||
            !r.Float("startAttackTime", s->startAttackTime, 0, kMaxTime) ||
            !r.Float("endAttackTime", s->endAttackTime, 0, kMaxTime) ||
            !r.Float("lethalRange", s->lethalRange, 0, 100) || !r.Bool("mustCollide", s->mustCollide) ||
            !r.Int("maxHit", s->maxHit, 0, 100) || !r.Enum("pos", s->pos, kPos) || !r.Enum("dir", s->dir, kDir))
            return nullptr;
        if (auto p = e.find("attackParts"); p != e.end()) {
            if (!p->is_array()) {
                error = "\"attackParts\" must be an array of limb names";
                return nullptr;
            }
            for (const json& v : *p) {
                AttackPartEnum part;
                if (!r.EnumValue(v, "attackParts", part, kAttackPartNames)) return nullptr;
                s->attackParts.push_back(part);
            }
        }
        out = s;
    } else {
        error = "unknown type \"" + t + "\" (FreeState, MoveState, CombatState, CheckAttackState, AttackState, "
                "DashAttackState, CheckDodgeState, DodgeState, CheckDamageState)";
        return nullptr;
    }
    return out;
}

// Adds all entries of the document or none. They are collected in `parsed` first and moved into
// the map after the last one has passed, so a fault halfway leaves the library as it was. An
// object is accepted only as a wrapper whose actions key holds the array.
bool ActionLibrary::LoadDocument(const json& doc, const std::string& file, std::string* error) {
    auto fail = [&](const std::string& what) {
        if (error) *error = file + ": " + what;
        return false;
    };
    const json* list = &doc;
    if (doc.is_object()) {
        auto it = doc.find("actions");
        if (it == doc.end()) return fail("expected an array of actions or {\"actions\": [...]}");
        list = &*it;
    }
    if (!list->is_array()) return fail("\"actions\" must be an array");
    std::vector<std::pair<std::string, std::shared_ptr<StateBase>>> parsed;
    for (size_t i = 0; i < list->size(); ++i) {
        const json& e = (*list)[i];
        std::string entry = "entry " + std::to_string(i);
        auto id = e.is_object() ? e.find("id") : e.end();
        if (!e.is_object() || id == e.end() || !id->is_string() || id->get<std::string>().empty())
            return fail(entry + ": \"id\" must be a non-empty string");
        const std::string name = id->get<std::string>();
        entry += " (id \"" + name + "\")";
        // Earlier entries of this document are not in the map yet, so both places are searched.
        // During LoadDirectory the map is the staged one, which makes ids unique across files too.
        if (actions_.count(name) ||
            std::any_of(parsed.begin(), parsed.end(), [&](const auto& p) { return p.first == name; }))
            return fail(entry + ": the id is used twice");
        std::string why;
        auto a = Parse(e, why);
        if (!a) return fail(entry + ": " + why);
        a->id = name;
        parsed.emplace_back(name, std::move(a));
    }
    for (auto& [k, v] : parsed) actions_.emplace(k, std::move(v));
    return true;
}

// Loads into a copy of the library and replaces the real map only at the end. The copy starts with
// the assets already held, so loading the same folder again without Clear fails on the first
// repeated id. A folder without .json files succeeds and adds nothing.
bool ActionLibrary::LoadDirectory(const std::string& dir, std::string* error) {
    namespace fs = std::filesystem;
    std::error_code ec;
    std::vector<fs::path> files;
    for (const auto& ent : fs::directory_iterator(dir, ec))
        if (ent.path().extension() == ".json") files.push_back(ent.path());
    if (ec) {
        if (error) *error = dir + ": cannot read the folder";
        return false;
    }
    // The directory iterator gives no fixed order; sorting makes the load, and the file blamed for
    // a duplicate id, the same on every run.
    std::sort(files.begin(), files.end());
    ActionLibrary staged = *this;
    // Messages name the file as it sits under content/: "actions/attacks.json".
    const std::string folder = std::filesystem::path(dir).filename().string();
    for (const auto& f : files) {
        std::string text;
        const std::string name = folder + "/" + f.filename().string();
        std::string why;
        if (!eng::ReadFile(f.string(), text, &why)) {
            // The message names the file as content/ does; the reason stays.
            if (error) *error = name + why.substr(f.string().size());
            return false;
        }
        json doc;
        if (!eng::ParseJson(text, doc, &why)) {
            if (error) *error = name + ": " + why;
            return false;
        }
        // When LoadDocument rejects the file it has already written `error`, so the text from
        // `why` replaces it only if there is some.
        if (!eng::GuardJson([&] { return staged.LoadDocument(doc, name, error); }, &why)) {
            if (error && !why.empty()) *error = name + ": " + why;
            return false;
        }
    }
    // The first change to this object: each return above leaves the map and directory_ alone.
    actions_ = std::move(staged.actions_);
    directory_ = dir;
    return true;
}

// The map's std::less<> allows a lookup by string_view without building a std::string. The result
// points to the library's own asset, not a copy.
std::shared_ptr<StateBase> ActionLibrary::Find(std::string_view id) const {
    auto it = actions_.find(id);
    return it == actions_.end() ? nullptr : it->second;
}

// Drops only the library's pointer; a CharacterState that already holds the asset keeps it alive.
bool ActionLibrary::Remove(std::string_view id) {
    auto it = actions_.find(id);
    if (it == actions_.end()) return false;
    actions_.erase(it);
    return true;
}

std::vector<std::string> ActionLibrary::Ids() const {
    std::vector<std::string> out;
    for (auto& [k, v] : actions_) out.push_back(k);
    return out;
}

ActionLibrary& ActionLibrary::Main() {
    static ActionLibrary lib;
    if (lib.empty() && !lib.triedDefault_) {
        // Set before loading, so a failed load is tried and logged once, not on every call. Clear
        // leaves the flag alone, so after that attempt an emptied library stays empty.
        lib.triedDefault_ = true;
        std::string err;
        const std::string dir = (std::filesystem::path(eng::ContentDir()) / "actions").string();
        if (!lib.LoadDirectory(dir, &err)) eng::Log::Error("%s", err.c_str());
    }
    return lib;
}

void ActionLibrary::RegisterBehaviours() {
    auto& reg = eng::BehaviourRegistry::Instance();
    if (reg.Has("CharacterState")) return;
    reg.Register("CharacterState", [](const json& params, std::string& error) -> std::unique_ptr<eng::StateMachineBehaviour> {
        auto it = params.find("actions");
        if (it == params.end() || !it->is_array()) {
            error = "CharacterState: \"actions\" must be an array of action ids";
            return nullptr;
        }
        // Fetched when a behaviour is built, not when the type is registered, so registration
        // reads no files.
        ActionLibrary& lib = Main();
        auto cs = std::make_unique<CharacterState>();
        cs->ExecuteActions.reserve(it->size());
        for (const json& v : *it) {
            if (!v.is_string()) {
                error = "CharacterState: every action must be an id (a string)";
                return nullptr;
            }
            auto a = lib.Find(v.get<std::string>());
            if (!a) {
                error = "CharacterState: no action \"" + v.get<std::string>() + "\" in content/actions";
                return nullptr;
            }
            // Ids keep their order from the controller, and one listed twice runs twice.
            cs->ExecuteActions.push_back(std::move(a));
        }
        return cs;
    });
}

}  // namespace Kovalt::StateMachine

namespace {
// Animator controllers may be read before any manager wakes (tools, tests).
[[maybe_unused]] const bool kCharacterStateRegistered =
    (Kovalt::StateMachine::ActionLibrary::RegisterBehaviours(), true);
}  // namespace
