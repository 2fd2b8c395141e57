/*
 * Loads the player's profile from the prefs store and the hero and level catalogues from JSON
 * texts, then works out prices, stats and the current level from them. The parsers share helpers:
 * ReadInt checks each number, key tables tie JSON keys to fields, and ParseCatalogue walks the
 * entries. A bad key in the profile falls back on its own, while one bad entry rejects its whole
 * catalogue. Start-up runs in a fixed order, because the selected hero can only be checked once
 * both profile and heroes are in. Later changes go to userData and are written back by
 * SaveUserData; repairs made at start-up stay in memory until such a save.
 */
#include "game/Manager/DataManager.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <nlohmann/json.hpp>
#include <unordered_set>
#include <utility>

#include "engine/core/Json.h"
#include "engine/core/Log.h"
#include "engine/platform/Prefs.h"
#include "engine/services/Analytics.h"

namespace Kovalt::Manager {

using nlohmann::json;

namespace {

// Accepts only JSON integers that fit an int and leaves out untouched on failure, so callers keep
// the default already in the field. A number written as 3.0 is a float to the JSON library and is
// refused.
bool ReadInt(const json& v, int& out) {
    // The unsigned test must come first: the library also reports unsigned values as integers, and
    // reading 18446744073709551615 as int64_t would give -1 and pass the range check below.
    if (v.is_number_unsigned()) {
        auto u = v.get<uint64_t>();
        if (u > uint64_t(INT_MAX)) return false;
        out = int(u);
        return true;
    }
    if (v.is_number_integer()) {
        auto i = v.get<int64_t>();
        if (i < INT_MIN || i > INT_MAX) return false;
        out = int(i);
        return true;
    }
    return false;
}

// The index is the 0-based position in the array with null entries counted, so it matches the
// document and not the output vector. The id is added only when it is an integer, as this also
// describes malformed entries.
std::string EntryName(std::string_view file, size_t index, const json& entry) {
    std::string s = std::string(file) + ": entry " + std::to_string(index);
    if (entry.is_object()) {
        auto it = entry.find("id");
        if (it != entry.end() && it->is_number_integer()) s += " (id " + std::to_string(it->get<int64_t>()) + ")";
    }
    return s;
}

// Pairs each JSON key with the member it fills. A new int field is read from the catalogue only
// once it has a row here.
constexpr std::pair<const char*, int DataManager::LevelData::*> kLevelKeys[] = {
    {"id", &DataManager::LevelData::id},             {"enemy_lv", &DataManager::LevelData::enemy_lv},
    {"boss_lv", &DataManager::LevelData::boss_lv},   {"module_1", &DataManager::LevelData::module_1},
    {"module_2", &DataManager::LevelData::module_2}, {"module_3", &DataManager::LevelData::module_3},
    {"module_4", &DataManager::LevelData::module_4}, {"module_5", &DataManager::LevelData::module_5},
    {"module_6", &DataManager::LevelData::module_6}, {"module_7", &DataManager::LevelData::module_7},
    {"module_8", &DataManager::LevelData::module_8}, {"module_9", &DataManager::LevelData::module_9},
};

constexpr std::pair<const char*, int DataManager::HeroData::*> kHeroIntKeys[] = {
    {"id", &DataManager::HeroData::id},         {"video", &DataManager::HeroData::video},
    {"price", &DataManager::HeroData::price},   {"attack", &DataManager::HeroData::attack},
    {"health", &DataManager::HeroData::health},
};

// A field added to UserData needs a row here as well as a line in ToJson, or it is saved but not
// read back. The list of owned heroes and the daily flag are no ints and are handled separately in
// FromJson.
constexpr std::pair<const char*, int DataManager::UserData::*> kUserIntKeys[] = {
    {"coin", &DataManager::UserData::coin},
    {"video", &DataManager::UserData::video},
    {"currentLevel", &DataManager::UserData::currentLevel},
    {"currentCharacterId", &DataManager::UserData::currentCharacterId},
    {"attackLv", &DataManager::UserData::attackLv},
    {"healthLv", &DataManager::UserData::healthLv},
    {"goldLv", &DataManager::UserData::goldLv},
    {"currentDaily", &DataManager::UserData::currentDaily},
};

// Reads the int keys of `table` from a catalogue entry; missing or null keys keep the default.
template <class Rec, size_t N>
bool ReadIntKeys(const json& entry, const std::pair<const char*, int Rec::*> (&table)[N], Rec& rec,
                 std::string& badKey) {
    // Stops at the first bad key, with the fields of earlier rows already written. ParseCatalogue
    // then discards the record, so a half-filled one does not reach the output.
    for (const auto& [key, field] : table) {
        auto it = entry.find(key);
        if (it == entry.end() || it->is_null()) continue;
        if (!ReadInt(*it, rec.*field)) {
            badKey = std::string("\"") + key + "\" must be an integer";
            return false;
        }
    }
    return true;
}

// Walks a catalogue document: a JSON array of objects, null entries skipped.
template <class Rec, class ReadFn>
bool ParseCatalogue(std::string_view text, std::string_view file, std::vector<Rec>& out, std::string* error,
                    ReadFn read) {
    // After a failure out may still hold the entries before the bad one. Callers have to go by the
    // return value, as LoadHeroData and LoadLevelData do.
    out.clear();
    json doc;
    std::string why;
    if (!eng::ParseJson(text, doc, &why)) {
        if (error) *error = std::string(file) + ": " + why;
        return false;
    }
    if (!doc.is_array()) {
        if (error) *error = std::string(file) + ": the document must be a JSON array of entries";
        return false;
    }
    for (size_t i = 0; i < doc.size(); ++i) {
        const json& e = doc[i];
        if (e.is_null()) continue;
        if (!e.is_object()) {
            if (error) *error = EntryName(file, i, e) + ": not a JSON object";
            return false;
        }
        // A fresh record per entry, so a key missing here gets the type's default and not the
        // value of the entry before.
        Rec rec;
        std::string bad;
        if (!read(e, rec, bad)) {
            if (error) *error = EntryName(file, i, e) + ": " + bad;
            return false;
        }
        out.push_back(std::move(rec));
    }
    return true;
}

}  // namespace

// nearbyint follows the current rounding mode, which by default sends halves to even: 2.5 gives 2
// and 3.5 gives 4. The result must fit an int, since the cast is undefined otherwise; WithBonus
// checks that before calling.
int RoundHalfEven(float x) { return int(std::nearbyint(x)); }

// ---- records ----------------------------------------------------------------------------

void DataManager::UserData::FisrtLoad() {
    // Adds the id only when it is absent, so a repeated call changes nothing. For a default
    // profile the list becomes {0}.
    if (std::find(unlockedCharacterIds.begin(), unlockedCharacterIds.end(), currentCharacterId) ==
        unlockedCharacterIds.end())
        unlockedCharacterIds.push_back(currentCharacterId);
}

// Slots run from 0 to 8; others return -1, the same value as an unset module, so BuildConfig
// treats both as empty.
int DataManager::LevelData::Module(int slot) const {
    const int* slots[kModuleSlots] = {&module_1, &module_2, &module_3, &module_4, &module_5,
                                      &module_6, &module_7, &module_8, &module_9};
    return slot >= 0 && slot < kModuleSlots ? *slots[slot] : -1;
}

// Keeps the order and closes the gaps: modules 4, -1, 2 followed by empty slots give {4, 2}. A
// position in the result is therefore not a slot number.
std::vector<int> DataManager::BuildConfig(const LevelData& level) {
    std::vector<int> config;
    for (int s = 0; s < LevelData::kModuleSlots; ++s)
        if (level.Module(s) >= 0) config.push_back(level.Module(s));
    return config;
}

std::string DataManager::ToJson(const UserData& d) {
    // ordered_json writes keys in the order they are inserted; the plain json type would sort them
    // by name.
    nlohmann::ordered_json j;
    j["coin"] = d.coin;
    j["video"] = d.video;
    j["currentLevel"] = d.currentLevel;
    j["currentCharacterId"] = d.currentCharacterId;
    j["unlockedCharacterIds"] = d.unlockedCharacterIds;
    j["attackLv"] = d.attackLv;
    j["healthLv"] = d.healthLv;
    j["goldLv"] = d.goldLv;
    j["currentDaily"] = d.currentDaily;
    j["dailyClaimed"] = d.dailyClaimed;
    return j.dump();
}

bool DataManager::FromJson(std::string_view text, UserData& out, std::string* why,
                           std::vector<std::string>* problems) {
    json doc;
    // out is assigned only at the very end, so on both false returns the caller's record is
    // unchanged.
    if (!eng::ParseJson(text, doc, why)) return false;
    if (!doc.is_object()) {
        if (why) *why = "not a JSON object";
        return false;
    }
    // Each known key on its own: a bad value takes the new-profile value and
    // the rest of the profile is kept.
    UserData d;
    d.unlockedCharacterIds = {0};  // the new-profile value when the key is missing
    auto problem = [&](std::string what) {
        if (problems) problems->push_back(std::move(what));
    };
    for (const auto& [key, field] : kUserIntKeys) {
        auto it = doc.find(key);
        if (it == doc.end() || it->is_null()) continue;
        // ReadInt leaves the field alone on failure, so the default set in d stands and only a
        // message is added.
        if (!ReadInt(*it, d.*field)) problem(std::string("\"") + key + "\" is not an integer");
    }
    // An array replaces the {0} set above even when it is empty. Duplicates vanish without a
    // message: [0, 2, 2, "x"] gives {0, 2} and one problem, for the text.
    if (auto it = doc.find("unlockedCharacterIds"); it != doc.end() && !it->is_null()) {
        if (!it->is_array()) {
            problem("\"unlockedCharacterIds\" is not an array");
        } else {
            std::vector<int> ids;
            std::unordered_set<int> seen;  // the first of each id is kept, in one pass
            bool bad = false;
            for (const json& v : *it) {
                int id = 0;
                if (!ReadInt(v, id)) bad = true;
                else if (seen.insert(id).second) ids.push_back(id);
            }
            if (bad) problem("\"unlockedCharacterIds\" holds a value that is not an integer (dropped)");
            d.unlockedCharacterIds = std::move(ids);
        }
    }
    if (auto it = doc.find("dailyClaimed"); it != doc.end() && !it->is_null()) {
        if (!it->is_boolean()) problem("\"dailyClaimed\" is not true or false");
        else d.dailyClaimed = it->get<bool>();
    }
    // Bounds: values no play can reach are set back to the nearest sane one.
    auto bound = [&](const char* key, int& v, int lo, int hi) {
        // Clamps to the nearer end and reports old and new values: an attackLv of 7000 becomes
        // 5000, and -3 becomes 0. currentCharacterId gets no bounds here because its valid values
        // depend on the hero catalogue; CheckSelectedHero deals with it.
        if (v >= lo && v <= hi) return;
        const int was = v;
        v = v < lo ? lo : hi;
        problem(std::string("\"") + key + "\" was " + std::to_string(was) + ", now " + std::to_string(v));
    };
    bound("coin", d.coin, 0, INT_MAX);
    bound("video", d.video, 0, kMaxStoredCount);
    bound("currentLevel", d.currentLevel, 0, kMaxStoredCount);
    bound("attackLv", d.attackLv, 0, kMaxUpgradeLevel);
    bound("healthLv", d.healthLv, 0, kMaxUpgradeLevel);
    bound("goldLv", d.goldLv, 0, kMaxUpgradeLevel);
    // A day outside the cycle restarts it instead of being clamped: 9 becomes 0, not 5.
    if (d.currentDaily < 0 || d.currentDaily >= kDailyCycleDays) {
        problem("\"currentDaily\" was " + std::to_string(d.currentDaily) + ", now 0");
        d.currentDaily = 0;
    }
    out = std::move(d);
    return true;
}

namespace {
// Authored numbers outside these bounds are faults of the catalogue.
bool InBounds(const char* key, int v, int lo, int hi, std::string& bad) {
    if (v >= lo && v <= hi) return true;
    bad = std::string("\"") + key + "\" is " + std::to_string(v) + ", outside " + std::to_string(lo) + " to " +
          std::to_string(hi);
    return false;
}
}  // namespace

bool DataManager::ParseHeroes(std::string_view text, std::string_view file, std::vector<HeroData>& out,
                              std::string* error) {
    return ParseCatalogue(text, file, out, error, [](const json& e, HeroData& h, std::string& bad) {
        if (!ReadIntKeys(e, kHeroIntKeys, h, bad)) return false;
        // A bonus of -100 percent is the floor because it takes the base stat exactly to 0;
        // anything lower would make it negative. A negative video count is allowed, since 0 or
        // less means no video unlock.
        if (!InBounds("price", h.price, 0, kMaxCatalogueValue, bad) ||
            !InBounds("video", h.video, -kMaxCatalogueValue, kMaxCatalogueValue, bad) ||
            !InBounds("attack", h.attack, -100, kMaxCatalogueValue, bad) ||
            !InBounds("health", h.health, -100, kMaxCatalogueValue, bad))
            return false;
        if (auto it = e.find("name"); it != e.end() && !it->is_null()) {
            if (!it->is_string()) {
                bad = "\"name\" must be a string";
                return false;
            }
            h.name = it->get<std::string>();
        }
        return true;
    });
}

bool DataManager::ParseLevels(std::string_view text, std::string_view file, std::vector<LevelData>& out,
                              std::string* error) {
    return ParseCatalogue(text, file, out, error, [](const json& e, LevelData& l, std::string& bad) {
        // boss_lv has no real lower limit, as every negative value means the level has no boss.
        // enemy_lv stops at -1, its default.
        return ReadIntKeys(e, kLevelKeys, l, bad) && InBounds("enemy_lv", l.enemy_lv, -1, kMaxCatalogueLevel, bad) &&
               InBounds("boss_lv", l.boss_lv, INT_MIN, kMaxCatalogueLevel, bad);
    });
}

// ---- start-up ------------------------------------------------------------------------------

void DataManager::OnAwake() {
    // The order is needed: CheckSelectedHero compares the loaded profile with the loaded heroes
    // and may back up the stored text, so it must run after both loads and before anything saves
    // the profile.
    LoadUserData();
    LoadHeroData();
    CheckSelectedHero();
    LoadLevelData();
    eng::Analytics::Main().PrepareAsync();
}

void DataManager::LoadHeroData() {
    std::vector<HeroData> list;
    std::string error;
    // Cleared before parsing, so a failed load leaves an empty catalogue. CheckSelectedHero then
    // changes nothing, and hero lookups return the default record.
    heroesData.clear();
    if (!ParseHeroes(heroDataJson, heroDataFile, list, &error)) {
        catalogueError = error;
        eng::Log::Error("%s", error.c_str());
        return;
    }
    for (auto& h : list) heroesData.try_emplace(h.id, std::move(h));  // the first of an id wins
}

void DataManager::LoadLevelData() {
    std::vector<LevelData> list;
    std::string error;
    levelDatas.clear();
    levelConfigs.clear();
    if (!ParseLevels(levelDataJson, levelDataFile, list, &error)) {
        // Keeps the hero catalogue's error if there was one, so catalogueError names the first
        // failure; the log receives both.
        if (catalogueError.empty()) catalogueError = error;
        eng::Log::Error("%s", error.c_str());
        return;
    }
    for (const auto& l : list) {
        // As with heroes, the first entry of an id wins. The count check applies the same rule to
        // the configs, so both maps have the same keys and a config comes from the same entry as
        // its level.
        levelDatas.try_emplace(l.id, l);
        if (levelConfigs.count(l.id)) continue;
        levelConfigs.emplace(l.id, BuildConfig(l));
    }
}

// ---- profile -------------------------------------------------------------------------------

void DataManager::LoadUserData() {
    eng::Prefs& prefs = eng::Prefs::Main();
    using Kind = eng::Prefs::Kind;
    if (const Kind kind = prefs.KindOf(kUserDataKey); kind == Kind::Int || kind == Kind::Null) {
        // Not text at all: keep what was there before the new profile's first save replaces it.
        const std::string was = kind == Kind::Int ? std::to_string(prefs.GetInt(kUserDataKey)) : "null";
        KeepProfileBackup(was);
        eng::Log::Warning("profile: the saved profile is %s, not a text; starting a new one, the old value is kept "
                          "under %s",
                          kind == Kind::Int ? ("the number " + was).c_str() : "empty (NULL)", kUserDataBackupKey);
    }
    std::string text = prefs.GetString(kUserDataKey);
    if (!text.empty()) {
        UserData stored;
        std::string why;
        std::vector<std::string> problems;
        if (FromJson(text, stored, &why, &problems)) {
            userData = std::move(stored);
            // A repaired profile is used at once but not saved here. The old text goes to the
            // backup first, because the next SaveUserData overwrites it.
            if (!problems.empty()) {
                std::string all;
                for (const auto& p : problems) all += (all.empty() ? "" : "; ") + p;
                KeepProfileBackup(text);
                eng::Log::Warning("profile: %s; the rest of the profile is kept, the old text under %s", all.c_str(),
                                  kUserDataBackupKey);
            }
            return;
        }
        // Keep the unreadable text before the first save of the new profile replaces it.
        KeepProfileBackup(text);
        eng::Log::Warning("profile: the saved profile cannot be read (%s); starting a new one, the old text is "
                          "kept under %s",
                          why.c_str(), kUserDataBackupKey);
    }
    // Reached when there was no usable text. A profile that was read has already returned, so
    // FisrtLoad does not touch its owned list.
    userData = UserData{};
    userData.FisrtLoad();
}

void DataManager::KeepProfileBackup(const std::string& text) {
    // There is a single backup slot, so a newer backup replaces the older one.
    eng::Prefs::Main().SetString(kUserDataBackupKey, text);
}

void DataManager::KeepStoredProfile() {
    // Takes the text from the store and not from userData, which CheckSelectedHero may already
    // have changed. The comparison avoids writing the same backup again, for example when
    // LoadUserData has just kept this text.
    const std::string text = eng::Prefs::Main().GetString(kUserDataKey);
    if (!text.empty() && eng::Prefs::Main().GetString(kUserDataBackupKey) != text) KeepProfileBackup(text);
}

void DataManager::CheckSelectedHero() {
    // More owned heroes than the catalogue has: the list was not written by
    // play. The catalogue's own are kept, so every lookup stays short.
    auto& owned = userData.unlockedCharacterIds;
    if (!heroesData.empty() && owned.size() > heroesData.size()) {
        const size_t was = owned.size();
        // With heroes 0, 1 and 2 in the catalogue, an owned list {0, 1, 2, 7} is longer and loses
        // 7, while {0, 7} is short enough and stays as it is. FromJson has removed duplicates, so
        // what remains cannot outnumber the catalogue.
        std::erase_if(owned, [this](int id) { return !heroesData.count(id); });
        KeepStoredProfile();
        eng::Log::Warning("profile: \"unlockedCharacterIds\" holds %zu heroes, more than the %zu of %s; the %zu it "
                          "knows are kept, the old text under %s",
                          was, heroesData.size(), heroDataFile.c_str(), owned.size(), kUserDataBackupKey);
    }
    // Without a catalogue there is nothing to compare with, and begin() below would have no
    // element to read.
    if (heroesData.empty() || heroesData.count(userData.currentCharacterId)) return;
    // The first owned hero the catalogue knows, else its first hero.
    int id = heroesData.begin()->first;
    for (int owned : userData.unlockedCharacterIds)
        if (heroesData.count(owned)) {
            id = owned;
            break;
        }
    KeepStoredProfile();
    eng::Log::Warning("profile: \"currentCharacterId\" %d is no hero of %s; hero %d is selected instead",
                      userData.currentCharacterId, heroDataFile.c_str(), id);
    userData.currentCharacterId = id;
    // Needed when no owned hero is in the catalogue: the fallback is then the lowest catalogue id,
    // and the selected hero must also be owned.
    if (!IsUnlockedHero(id)) userData.unlockedCharacterIds.push_back(id);
}

void DataManager::SaveUserData() { eng::Prefs::Main().SetString(kUserDataKey, ToJson(userData)); }

void DataManager::AddCoin(int coin) {
    // Added in 64 bits so that the sum cannot overflow before it is checked. With 300 coins,
    // adding -500 gives -200 and returns with no change, no save and no callback.
    const int64_t total = int64_t(userData.coin) + coin;
    if (total < 0) return;
    const int shown = userData.coin;
    userData.coin = int(std::min<int64_t>(total, INT_MAX));  // a purse that is full stays full
    SaveUserData();
    // Only the display is animated; the purse already holds the new total and is saved.
    world()
        .tweens()
        .Int(shown, userData.coin, 0.25f,
             [this](int v) {
                 if (!GoldCallback.Empty()) GoldCallback(v);
             })
        .SetLink(this)
        .OnComplete([this] {
            // Reads the purse again instead of using this call's total. If 100 and then 50 are
            // added to 500 in quick succession, the first count also ends on 650, not on 600.
            if (!GoldCallback.Empty()) GoldCallback(userData.coin);
        });
}

namespace {
// a * lv + b in 64 bits, held inside int: the profile and the catalogue bound
// their levels, but `userData` is open to every caller.
int Linear(int64_t a, int lv, int64_t b) { return int(std::clamp<int64_t>(a * lv + b, INT_MIN, INT_MAX)); }
}  // namespace

// Prices rise by 100 per level from 600: level 0 costs 600, level 3 costs 900 and level 5000 costs
// 500600.
int DataManager::GetUpgradeAttackPrice() const { return Linear(100, userData.attackLv, 600); }
int DataManager::GetUpgradeHealthPrice() const { return Linear(100, userData.healthLv, 600); }
int DataManager::GetUpgradeCoinPrice() const { return Linear(100, userData.goldLv, 600); }

namespace {
// False (and nothing changes) at the cap.
bool RaiseLevel(int& lv) {
    if (lv >= DataManager::kMaxUpgradeLevel) {
        lv = DataManager::kMaxUpgradeLevel;  // a level set past it by hand comes back to it
        return false;
    }
    // A negative level counts as 0, so the first raise from -4 gives 1.
    lv = std::max(lv, 0) + 1;
    return true;
}
}  // namespace

// Raises the level and saves, but takes no coins; a caller that charges the price has to do so
// itself. False means the cap was reached and nothing was saved.
bool DataManager::UpgradeAttack() {
    if (!RaiseLevel(userData.attackLv)) return false;
    SaveUserData();
    return true;
}
bool DataManager::UpgradeHealth() {
    if (!RaiseLevel(userData.healthLv)) return false;
    SaveUserData();
    return true;
}
bool DataManager::UpgradeCoin() {
    if (!RaiseLevel(userData.goldLv)) return false;
    SaveUserData();
    return true;
}

// A missing entry counts as on, and a stored value other than 1 as off. The first TurnSound on a
// new store therefore writes 0.
bool DataManager::IsSoundOn() const { return eng::Prefs::Main().GetInt(kSoundKey, 1) == 1; }
bool DataManager::IsMusicOn() const { return eng::Prefs::Main().GetInt(kMusicKey, 1) == 1; }
void DataManager::TurnSound() { eng::Prefs::Main().SetInt(kSoundKey, IsSoundOn() ? 0 : 1); }
void DataManager::TurnMusic() { eng::Prefs::Main().SetInt(kMusicKey, IsMusicOn() ? 0 : 1); }

// Sets only the flag that TryUpDaily waits for; the reward itself is not granted here.
void DataManager::ClaimDaily() {
    userData.dailyClaimed = true;
    SaveUserData();
}

void DataManager::TryUpDaily() {
    if (!userData.dailyClaimed) return;
    const int day = userData.currentDaily;
    // Days run 0 to 5, so 4 goes to 5 and 5 wraps to 0, as does a value out of range. Clearing the
    // flag means a second call does nothing until the next claim.
    userData.currentDaily = day >= 0 && day < kDailyCycleDays - 1 ? day + 1 : 0;
    userData.dailyClaimed = false;
    SaveUserData();
}

bool DataManager::IsUnlockedHero(int id) const {
    const auto& ids = userData.unlockedCharacterIds;
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// Saves even when the hero was already owned, so other pending changes in userData are written
// too.
void DataManager::UnlockHero(int id) {
    if (!IsUnlockedHero(id)) userData.unlockedCharacterIds.push_back(id);
    SaveUserData();
}

// Stores the id as given, without looking at ownership or the catalogue. An id the catalogue lacks
// is replaced at the next start by CheckSelectedHero.
void DataManager::SelectHero(int id) {
    userData.currentCharacterId = id;
    SaveUserData();
}

void DataManager::TryNextLevel() {
    // With 10 levels, 8 moves to 9 and 9 stays at 9.
    userData.currentLevel = int(std::min<int64_t>(int64_t(userData.currentLevel) + 1, int64_t(levelDatas.size()) - 1));
    SaveUserData();
}

// ---- catalogues -----------------------------------------------------------------------------

const DataManager::HeroData& DataManager::GetHeroDataWithId(int id) const {
    // A static record, so the returned reference stays valid for unknown ids. Its bonuses are 0,
    // which gives such a hero the plain base stats.
    static const HeroData none;
    auto it = heroesData.find(id);
    return it == heroesData.end() ? none : it->second;
}

const DataManager::LevelData& DataManager::GetCurrentLevelData() const {
    static const LevelData none;
    // The clamp uses the number of levels but the lookup uses the id, so ids have to run from 0
    // without gaps. With levels 0 to 9, a stored level of 14 reads level 9; an id that is not
    // found gives the default record, with no boss and no modules.
    auto it = levelDatas.find(std::min(userData.currentLevel, int(levelDatas.size()) - 1));
    return it == levelDatas.end() ? none : it->second;
}

const std::vector<int>& DataManager::GetCurrentLevelConfig() const {
    static const std::vector<int> none;
    // The same clamp as in GetCurrentLevelData; as both maps share their keys, the config belongs
    // to the level returned there.
    auto it = levelConfigs.find(std::min(userData.currentLevel, int(levelConfigs.size()) - 1));
    return it == levelConfigs.end() ? none : it->second;
}

namespace {
// b + R(percent / 100 * b), the bonus held inside int.
int WithBonus(int b, int percent) {
    // A base of 61 with 50 percent gives a bonus of 30.5, which rounds to the even 30, for a total
    // of 91.
    const float bonus = float(percent) / 100.0f * float(b);
    // A float beyond the int range must not be cast, so a bonus of 2.0e9 or more in size is
    // replaced by the int limit of its sign. The sum is then made in 64 bits and clamped.
    const int64_t r = std::fabs(bonus) < 2.0e9f ? int64_t(RoundHalfEven(bonus)) : (bonus < 0 ? INT_MIN : INT_MAX);
    return int(std::clamp<int64_t>(int64_t(b) + r, INT_MIN, INT_MAX));
}
}  // namespace

int DataManager::GetHeroAttack(int id) const {
    // Base attack is 25 plus 12 per upgrade level, so level 3 gives 61 before the hero's
    // percentage is applied.
    return WithBonus(Linear(12, userData.attackLv, 25), GetHeroDataWithId(id).attack);
}

int DataManager::GetHeroHealth(int id) const {
    // Base health is 200 plus 60 per upgrade level: level 2 gives 320 before the bonus.
    return WithBonus(Linear(60, userData.healthLv, 200), GetHeroDataWithId(id).health);
}

int DataManager::GetEnemyAttack(bool buffAtk) const {
    const int lv = GetCurrentLevelData().enemy_lv;
    // At enemy level 4 the attack is 52 with buffAtk and 22 without.
    return buffAtk ? Linear(8, lv, 20) : Linear(3, lv, 10);
}

int DataManager::GetEnemyHealth(bool buffAtk) const {
    const int lv = GetCurrentLevelData().enemy_lv;
    // The flag works the other way here: at enemy level 4 health is 60 with buffAtk and 120
    // without. Pass the same flag to both methods, or one enemy gets the better half of each
    // variant.
    return buffAtk ? Linear(5, lv, 40) : Linear(10, lv, 80);
}

// The boss makes the same trade. At level 2, buffAtk gives 190 attack and 1000 health, against 105
// and 1700 without it.
int DataManager::BossAttackAt(int lv, bool buffAtk) { return buffAtk ? Linear(60, lv, 70) : Linear(35, lv, 35); }
int DataManager::BossHealthAt(int lv, bool buffAtk) { return buffAtk ? Linear(200, lv, 600) : Linear(350, lv, 1000); }

// Meaningful only when the level has a boss: the default boss_lv of -1 still goes through the
// formula and yields 0, or 10 with buffAtk. Check HasBoss first.
int DataManager::GetBossAttack(bool buffAtk) const { return BossAttackAt(GetCurrentLevelData().boss_lv, buffAtk); }

int DataManager::GetBossHealth(bool buffAtk) const { return BossHealthAt(GetCurrentLevelData().boss_lv, buffAtk); }

// ---- analytics -------------------------------------------------------------------------------

void DataManager::PushCurrentLevel(int currentLevel, bool isWin, int characterid) {
    // The result is sent as two opposite 0/1 values, so exactly one of isWin and isLose is 1 in an
    // event.
    eng::Analytics::Main().LogEvent("current_level", {{"level", currentLevel},
                                                      {"isWin", isWin ? 1 : 0},
                                                      {"isLose", isWin ? 0 : 1},
                                                      {"characterId", characterid}});
}

void DataManager::PushGetFreeCoinAction() { eng::Analytics::Main().LogEvent("free_coin", {{"click_get", 1}}); }

void DataManager::PushReviveAction(int click_revive, int click_continue) {
    // Both values are passed on as given; the caller decides which of the two choices carries the
    // click.
    eng::Analytics::Main().LogEvent("revive_screen",
                                    {{"click_revive", click_revive}, {"click_continue", click_continue}});
}

void DataManager::PushWinAction(int click_getx3, int click_nothanks) {
    eng::Analytics::Main().LogEvent("win_screen", {{"click_getx3", click_getx3}, {"click_nothanks", click_nothanks}});
}

void DataManager::PushGetCharacterFreeAction(int characterid) {
    eng::Analytics::Main().LogEvent("free_character", {{"characterId", characterid}, {"click_get", 1}});
}

void DataManager::PushUpgradeFreeAction(int atk, int health, int coin) {
    eng::Analytics::Main().LogEvent("free_upgrade", {{"attack", atk}, {"health", health}, {"coin", coin}});
}

}  // namespace Kovalt::Manager
