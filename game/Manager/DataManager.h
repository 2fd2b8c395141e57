#pragma once
// DataManager: the player's profile (UserData) and every operation that
// changes it, the hero and level catalogues with the stat formulas, and the
// analytics events of the player's decisions. A Singleton: one for the run.
//
// The profile lives in the prefs store under "USERDATA" as compact JSON and
// is rewritten after every change. The sound and music switches are the int
// entries "SOUND" and "MUSIC".
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Event.h"
#include "game/Core/AssetManager.h"
#include "game/Utility/Singleton.h"

namespace Kovalt::Manager {

class DataManager : public Singleton<DataManager> {
public:
    // The persisted profile; JSON keys are the field names, in this order.
    struct UserData {
        int coin = 500;                         // never negative
        int video = 0;                          // videos watched towards hero unlocks
        int currentLevel = 0;                   // 0-based level to play next
        int currentCharacterId = 0;             // selected hero
        std::vector<int> unlockedCharacterIds;  // owned heroes, in unlock order
        int attackLv = 0;
        int healthLv = 0;
        int goldLv = 0;
        int currentDaily = 0;                   // day of the daily cycle, 0 to 5
        bool dailyClaimed = false;              // reward of currentDaily taken

        // A profile made from nothing owns its selected hero.
        void FisrtLoad();
        bool operator==(const UserData&) const = default;
    };

    // One hero of the catalogue; a missing or null key keeps the default.
    struct HeroData {
        int id = -1;
        std::string name = "Super hero";
        int video = 0;   // videos to unlock; 0 or less: no video unlock
        int price = 0;   // coins
        int attack = 0;  // bonus in percent
        int health = 0;  // bonus in percent
    };

    // One level of the catalogue; every key defaults to -1.
    struct LevelData {
        static constexpr int kModuleSlots = 9;
        int id = -1;
        int enemy_lv = -1;
        int boss_lv = -1;  // negative: no boss
        // module_1 .. module_9: section indices in play order, negative = empty slot.
        int module_1 = -1, module_2 = -1, module_3 = -1, module_4 = -1, module_5 = -1, module_6 = -1,
            module_7 = -1, module_8 = -1, module_9 = -1;
        int Module(int slot) const;  // slot 0 is module_1
        bool HasBoss() const { return boss_lv >= 0; }
    };

    // ---- profile JSON -------------------------------------------------------------
    // Compact JSON with the keys in field order.
    static std::string ToJson(const UserData& data);
    // Parses a stored profile key by key. Keys missing or null take their
    // new-profile values, unknown keys are ignored. A key of the wrong type
    // also takes its new-profile value and a value out of bounds (coins below
    // 0, videos or level outside 0 to kMaxStoredCount, an upgrade level past
    // kMaxUpgradeLevel, a day outside the cycle) is set to the nearest sane one; each is listed in *problems and
    // the rest of the profile is kept. Returns false (and why) only for text
    // that is not a JSON object.
    static bool FromJson(std::string_view text, UserData& out, std::string* why = nullptr,
                         std::vector<std::string>* problems = nullptr);
    // Upgrade levels stop here (a price of half a million coins).
    static constexpr int kMaxUpgradeLevel = 5000;
    // Videos watched and the level reached stop here (a screen adds one to either).
    static constexpr int kMaxStoredCount = 1000000;
    static constexpr int kDailyCycleDays = 6;

    // ---- catalogue parsing (shared with the start-up content check) -------------
    // `file` names the document in messages: "<file>: entry <i>: <what>".
    // Bounds: enemy_lv -1 to kMaxCatalogueLevel, boss_lv at most that (negative:
    // no boss); a hero's price 0 to kMaxCatalogueValue, its attack and health
    // bonus -100 % to kMaxCatalogueValue %.
    static constexpr int kMaxCatalogueLevel = 10000;
    static constexpr int kMaxCatalogueValue = 1000000;
    static bool ParseHeroes(std::string_view json, std::string_view file, std::vector<HeroData>& out,
                            std::string* error);
    static bool ParseLevels(std::string_view json, std::string_view file, std::vector<LevelData>& out,
                            std::string* error);
    // The level's section indices: module_1..module_9, negative slots skipped.
    static std::vector<int> BuildConfig(const LevelData& level);

    // ---- scene settings ----------------------------------------------------------
    // Every template the level needs (hero bodies, enemies, sections, themes); set by the game scene.
    AssetManager* assetManager = nullptr;
    std::string heroDataJson, levelDataJson;  // the catalogue documents
    std::string heroDataFile = "heroes.json", levelDataFile = "levels.json";  // their names, for messages

    // ---- state -------------------------------------------------------------------------
    eng::Event<int> GoldCallback;  // the displayed coin total while it counts
    UserData userData;
    std::map<int, HeroData> heroesData;
    std::map<int, LevelData> levelDatas;
    std::map<int, std::vector<int>> levelConfigs;
    // Empty unless a catalogue could not be read ("<file>: entry <i>: ...").
    std::string catalogueError;

    // Loads the profile, the hero and level catalogues, then starts analytics.
    void OnAwake() override;

    // ---- profile ----------------------------------------------------------------------
    void LoadUserData();
    void SaveUserData();
    // Adds coin (may be negative); refused silently when the total would drop
    // below zero. The profile is saved at once; listeners of GoldCallback see
    // the count run to the new total over 0.25 s.
    void AddCoin(int coin);
    int GetUpgradeAttackPrice() const;
    int GetUpgradeHealthPrice() const;
    int GetUpgradeCoinPrice() const;
    // Each raises its level by one; at kMaxUpgradeLevel nothing changes and
    // they return false.
    bool UpgradeAttack();
    bool UpgradeHealth();
    bool UpgradeCoin();
    bool IsSoundOn() const;
    bool IsMusicOn() const;
    void TurnSound();
    void TurnMusic();
    void ClaimDaily();
    // Moves to the next day of the cycle if the current one was claimed.
    void TryUpDaily();
    bool IsUnlockedHero(int id) const;
    void UnlockHero(int id);
    void SelectHero(int id);
    // The next level, or the last one again past the end of the catalogue.
    void TryNextLevel();

    // ---- catalogues ---------------------------------------------------------------------
    // The hero's entry; a default HeroData when the id is not in the catalogue.
    const HeroData& GetHeroDataWithId(int id) const;
    // The entry of the profile's level, clamped to the last level.
    const LevelData& GetCurrentLevelData() const;
    const std::vector<int>& GetCurrentLevelConfig() const;
    int GetHeroAttack(int id) const;
    int GetHeroHealth(int id) const;
    int GetEnemyAttack(bool buffAtk) const;
    int GetEnemyHealth(bool buffAtk) const;
    int GetBossAttack(bool buffAtk) const;
    int GetBossHealth(bool buffAtk) const;
    // The boss formulas at a given boss level (the two above use the current level's).
    static int BossAttackAt(int bossLv, bool buffAtk);
    static int BossHealthAt(int bossLv, bool buffAtk);

    // ---- analytics --------------------------------------------------------------------
    void PushCurrentLevel(int currentLevel, bool isWin, int characterid);
    void PushGetFreeCoinAction();
    void PushReviveAction(int click_revive, int click_continue);
    void PushWinAction(int click_getx3, int click_nothanks);
    void PushGetCharacterFreeAction(int characterid);
    void PushUpgradeFreeAction(int atk, int health, int coin);

    // The stored keys.
    static constexpr const char* kUserDataKey = "USERDATA";
    static constexpr const char* kUserDataBackupKey = "USERDATA_BACKUP";
    static constexpr const char* kSoundKey = "SOUND";
    static constexpr const char* kMusicKey = "MUSIC";

private:
    void LoadHeroData();
    void LoadLevelData();
    void KeepProfileBackup(const std::string& text);
    void KeepStoredProfile();  // the stored text as the backup, unless it is already
    // A selected hero the catalogue does not know becomes the first owned one
    // it knows, and a list of owned heroes longer than the catalogue keeps only
    // the catalogue's (each with a warning, the old text kept as a backup).
    void CheckSelectedHero();
};

// R(x): nearest integer, halves to the even neighbour, in single precision.
int RoundHalfEven(float x);

}  // namespace Kovalt::Manager
