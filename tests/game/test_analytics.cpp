// The analytics events of the player's decisions and the shipped JSON-lines service.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "tests/TempDir.h"
#include "GameFixture.h"
#include "engine/services/Analytics.h"
#include "game/Manager/DataManager.h"
#include "game/Services/AnalyticsSession.h"

using eng::AnalyticsEvent;
using testgame::GameFixture;

TEST_F(GameFixture, PushOperationsSendTheirEventsAndParametersInOrder) {
    auto* dm = MakeDataManager();
    dm->PushCurrentLevel(4, true, 2);
    dm->PushCurrentLevel(4, false, 2);
    dm->PushGetFreeCoinAction();
    dm->PushReviveAction(1, 0);
    dm->PushReviveAction(0, 1);
    dm->PushWinAction(1, 0);
    dm->PushWinAction(0, 1);
    dm->PushGetCharacterFreeAction(3);
    dm->PushUpgradeFreeAction(0, 0, 1);
    const std::vector<AnalyticsEvent> expected = {
        {"current_level", {{"level", 4}, {"isWin", 1}, {"isLose", 0}, {"characterId", 2}}},
        {"current_level", {{"level", 4}, {"isWin", 0}, {"isLose", 1}, {"characterId", 2}}},
        {"free_coin", {{"click_get", 1}}},
        {"revive_screen", {{"click_revive", 1}, {"click_continue", 0}}},
        {"revive_screen", {{"click_revive", 0}, {"click_continue", 1}}},
        {"win_screen", {{"click_getx3", 1}, {"click_nothanks", 0}}},
        {"win_screen", {{"click_getx3", 0}, {"click_nothanks", 1}}},
        {"free_character", {{"characterId", 3}, {"click_get", 1}}},
        {"free_upgrade", {{"attack", 0}, {"health", 0}, {"coin", 1}}},
    };
    EXPECT_EQ(analytics.events, expected);
    EXPECT_EQ(analytics.prepareCalls, 1) << "prepared once, at the end of the manager's start-up";
}

TEST_F(GameFixture, WithNoServiceInstalledEventsAreDropped) {
    auto* dm = MakeDataManager();
    eng::Analytics::SetMain(nullptr);
    dm->PushGetFreeCoinAction();  // nothing to see, nothing breaks
    EXPECT_TRUE(analytics.events.empty());
}

TEST_F(GameFixture, JsonLinesServiceAppendsOneLinePerEvent) {
    testutil::TempDir dir("analytics");
    {
        Kovalt::Services::AnalyticsSession session(dir.str());
        EXPECT_NE(&eng::Analytics::Main(), static_cast<eng::AnalyticsService*>(&analytics))
            << "the session installed its service";
        EXPECT_EQ(session.path(), (dir.path() / "analytics.jsonl").string());
        auto* dm = MakeDataManager();
        dm->PushCurrentLevel(7, true, 1);
        eng::DeviceClock::Set(eng::DateTime::FromParts(2026, 3, 5, 12, 30, 15, 0, 60));
        dm->PushUpgradeFreeAction(1, 0, 0);
    }  // the session writes what is queued when it ends

    std::ifstream in(dir.path() / "analytics.jsonl");
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0],
              R"({"name":"current_level","parameters":{"level":7,"isWin":1,"isLose":0,"characterId":1},)"
              R"("time":"2026-03-05T10:00:00.0000000+01:00"})");
    EXPECT_EQ(lines[1], R"({"name":"free_upgrade","parameters":{"attack":1,"health":0,"coin":0},)"
                        R"("time":"2026-03-05T12:30:15.0000000+01:00"})");
}

TEST(Analytics, UnwritableFileNeverFailsTheCaller) {
    // A directory where the file should be: every write fails.
    testutil::TempDir tmp("analytics-blocked");
    const auto dir = tmp.path();
    std::filesystem::create_directories(dir / "analytics.jsonl");
    {
        eng::JsonLinesAnalytics service((dir / "analytics.jsonl").string());
        service.PrepareAsync();
        for (int i = 0; i < 100; ++i) service.LogEvent("free_coin", {{"click_get", 1}});
        service.Flush();
    }
    EXPECT_TRUE(std::filesystem::is_directory(dir / "analytics.jsonl"));
}

TEST(Analytics, TheFileIsCappedByRotationIntoTwoHalves) {
    testutil::TempDir tmp("analytics-rotate");
    const std::string file = (tmp.path() / "analytics.jsonl").string();
    constexpr uintmax_t kCap = 4096;
    {
        eng::JsonLinesAnalytics service(file, kCap);
        // Each event is written on its own, as in play: about 70 bytes a line,
        // so 1000 of them are 17 times the cap.
        for (int i = 0; i < 1000; ++i) {
            service.LogEvent("free_coin", {{"click_get", i}});
            service.Flush();
        }
    }
    namespace fs = std::filesystem;
    ASSERT_TRUE(fs::exists(file + ".1"));
    EXPECT_FALSE(fs::exists(file + ".2"));
    // The current half holds less than the cap plus one batch; the older one about the cap.
    EXPECT_LT(fs::file_size(file), kCap + 200);
    EXPECT_LT(fs::file_size(file + ".1"), kCap + 200);
    EXPECT_GE(fs::file_size(file + ".1"), kCap);
    // Nothing is cut: the newest event is the current file's last whole line.
    std::ifstream in(file);
    std::string last;
    for (std::string l; std::getline(in, l);) last = l;
    EXPECT_NE(last.find(R"("click_get":999})"), std::string::npos) << last;
}
