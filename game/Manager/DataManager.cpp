#include "game/Manager/DataManager.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <nlohmann/json.hpp>
#include <utility>

#include "engine/core/Log.h"
#include "engine/platform/Prefs.h"
#include "engine/services/Analytics.h"

namespace Kovalt::Manager {

using nlohmann::json;

namespace {

// Parses JSON text without letting the library's exception escape.
bool ParseJson(std::string_view text, json& out, std::string* why) {
    try {
        out = json::parse(text.begin(), text.end());
        return true;
    } catch (const json::parse_error& e) {
        std::string_view what = e.what();  // "[json.exception.parse_error.101] parse error at ..."
        if (auto close = what.find("] "); close != std::string_view::npos) what.remove_prefix(close + 2);
        if (why) *why = "not valid JSON (" + std::string(what) + ")";
        return false;
    }
}

bool ReadInt(const json& v, int& out) {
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

std::string EntryName(std::string_view file, size_t index, const json& entry) {
    std::string s = std::string(file) + ": entry " + std::to_string(index);
    if (entry.is_object()) {
        auto it = entry.find("id");
        if (it != entry.end() && it->is_number_integer()) s += " (id " + std::to_string(it->get<int64_t>()) + ")";
    }
    return s;
}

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
    out.clear();
    json doc;
    std::string why;
    if (!ParseJson(text, doc, &why)) {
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

int RoundHalfEven(float x) { return int(std::nearbyint(x)); }

// ---- records ----------------------------------------------------------------------------

void DataManager::UserData::FisrtLoad() {
    if (std::find(unlockedCharacterIds.begin(), unlockedCharacterIds.end(), currentCharacterId) ==
        unlockedCharacterIds.end())
        unlockedCharacterIds.push_back(currentCharacterId);
}

int DataManager::LevelData::Module(int slot) const {
    const int* slots[kModuleSlots] = {&module_1, &module_2, &module_3, &module_4, &module_5,
                                      &module_6, &module_7, &module_8, &module_9};
    return slot >= 0 && slot < kModuleSlots ? *slots[slot] : -1;
}

std::vector<int> DataManager::BuildConfig(const LevelData& level) {
    std::vector<int> config;
    for (int s = 0; s < LevelData::kModuleSlots; ++s)
        if (level.Module(s) >= 0) config.push_back(level.Module(s));
    return config;
}

std::string DataManager::ToJson(const UserData& d) {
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

bool DataManager::FromJson(std::string_view text, UserData& out, std::string* why) {
    json doc;
    if (!ParseJson(text, doc, why)) return false;
    if (!doc.is_object()) {
        if (why) *why = "not a JSON object";
        return false;
    }
    UserData d;
    d.unlockedCharacterIds = {0};  // the new-profile value when the key is missing
    std::string bad;
    if (!ReadIntKeys(doc, kUserIntKeys, d, bad)) {
        if (why) *why = bad;
        return false;
    }
    if (auto it = doc.find("unlockedCharacterIds"); it != doc.end() && !it->is_null()) {
        if (!it->is_array()) {
            if (why) *why = "\"unlockedCharacterIds\" is not an array";
            return false;
        }
        d.unlockedCharacterIds.clear();
        for (const json& v : *it) {
            int id = 0;
            if (!ReadInt(v, id)) {
                if (why) *why = "\"unlockedCharacterIds\" holds a value that is not an integer";
                return false;
            }
            d.unlockedCharacterIds.push_back(id);
        }
    }
    if (auto it = doc.find("dailyClaimed"); it != doc.end() && !it->is_null()) {
        if (!it->is_boolean()) {
            if (why) *why = "\"dailyClaimed\" is not true or false";
            return false;
        }
        d.dailyClaimed = it->get<bool>();
    }
    out = std::move(d);
    return true;
}

bool DataManager::ParseHeroes(std::string_view text, std::string_view file, std::vector<HeroData>& out,
                              std::string* error) {
    return ParseCatalogue(text, file, out, error, [](const json& e, HeroData& h, std::string& bad) {
        if (!ReadIntKeys(e, kHeroIntKeys, h, bad)) return false;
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
        return ReadIntKeys(e, kLevelKeys, l, bad);
    });
}

// ---- start-up ------------------------------------------------------------------------------

void DataManager::OnAwake() {
    LoadUserData();
    LoadHeroData();
    LoadLevelData();
    eng::Analytics::Main().PrepareAsync();
}

void DataManager::LoadHeroData() {
    std::vector<HeroData> list;
    std::string error;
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
        if (catalogueError.empty()) catalogueError = error;
        eng::Log::Error("%s", error.c_str());
        return;
    }
    for (const auto& l : list) {
        levelDatas.try_emplace(l.id, l);
        if (levelConfigs.count(l.id)) continue;
        levelConfigs.emplace(l.id, BuildConfig(l));
    }
}

// ---- profile -------------------------------------------------------------------------------

void DataManager::LoadUserData() {
    eng::Prefs& prefs = eng::Prefs::Main();
    std::string text = prefs.GetString(kUserDataKey);
    if (!text.empty()) {
        UserData stored;
        std::string why;
        if (FromJson(text, stored, &why)) {
            userData = std::move(stored);
            return;
        }
        // Keep the unreadable text before the first save of the new profile replaces it.
        prefs.SetString(kUserDataBackupKey, text);
        eng::Log::Warning("profile: the saved profile cannot be read (%s); starting a new one, the old text is "
                          "kept under %s",
                          why.c_str(), kUserDataBackupKey);
    }
    userData = UserData{};
    userData.FisrtLoad();
}

void DataManager::SaveUserData() { eng::Prefs::Main().SetString(kUserDataKey, ToJson(userData)); }

void DataManager::AddCoin(int coin) {
    if (int64_t(userData.coin) + coin < 0) return;
    const int shown = userData.coin;
    userData.coin += coin;
    SaveUserData();
    world()
        .tweens()
        .Int(shown, userData.coin, 0.25f,
             [this](int v) {
                 if (!GoldCallback.Empty()) GoldCallback(v);
             })
        .SetLink(this)
        .OnComplete([this] {
            if (!GoldCallback.Empty()) GoldCallback(userData.coin);
        });
}

int DataManager::GetUpgradeAttackPrice() const { return 100 * userData.attackLv + 600; }
int DataManager::GetUpgradeHealthPrice() const { return 100 * userData.healthLv + 600; }
int DataManager::GetUpgradeCoinPrice() const { return 100 * userData.goldLv + 600; }

void DataManager::UpgradeAttack() {
    ++userData.attackLv;
    SaveUserData();
}
void DataManager::UpgradeHealth() {
    ++userData.healthLv;
    SaveUserData();
}
void DataManager::UpgradeCoin() {
    ++userData.goldLv;
    SaveUserData();
}

bool DataManager::IsSoundOn() const { return eng::Prefs::Main().GetInt(kSoundKey, 1) == 1; }
bool DataManager::IsMusicOn() const { return eng::Prefs::Main().GetInt(kMusicKey, 1) == 1; }
void DataManager::TurnSound() { eng::Prefs::Main().SetInt(kSoundKey, IsSoundOn() ? 0 : 1); }
void DataManager::TurnMusic() { eng::Prefs::Main().SetInt(kMusicKey, IsMusicOn() ? 0 : 1); }

void DataManager::ClaimDaily() {
    userData.dailyClaimed = true;
    SaveUserData();
}

void DataManager::TryUpDaily() {
    if (!userData.dailyClaimed) return;
    if (++userData.currentDaily == 6) userData.currentDaily = 0;
    userData.dailyClaimed = false;
    SaveUserData();
}

bool DataManager::IsUnlockedHero(int id) const {
    const auto& ids = userData.unlockedCharacterIds;
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

void DataManager::UnlockHero(int id) {
    if (!IsUnlockedHero(id)) userData.unlockedCharacterIds.push_back(id);
    SaveUserData();
}

void DataManager::SelectHero(int id) {
    userData.currentCharacterId = id;
    SaveUserData();
}

void DataManager::TryNextLevel() {
    userData.currentLevel = std::min(userData.currentLevel + 1, int(levelDatas.size()) - 1);
    SaveUserData();
}

// ---- catalogues -----------------------------------------------------------------------------

const DataManager::HeroData& DataManager::GetHeroDataWithId(int id) const {
    static const HeroData none;
    auto it = heroesData.find(id);
    return it == heroesData.end() ? none : it->second;
}

const DataManager::LevelData& DataManager::GetCurrentLevelData() const {
    static const LevelData none;
    auto it = levelDatas.find(std::min(userData.currentLevel, int(levelDatas.size()) - 1));
    return it == levelDatas.end() ? none : it->second;
}

const std::vector<int>& DataManager::GetCurrentLevelConfig() const {
    static const std::vector<int> none;
    auto it = levelConfigs.find(std::min(userData.currentLevel, int(levelConfigs.size()) - 1));
    return it == levelConfigs.end() ? none : it->second;
}

int DataManager::GetHeroAttack(int id) const {
    const int b = 12 * userData.attackLv + 25;
    return b + RoundHalfEven(float(GetHeroDataWithId(id).attack) / 100.0f * float(b));
}

int DataManager::GetHeroHealth(int id) const {
    const int b = 60 * userData.healthLv + 200;
    return b + RoundHalfEven(float(GetHeroDataWithId(id).health) / 100.0f * float(b));
}

int DataManager::GetEnemyAttack(bool buffAtk) const {
    const int lv = GetCurrentLevelData().enemy_lv;
    return buffAtk ? 8 * lv + 20 : 3 * lv + 10;
}

int DataManager::GetEnemyHealth(bool buffAtk) const {
    const int lv = GetCurrentLevelData().enemy_lv;
    return buffAtk ? 5 * lv + 40 : 10 * lv + 80;
}

int DataManager::BossAttackAt(int lv, bool buffAtk) { return buffAtk ? 60 * lv + 70 : 35 * lv + 35; }
int DataManager::BossHealthAt(int lv, bool buffAtk) { return buffAtk ? 200 * lv + 600 : 350 * lv + 1000; }

int DataManager::GetBossAttack(bool buffAtk) const { return BossAttackAt(GetCurrentLevelData().boss_lv, buffAtk); }

int DataManager::GetBossHealth(bool buffAtk) const { return BossHealthAt(GetCurrentLevelData().boss_lv, buffAtk); }

// ---- analytics -------------------------------------------------------------------------------

void DataManager::PushCurrentLevel(int currentLevel, bool isWin, int characterid) {
    eng::Analytics::Main().LogEvent("current_level", {{"level", currentLevel},
                                                      {"isWin", isWin ? 1 : 0},
                                                      {"isLose", isWin ? 0 : 1},
                                                      {"characterId", characterid}});
}

void DataManager::PushGetFreeCoinAction() { eng::Analytics::Main().LogEvent("free_coin", {{"click_get", 1}}); }

void DataManager::PushReviveAction(int click_revive, int click_continue) {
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
