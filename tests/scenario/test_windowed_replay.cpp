// A run played in a window, recorded, replays headless to the same result:
// the recording holds the time the game stepped (a stall is one capped frame,
// not a frame the replay refuses) and the focus coming and going, which
// pauses the fight.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/World.h"
#include "engine/platform/DateTime.h"
#include "engine/platform/Prefs.h"
#include "tests/RunApp.h"
#include "tests/Xvfb.h"

namespace {

using testutil::ReadAll;
using testutil::RunApp;
using testutil::TempDir;

// What a run leaves behind that play decides: the profile and the gestures
// learnt.
nlohmann::json Stored(const std::string& dir) {
    eng::Prefs prefs;
    if (!prefs.Open(dir)) return {};
    return {{"profile", nlohmann::json::parse(prefs.GetString("USERDATA", "{}"))},
            {"daily", prefs.GetString("DAILY_LAST_CLAIMED")},
            {"hints", prefs.GetInt("GESTURE_HINTS", -1)}};
}

}  // namespace

TEST(WindowedReplay, AStallAFocusLossAndAResizeReplayToTheSameReportAndProfile) {
    NEED_BINARY();
    const std::string xvfb = testutil::FindOnPath("Xvfb");
    const std::string xdotool = testutil::FindOnPath("xdotool");
    if (xvfb.empty() || xdotool.empty()) GTEST_SKIP() << "needs Xvfb and xdotool";
    testutil::PrivateXvfb server;
    std::string why;
    ASSERT_TRUE(server.Start(xvfb, &why)) << why;
    TempDir dir("windowed-replay");
    const std::string tape = dir / "run.tape";
    // Today's reward taken an hour ago and no coins to spend: after the
    // loading screen the bot goes straight into the fight.
    // The replay starts from the same profile.
    const std::string claimed = eng::DeviceClock::Now().AddSeconds(-3600).ToRoundTrip();
    for (const char* data : {"a", "b"}) {
        eng::Prefs prefs;
        ASSERT_TRUE(prefs.Open(dir / data));
        prefs.SetString("USERDATA", R"({"coin":0,"currentLevel":0,"dailyClaimed":true})");
        prefs.SetString("DAILY_LAST_CLAIMED", claimed);
    }
    // The bot plays in the window; in the fight the process is stopped for
    // a second and a half (a stall), the focus goes to the desktop and comes
    // back (the fight pauses, the bot resumes it), and the window is made
    // smaller. The script waits for what the bot says it sees (its trace, once
    // a second) rather than for a fixed time: on a busy machine the window
    // runs at a few frames a second and the fight starts late.
    const std::string log = dir / "play.err";
    std::ofstream(dir / "play.sh")
        << "set -e\n"
           "seen() { grep -c \"$1\" '" << log << "' 2>/dev/null || true; }\n"
           "wait_for() { n=0; while [ \"$(seen \"$1\")\" -lt \"$2\" ]; do\n"
           "  n=$((n+1)); [ $n -lt 900 ] || { echo \"never saw: $1\" >&2; exit 1; }; sleep 0.1; done; }\n"
           "TARNVALE_BOT_TRACE=1 \"$BIN\" --autoplay --seed 5 --ads instant --max-seconds 30 --record '"
        << tape << "' --report '" << (dir / "played.jsonl") << "' --data-dir '" << (dir / "a")
        << "' &\n"
           "game=$!\n"
           "win=$(xdotool search --sync --name Tarnvale | head -1)\n"
           "root=$(xdotool search --maxdepth 0 '' 2>/dev/null | head -1)\n"
           // In play (off the main menu, not ended) for two trace lines.
           "wait_for 'menu 0 ended 0' 2\n"
           "kill -STOP $game; sleep 1.5; kill -CONT $game\n"
           "sleep 0.5\n"
           "xdotool windowfocus $root; sleep 0.8; xdotool windowfocus $win\n"
           // Two more seconds of the game's own time after the focus came
           // back, for the bot to press Resume.
           "base=$(seen '^bot: ')\n"
           "wait_for '^bot: ' $((base + 2))\n"
           "xdotool windowsize $win 480 900\n"
           "base=$(seen '^bot: ')\n"
           "wait_for '^bot: ' $((base + 1))\n"
           "kill -TERM $game\n"
           "wait $game\n";
    const char* bin = std::getenv("TV_TEST_BIN");
    const std::string cmd = "env -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER DISPLAY=" + server.display() + " BIN='" + bin +
                            "' timeout 150 sh '" + (dir / "play.sh") + "' >/dev/null 2>'" + log + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << ReadAll(log);

    // The recording has what happened, and no frame longer than the game steps.
    const std::string recorded = ReadAll(tape);
    EXPECT_NE(recorded.find("\nf 0\n"), std::string::npos) << "the focus loss";
    EXPECT_NE(recorded.find("\nf 1\n"), std::string::npos) << "the focus coming back";
    EXPECT_NE(recorded.find("\nws 480 900\n"), std::string::npos) << "the resize";
    bool stall = false;
    size_t at = 0;
    while ((at = recorded.find("\ndt ", at)) != std::string::npos) {
        const float dt = std::stof(recorded.substr(at + 4, 20));
        EXPECT_LE(dt, eng::World::kMaxFrameTime);
        stall = stall || dt >= eng::World::kMaxFrameTime;
        ++at;
    }
    EXPECT_TRUE(stall) << "the stopped second and a half is one long frame";
    // The focus loss paused the fight, and the bot pressed Resume.
    const std::string err = ReadAll(log);
    EXPECT_NE(err.find(" 1 popups closed"), std::string::npos) << err;
    EXPECT_LT(recorded.find("\nf 0\n"), recorded.find("\nf 1\n"));
    const std::string played = ReadAll(dir / "played.jsonl");
    ASSERT_FALSE(played.empty()) << ReadAll(log);

    testutil::AppRun r =
        RunApp("--headless --replay '" + tape + "' --report '" + (dir / "replayed.jsonl") + "' --data-dir '" +
               (dir / "b") + "'");
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(ReadAll(dir / "replayed.jsonl"), played);
    const nlohmann::json a = Stored(dir / "a");
    EXPECT_EQ(Stored(dir / "b"), a);
}
