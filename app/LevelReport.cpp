/*
 * Watches the running level once a frame and writes one JSON line for each finished level, then a
 * line of totals. AfterFrame drives it: Begin starts a record when a new GameplayManager appears,
 * Observe keeps that record current, and Write emits it once the scene is gone. Values are copied
 * while the scene lives because they can't be read from it afterwards. Finish adds the totals and
 * closes the file, so it belongs after the last AfterFrame.
 */
#include "app/LevelReport.h"

#include <cerrno>
#include <cstring>

#include "game/Controller/Character.h"
#include "game/Controller/DamageDetector.h"
#include "game/Manager/CharacterManager.h"
#include "game/Manager/DataManager.h"
#include "game/Manager/GameplayManager.h"
#include "game/Utility/ObjectPool.h"

namespace tv {

using Kovalt::Manager::CharacterManager;
using Kovalt::Manager::DataManager;
using Kovalt::Manager::GameplayManager;

// Covers exits that never called Finish; after an explicit call it does nothing more. A failure
// found here is not reported to anyone.
LevelReport::~LevelReport() { Finish(); }

bool LevelReport::Open(const std::string& path, std::string* error) {
    path_ = path;
    file_ = std::fopen(path.c_str(), "w");
    if (!file_) {
        if (error) *error = "cannot write the report " + path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

void LevelReport::Begin(GameplayManager* gm) {
    scene_ = gm;
    cur_ = Level{};
    if (auto* dm = DataManager::Instance()) {
        // currentLevel counts from 0 and the report from 1, so a stored 0 is written as level 1.
        cur_.level = dm->userData.currentLevel + 1;
        cur_.hero = dm->userData.currentCharacterId;
    }
}

void LevelReport::Observe(GameplayManager* gm, float dt) {
    auto* cm = CharacterManager::Instance();
    if (!gm->OnMainMenu && !gm->isEnded) {
        cur_.playSeconds += double(dt);
        if (cm)
            for (const auto& e : cm->enemies())
                if (e && e->damageDetector() && e->damageDetector()->isBoss && e->damageDetector()->health > 0) {
                    cur_.bossSeconds += double(dt);
                    // One living boss is enough; without the break, two would add dt twice.
                    break;
                }
    }
    Kovalt::Controller::Character* hero = cm ? cm->player() : nullptr;
    if (hero && hero->damageDetector()) {
        // Refreshed while the hero exists, so the record holds the last known health.
        cur_.heroHealth = hero->damageDetector()->health;
        cur_.heroMaxHealth = hero->damageDetector()->maxHealth;
    }
    if (gm->isEnded && !cur_.ended) {  // an end, perhaps not the last (a revive clears it)
        cur_.ended = true;
        auto* dm = DataManager::Instance();
        // Taken on the first frame of an end, as the base for coins_banked: 500 here and 620 in
        // Write gives 120. A revive followed by another end takes it afresh.
        cur_.bankAtEnd = dm ? dm->userData.coin : 0;
    } else if (!gm->isEnded) {
        cur_.ended = false;
    }
    if (cur_.ended) {
        // Copied on every frame after the end, not just the first, so late changes to the stats
        // still reach the report.
        const auto& s = gm->levelStats();
        cur_.isWin = s.isWin;
        cur_.coins = gm->totalCoin();
        cur_.kills = s.kills;
        cur_.hitsTaken = s.hitsTaken;
        cur_.revives = s.revives;
        if (!hero) cur_.heroHealth = 0;
    }
}

void LevelReport::AfterFrame(float dt) {
    GameplayManager* gm = GameplayManager::Instance();
    if (scene_.IsStale() || scene_.get() != gm) {
        // The level's scene is gone: a result if it had ended, nothing if
        // the player left it another way.
        if (cur_.ended) Write();
        // Keeps the level from being written twice: with no manager now, this block runs again
        // when the next one appears.
        cur_.ended = false;
        scene_.Reset();
    }
    if (!gm) return;
    if (scene_.get() != gm) Begin(gm);
    Observe(gm, dt);
}

void LevelReport::Write() {
    auto* dm = DataManager::Instance();
    const int bank = dm ? dm->userData.coin : 0;
    const int banked = bank - cur_.bankAtEnd;
    (cur_.isWin ? wins_ : losses_) += 1;
    // Totals are added before the file check, so they count even when no report is open.
    totalRevives_ += cur_.revives;
    totalKills_ += cur_.kills;
    totalHits_ += cur_.hitsTaken;
    totalCoins_ += cur_.coins;
    totalBanked_ += banked;
    totalSeconds_ += cur_.playSeconds;
    if (!file_) return;
    std::fprintf(file_,
                 "{\"level\":%d,\"result\":\"%s\",\"sim_seconds\":%.2f,\"boss_seconds\":%.2f,\"coins\":%d,"
                 "\"coins_banked\":%d,"
                 "\"kills\":%d,\"hits_taken\":%d,\"revives\":%d,\"hero\":%d,\"hero_health\":%d,"
                 "\"hero_max_health\":%d,\"attack_lv\":%d,\"health_lv\":%d,\"gold_lv\":%d,\"bank\":%d,"
                 "\"current_level\":%d,\"objects\":%zu,\"largest_pool\":%zu}\n",
                 cur_.level, cur_.isWin ? "win" : "lose", cur_.playSeconds, cur_.bossSeconds, cur_.coins, banked, cur_.kills,
                 cur_.hitsTaken, cur_.revives, cur_.hero, cur_.heroHealth, cur_.heroMaxHealth,
                 dm ? dm->userData.attackLv : 0, dm ? dm->userData.healthLv : 0, dm ? dm->userData.goldLv : 0, bank,
                 dm ? dm->userData.currentLevel : 0, eng::ObjectRegistry::LiveCount(),
                 Kovalt::Utility::ObjectPool::LargestCount());
    // Flushing after each level hands finished lines to the system before a later crash, and
    // brings write errors out here.
    CheckWrite(std::fflush(file_) == 0 && !std::ferror(file_));
}

void LevelReport::CheckWrite(bool ok) {
    // Keeps the first failure only. EIO stands in when errno is 0, because a zero writeErrno_
    // means success.
    if (!ok && writeErrno_ == 0) writeErrno_ = errno != 0 ? errno : EIO;
}

bool LevelReport::Finish(std::string* error) {
    // A repeated call returns the stored outcome but leaves `error` untouched.
    if (finished_) return writeErrno_ == 0;
    finished_ = true;
    if (!file_) return true;
    auto* dm = DataManager::Instance();
    std::fprintf(file_,
                 "{\"totals\":true,\"levels\":%d,\"wins\":%d,\"losses\":%d,\"revives\":%d,\"kills\":%d,"
                 "\"hits_taken\":%d,\"coins\":%lld,\"coins_banked\":%lld,\"sim_seconds\":%.2f,\"bank\":%d,"
                 "\"current_level\":%d}\n",
                 levels(), wins_, losses_, totalRevives_, totalKills_, totalHits_, totalCoins_, totalBanked_,
                 totalSeconds_, dm ? dm->userData.coin : 0, dm ? dm->userData.currentLevel : 0);
    CheckWrite(std::fflush(file_) == 0 && !std::ferror(file_));
    // Closing can fail too, so it is checked; the pointer is unusable afterwards either way.
    CheckWrite(std::fclose(file_) == 0);
    file_ = nullptr;
    if (writeErrno_ == 0) return true;
    if (error) *error = "cannot write the report " + path_ + ": " + std::strerror(writeErrno_);
    return false;
}

}  // namespace tv
