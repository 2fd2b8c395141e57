// The autoplay bot, the level report, and recording and replaying a run,
// through the tarnvale binary's command line.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/platform/Prefs.h"
#include "tests/RunApp.h"

namespace fs = std::filesystem;

namespace {

using Result = testutil::AppRun;
using testutil::ReadAll;
using testutil::RunApp;
using testutil::TempDir;

std::vector<nlohmann::json> ReadReport(const std::string& path) {
    std::vector<nlohmann::json> lines;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) lines.push_back(nlohmann::json::parse(line));
    return lines;
}

// The profile a run left in its data directory.
nlohmann::json StoredProfile(const std::string& dir) {
    eng::Prefs prefs;
    if (!prefs.Open(dir)) return {};
    return nlohmann::json::parse(prefs.GetString("USERDATA", "{}"));
}

// A data directory whose profile is `profile` (the other keys new).
void WriteProfile(const std::string& dir, const nlohmann::json& profile, const std::string& dailyClaimedAt = "") {
    fs::create_directories(dir);
    eng::Prefs prefs;
    ASSERT_TRUE(prefs.Open(dir));
    prefs.SetString("USERDATA", profile.dump());
    if (!dailyClaimedAt.empty()) prefs.SetString("DAILY_LAST_CLAIMED", dailyClaimedAt);
}

}  // namespace

TEST(AutoplayCommandLine, ContradictionsAndBadValuesExitWithTwo) {
    NEED_BINARY();
    TempDir dir;
    const std::string tape = dir / "run.tape";
    std::ofstream(tape) << "tarnvale-input 1\nset seed 5\nwindow 1080 1920\nend 10\n";
    const std::string data = " --headless --data-dir " + (dir / "data");
    const std::string bad[] = {
        "--levels 0",
        "--levels -2",
        "--replay " + (dir / "missing.tape"),
        "--autoplay --autoplay-arena",
        "--replay " + tape + " --autoplay",
        "--replay " + tape + " --record " + (dir / "again.tape"),
        "--replay " + tape + " --seed 6",  // the recording was made with seed 5
    };
    for (const std::string& args : bad) {
        Result r = RunApp(args + data);
        EXPECT_EQ(r.code, 2) << args << "\n" << r.err;
        EXPECT_NE(r.err.find("tarnvale: "), std::string::npos) << args;
    }
    // The recorded seed is the run's seed; naming the same one is fine.
    EXPECT_EQ(RunApp("--replay " + tape + " --seed 5" + data).code, 0);
}

TEST(AutoplayCommandLine, UnusableFilesExitWithOneAndSayWhich) {
    NEED_BINARY();
    TempDir dir;
    const std::string broken = dir / "broken.tape";
    std::ofstream(broken) << "tarnvale-input 1\nwindow 1080 1920\n@0\np d 1 banana 3\n";
    const std::string data = " --headless --max-seconds 1 --data-dir " + (dir / "data");
    Result r = RunApp("--replay " + broken + data);
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find(broken + ": line 4: a pointer event is 'p d|m|u ID X Y'"), std::string::npos) << r.err;

    r = RunApp("--report " + (dir / "no/such/dir/r.jsonl") + data);
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("cannot write the report"), std::string::npos) << r.err;
    r = RunApp("--record " + (dir / "no/such/dir/t.tape") + data);
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("cannot write the recording"), std::string::npos) << r.err;

    // A file that takes nothing (a full disk): the run is no result.
    r = RunApp("--report /dev/full" + data);
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("cannot write the report /dev/full: No space left on device"), std::string::npos) << r.err;
    r = RunApp("--record /dev/full" + data);
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("cannot write the recording /dev/full: No space left on device"), std::string::npos)
        << r.err;

    // Recorded values are read like the command line's.
    const std::string head = "tarnvale-input 1\n";
    const struct {
        std::string tape, message;
    } tapes[] = {
        {head + "set seed -1\nwindow 1080 1920\n", "the recorded seed '-1' is not a whole number from 0 to 18446744073709551615"},
        {head + "set seed 0x10\nwindow 1080 1920\n", "the recorded seed '0x10' is not a whole number"},
        {head + "window 1080 1920\n@0\np d 1 0x10 3\n", "line 4: a pointer event is 'p d|m|u ID X Y'"},
        // A NUL byte in the line is shown, and the message goes on after it.
        {head + "window 1080 1920\n@0\nk" + std::string(1, '\0') + "z 1 1\n", "line 4: unknown line 'k\\x00z'\n"},
    };
    for (const auto& t : tapes) {
        const std::string file = dir / "bad.tape";
        std::ofstream(file, std::ios::binary) << t.tape;
        r = RunApp("--replay " + file + data);
        EXPECT_EQ(r.code, 1) << t.message;
        EXPECT_NE(r.err.find(t.message), std::string::npos) << r.err;
    }
}

// A report, a recording or a screenshot may go anywhere but over the saved
// game: its stores, their side files and backups, the lock and the analytics.
TEST(AutoplayCommandLine, TheProfilesOwnFilesAreNotWrittenOver) {
    NEED_BINARY();
    TempDir dir;
    const std::string data = dir / "data";
    WriteProfile(data, {{"coin", 1234}});
    const std::string before = ReadAll(data + "/prefs.db");
    fs::create_symlink(data + "/prefs.db", dir / "link.db");
    fs::create_hard_link(data + "/prefs.db", dir / "hard.db");
    const std::string targets[] = {
        "--report " + data + "/prefs.db",
        "--report " + (dir / "data/../data/prefs.db"),
        "--record " + data + "/notifications.db",
        "--record " + data + "/analytics.jsonl.1",
        "--report " + data + "/.lock",
        "--report " + data + "/prefs.db-journal",
        "--report " + (dir / "link.db"),
        "--report " + (dir / "hard.db"),
    };
    for (const std::string& target : targets) {
        Result r = RunApp("--headless --max-seconds 0.1 --data-dir " + data + " " + target);
        EXPECT_EQ(r.code, 2) << target << "\n" << r.err;
        EXPECT_NE(r.err.find("would write over the saved game's own file in " + data), std::string::npos) << r.err;
        EXPECT_EQ(ReadAll(data + "/prefs.db"), before) << target;
    }
    // Beside them is fine, and so is the same name in another folder.
    for (const std::string& target : {data + "/report.jsonl", dir / "prefs.db"}) {
        Result r = RunApp("--headless --max-seconds 0.1 --data-dir " + data + " --report " + target);
        EXPECT_EQ(r.code, 0) << target << "\n" << r.err;
    }
    EXPECT_EQ(StoredProfile(data)["coin"], 1234);
}

TEST(Autoplay, SameSeedAndProfileWriteTheSameReport) {
    NEED_BINARY();
    TempDir dir;
    std::string reports[2];
    for (int i = 0; i < 2; ++i) {
        const std::string n = std::to_string(i);
        const std::string report = dir / ("r" + n + ".jsonl");
        Result r = RunApp("--headless --autoplay --levels 1 --max-seconds 240 --seed 3 --report " + report +
                              " --data-dir " + (dir / ("data" + n)));
        ASSERT_EQ(r.code, 0) << r.err;
        reports[i] = ReadAll(report);
    }
    auto lines = ReadReport(dir / "r0.jsonl");
    ASSERT_EQ(lines.size(), 2u) << reports[0];  // one level, the totals
    EXPECT_EQ(lines[0]["level"], 1);
    EXPECT_TRUE(lines[0]["result"] == "win" || lines[0]["result"] == "lose");
    EXPECT_EQ(lines[1]["totals"], true);
    EXPECT_EQ(lines[1]["levels"], 1);
    EXPECT_EQ(reports[0], reports[1]);
}

TEST(Autoplay, WinsTheFirstLevelFromAFreshProfile) {
    NEED_BINARY();
    TempDir dir;
    const std::string report = dir / "r.jsonl", data = dir / "data";
    // Every video watched (x3 coins, a revive at every fall): the level is won.
    Result r = RunApp("--headless --autoplay --levels 1 --max-seconds 300 --seed 1 --ads instant --bot-x3 1 --bot-revives -1 --report " + report +
                          " --data-dir " + data);
    ASSERT_EQ(r.code, 0) << r.err;
    auto lines = ReadReport(report);
    ASSERT_EQ(lines.size(), 2u) << ReadAll(report);
    const auto& l = lines[0];
    EXPECT_EQ(l["level"], 1);
    EXPECT_EQ(l["result"], "win");
    EXPECT_GT(l["kills"].get<int>(), 0);
    // A video was ready, so the win screen's x3 paid three times the coins.
    EXPECT_EQ(l["coins_banked"].get<int>(), 3 * l["coins"].get<int>());
    EXPECT_EQ(l["current_level"], 1);
    EXPECT_GT(l["hero_health"].get<int>(), 0);
    // The profile left behind says what the report says.
    auto profile = StoredProfile(data);
    EXPECT_EQ(profile["coin"], l["bank"]);
    // A new profile's 500, the first daily reward of 500 taken x3 on the main
    // menu, the cheapest upgrade bought there (one a visit, 600 the first),
    // and the level's coins x3.
    EXPECT_TRUE(profile["dailyClaimed"].get<bool>());
    EXPECT_EQ(l["attack_lv"].get<int>() + l["health_lv"].get<int>() + l["gold_lv"].get<int>(), 1);
    // The shop's gift may come on top, when its dot showed before the level began.
    const int base = 500 + 3 * 500 - 600 + 3 * l["coins"].get<int>();
    EXPECT_GE(profile["coin"].get<int>(), base);
    EXPECT_LE(profile["coin"].get<int>(), base + 1000);
    EXPECT_EQ(profile["currentLevel"], 1);
    EXPECT_EQ(lines[1]["wins"], 1);
    EXPECT_EQ(lines[1]["bank"], profile["coin"]);
    EXPECT_EQ(lines[1]["current_level"], profile["currentLevel"]);
}

// One life, no videos, a new profile: level 1's four brawlers are beaten as a
// careful player beats them (these seeds were lost by a bot that dashed into
// enemies free to swing back and dodged every swing in sight).
TEST(Autoplay, WinsTheFirstLevelWithOneLife) {
    NEED_BINARY();
    for (int seed : {10, 15, 16, 21}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        TempDir dir;
        const std::string report = dir / "r.jsonl";
        Result r = RunApp("--headless --autoplay --until-level 30 --levels 1 --seed " + std::to_string(seed) +
                          " --ads never --bot-no-heroes --report " + report + " --data-dir " + (dir / "data"));
        ASSERT_EQ(r.code, 0) << r.err;
        auto lines = ReadReport(report);
        ASSERT_EQ(lines.size(), 2u) << ReadAll(report);
        EXPECT_EQ(lines[0]["result"], "win");
        EXPECT_EQ(lines[0]["kills"], 4);
    }
}

TEST(Autoplay, ReplayOfARecordedRunWritesTheSameReport) {
    NEED_BINARY();
    TempDir dir;
    const std::string tape = dir / "run.tape";
    // Simulated videos: they load, play and get closed on screen, all by frame.
    Result r = RunApp("--headless --autoplay --levels 2 --max-seconds 400 --seed 5 --ads simulated --record " + tape +
                          " --report " + (dir / "played.jsonl") + " --data-dir " + (dir / "a"));
    ASSERT_EQ(r.code, 0) << r.err;
    r = RunApp("--headless --replay " + tape + " --report " + (dir / "replayed.jsonl") + " --data-dir " + (dir / "b"));
    ASSERT_EQ(r.code, 0) << r.err;
    const std::string played = ReadAll(dir / "played.jsonl");
    ASSERT_EQ(ReadReport(dir / "played.jsonl").size(), 3u) << played;  // two levels, the totals
    EXPECT_EQ(ReadAll(dir / "replayed.jsonl"), played);
    EXPECT_EQ(StoredProfile(dir / "b"), StoredProfile(dir / "a"));
}

TEST(Autoplay, DeathWithoutVideosBanksTheCoinsAndKeepsTheLevel) {
    NEED_BINARY();
    // Level 10 (enemy level 3 and a boss) is more than the bot can take
    // without upgrades, though it takes an enemy or two down first. Which seed shows a death with coins depends
    // on how the bot and the sections play, so a few are tried; every death
    // must bank the level's coins and keep the level.
    bool sawCoins = false;
    int deaths = 0;
    for (int seed : {3, 1, 2, 4, 5, 6, 7, 8, 9, 10, 11, 12}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        TempDir dir;
        const std::string data = dir / "data", report = dir / "r.jsonl";
        // Today's daily reward taken an hour before the headless clock starts,
        // and too few coins for an upgrade: nothing on the main menu to buy.
        WriteProfile(data, {{"coin", 100}, {"currentLevel", 9}, {"dailyClaimed", true}},
                     "2026-06-01T09:00:00.0000000+00:00");
        Result r = RunApp("--headless --autoplay --levels 1 --max-seconds 300 --seed " + std::to_string(seed) +
                              " --ads never --report " + report + " --data-dir " + data);
        ASSERT_EQ(r.code, 0) << r.err;
        auto lines = ReadReport(report);
        ASSERT_EQ(lines.size(), 2u) << ReadAll(report);
        const auto& l = lines[0];
        EXPECT_EQ(l["level"], 10);
        // The boss fight's time is part of the level's, and a won level fought it.
        EXPECT_LE(l["boss_seconds"].get<double>(), l["sim_seconds"].get<double>());
        if (l["result"] == "win") {
            EXPECT_GT(l["boss_seconds"].get<double>(), 0);
        }
        if (l["result"] != "lose") continue;
        ++deaths;
        EXPECT_EQ(l["revives"], 0);  // no video, no revive
        EXPECT_EQ(l["coins_banked"], l["coins"]);
        EXPECT_EQ(l["current_level"], 9);
        auto profile = StoredProfile(data);
        EXPECT_EQ(profile["coin"].get<int>(), 100 + l["coins"].get<int>());
        EXPECT_EQ(profile["currentLevel"], 9);
        // The revive offer ran out and its continue led to the lose screen.
        const std::string events = ReadAll(data + "/analytics.jsonl");
        EXPECT_NE(events.find("\"revive_screen\",\"parameters\":{\"click_revive\":0,\"click_continue\":1}"),
                  std::string::npos)
            << events;
        if (l["coins"].get<int>() > 0) {
            sawCoins = true;
            break;
        }
    }
    EXPECT_GT(deaths, 0);
    EXPECT_TRUE(sawCoins) << "no death with coins to bank among the seeds";
}

// A cleared section that is not the level's last is left over its bridge:
// level 15 opens with the mill green, whose way out lies past the floor the
// bot sampled while the gate was still shut. With a revive at every fall the
// level is won, and no stretch goes without progress long enough to give up.
TEST(Autoplay, LeavesEveryClearedSectionOnTheWayToTheWin) {
    NEED_BINARY();
    TempDir dir;
    const std::string data = dir / "data", report = dir / "r.jsonl";
    WriteProfile(data, {{"coin", 0}, {"currentLevel", 14}, {"dailyClaimed", true}},
                 "2026-06-01T09:00:00.0000000+00:00");
    Result r = RunApp("--headless --autoplay --levels 1 --max-seconds 600 --seed 1 --ads instant --bot-x3 0 "
                      "--bot-revives -1 --report " + report + " --data-dir " + data);
    ASSERT_EQ(r.code, 0) << r.err;
    auto lines = ReadReport(report);
    ASSERT_EQ(lines.size(), 2u) << ReadAll(report) << r.err;
    EXPECT_EQ(lines[0]["level"], 15);
    EXPECT_EQ(lines[0]["result"], "win") << r.err;
    EXPECT_NE(r.err.find(" 0 give-ups"), std::string::npos) << r.err;
}

TEST(Autoplay, AHeadlessClockStartsNoEarlierThanTheProfilesLastClaim) {
    NEED_BINARY();
    TempDir dir;
    const std::string data = dir / "data";
    // Claimed this morning (later than the fixed start of a headless clock),
    // and the claim flag not set: the bot takes the reward again today.
    WriteProfile(data, {{"coin", 100}, {"dailyClaimed", false}}, "2026-12-19T08:00:00.0000000+01:00");
    Result r = RunApp("--headless --autoplay --max-seconds 20 --seed 1 --ads never --data-dir " + data);
    ASSERT_EQ(r.code, 0) << r.err;
    eng::Prefs prefs;
    ASSERT_TRUE(prefs.Open(data));
    const std::string claimed = prefs.GetString("DAILY_LAST_CLAIMED");
    EXPECT_EQ(claimed.substr(0, 11), "2026-12-19T") << claimed;
    EXPECT_TRUE(StoredProfile(data)["dailyClaimed"].get<bool>());
}
