#pragma once
// LevelReport: watches the level runs of a session and writes one JSON line
// per finished level, then a totals line. A level is finished when its scene
// is replaced after it ended (the end screens bank the coins, then reload):
//
//   {"level":1,"result":"win","sim_seconds":41.93,"boss_seconds":0.00,"coins":120,"coins_banked":360,
//    "kills":9,"hits_taken":4,"revives":0,"hero":0,"hero_health":212,"hero_max_health":300,
//    "attack_lv":0,"health_lv":0,"gold_lv":0,"bank":860,"current_level":1,
//    "objects":1520,"largest_pool":14}
//   {"totals":true,"levels":5,"wins":4,"losses":1,"revives":1,"kills":40,"hits_taken":21,
//    "coins":600,"coins_banked":1400,"sim_seconds":220.5,"bank":1900,"current_level":4}
//
// level is the number the screens show (the profile's currentLevel + 1 while
// it was played); sim_seconds the simulated time from the first touch to the
// last end (time on the end screens left out); boss_seconds the part of it
// while a living boss stood in the active section (0 without a boss); coins what the level earned,
// coins_banked what its end screen added to the profile (three times as much
// after a video); hero_health what the hero had left (0 after a loss); bank
// and current_level the profile right after; objects and largest_pool the
// live object count and the fullest object pool at that moment (for soaks).
//
// Every number comes from simulated time and game state, so a headless run
// with the same seed and data writes the same bytes.
#include <cstdio>
#include <string>

#include "engine/core/Object.h"

namespace Kovalt::Manager {
class GameplayManager;
}

namespace tv {

class LevelReport {
public:
    LevelReport() = default;
    ~LevelReport();
    LevelReport(const LevelReport&) = delete;
    LevelReport& operator=(const LevelReport&) = delete;

    // Lines go to `path` (flushed line by line); without a file the report
    // only counts.
    bool Open(const std::string& path, std::string* error);
    // Call after every World::Step with the frame's time.
    void AfterFrame(float dt);
    // Writes the totals line (once) and closes the file. False, with
    // "cannot write the report PATH: REASON", when any line of it could not
    // be written or the file not closed (a full disk): the report is not whole.
    bool Finish(std::string* error = nullptr);

    int levels() const { return wins_ + losses_; }
    int wins() const { return wins_; }
    int losses() const { return losses_; }
    int revives() const { return totalRevives_; }

private:
    struct Level {
        int level = 0;
        int hero = 0;
        double playSeconds = 0;
        double bossSeconds = 0;
        bool ended = false;   // the level's last state seen was an end
        bool isWin = false;
        int coins = 0;
        int kills = 0, hitsTaken = 0, revives = 0;
        int heroHealth = 0, heroMaxHealth = 0;
        int bankAtEnd = 0;
    };
    void Begin(Kovalt::Manager::GameplayManager* gm);
    void Observe(Kovalt::Manager::GameplayManager* gm, float dt);
    void Write();
    void CheckWrite(bool ok);

    std::FILE* file_ = nullptr;
    std::string path_;
    int writeErrno_ = 0;  // the first failed write's reason; 0 while all went through
    eng::Ref<Kovalt::Manager::GameplayManager> scene_;
    Level cur_;
    bool finished_ = false;
    int wins_ = 0, losses_ = 0, totalRevives_ = 0, totalKills_ = 0, totalHits_ = 0;
    long long totalCoins_ = 0, totalBanked_ = 0;
    double totalSeconds_ = 0;
};

}  // namespace tv
