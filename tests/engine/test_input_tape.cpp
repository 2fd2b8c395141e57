// Recording the input of a run and feeding it back through the same calls.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/platform/Application.h"
#include "engine/platform/Input.h"
#include "engine/platform/InputTape.h"
#include "tests/TempDir.h"

using namespace eng;

namespace {

using testutil::ReadAll;
using testutil::TempDir;

// What Input holds after a frame's feeding.
struct FrameState {
    std::vector<PointerEvent> pointers;
    bool space = false, spaceDown = false;
    float mouseX = 0;
    Vec2 window{0};
};
FrameState Snapshot() {
    return {Input::PointerEvents(), Input::GetKey(Key::Space), Input::GetKeyDown(Key::Space),
            Input::GetAxis("Mouse X"), Input::WindowSize()};
}

// Frame by frame: 0 nothing, 1 a finger goes down and the space bar, 2 a drag
// and the mouse, 3 a slower frame with the finger up, the space bar released
// and the window resized.
void FeedScript(int frame) {
    switch (frame) {
        case 1:
            Input::PushPointer(PointerEvent::Type::Down, 1, {540.25f, 1500});
            Input::SetKey(Key::Space, true);
            break;
        case 2:
            Input::PushPointer(PointerEvent::Type::Move, 1, {600.125f, 1400.5f});
            Input::PushPointer(PointerEvent::Type::Move, 1, {610, 1390});
            Input::AddMouseDelta({3, -2});
            break;
        case 3:
            Input::PushPointer(PointerEvent::Type::Up, 1, {610, 1390});
            Input::SetKey(Key::Space, false);
            Input::SetWindowSize(540, 960);
            break;
        default: break;
    }
}
float ScriptDt(int frame) { return frame == 3 ? 0.05f : 1.0f / 60.0f; }

}  // namespace

TEST(InputTape, ReplayFeedsInputWhatTheRecordingSaw) {
    TempDir dir;
    const auto file = dir.path() / "run.tape";
    Input::Reset();
    Input::SetWindowSize(1080, 1920);

    std::vector<FrameState> live;
    {
        InputRecorder rec;
        std::string err;
        ASSERT_TRUE(rec.Open(file.string(), {{"seed", "7"}}, &err)) << err;
        Input::SetFeedHook(&rec);
        for (int f = 0; f < 5; ++f) {
            Input::BeginFrame();
            rec.BeginFrame(f);
            FeedScript(f);
            rec.FrameTime(ScriptDt(f));
            live.push_back(Snapshot());
        }
        rec.Close(5);
        Input::SetFeedHook(nullptr);
    }

    Input::Reset();
    Input::SetWindowSize(1080, 1920);
    InputPlayer tape;
    std::string err;
    ASSERT_TRUE(tape.Load(file.string(), &err)) << err;
    ASSERT_NE(tape.Setting("seed"), nullptr);
    EXPECT_EQ(*tape.Setting("seed"), "7");
    EXPECT_EQ(tape.Setting("clock"), nullptr);
    EXPECT_TRUE(tape.complete());
    EXPECT_EQ(tape.endFrame(), 5);
    Input::SetFeedHook(&tape);
    tape.Start();
    for (int f = 0; f < 5; ++f) {
        Input::BeginFrame();
        tape.Feed(f);
        Input::PushPointer(PointerEvent::Type::Down, 0, {1, 1});  // the window's own mouse: held back
        EXPECT_EQ(tape.FrameDt(f), ScriptDt(f)) << "frame " << f;
        FrameState s = Snapshot();
        ASSERT_EQ(s.pointers.size(), live[f].pointers.size()) << "frame " << f;
        for (size_t i = 0; i < s.pointers.size(); ++i) {
            EXPECT_EQ(s.pointers[i].type, live[f].pointers[i].type);
            EXPECT_EQ(s.pointers[i].pointerId, live[f].pointers[i].pointerId);
            EXPECT_EQ(s.pointers[i].position, live[f].pointers[i].position);  // exact, not near
        }
        EXPECT_EQ(s.space, live[f].space) << "frame " << f;
        EXPECT_EQ(s.spaceDown, live[f].spaceDown) << "frame " << f;
        EXPECT_EQ(s.mouseX, live[f].mouseX) << "frame " << f;
        EXPECT_EQ(s.window, live[f].window) << "frame " << f;
    }
    Input::SetFeedHook(nullptr);
    Input::Reset();
    Input::SetWindowSize(1080, 1920);
}

TEST(InputTape, GameControllerInputReplaysToo) {
    TempDir dir;
    const auto file = dir.path() / "pad.tape";
    Input::Reset();
    auto feed = [](int f) {
        if (f == 0) Input::SetPadCount(1);
        if (f == 1) {
            Input::SetPadStick({0.6f, -0.35f});
            Input::SetPadButton(PadButton::South, true);
        }
        if (f == 2) Input::SetPadButton(PadButton::South, false);
        if (f == 3) Input::SetPadCount(0);
    };
    {
        InputRecorder rec;
        ASSERT_TRUE(rec.Open(file.string(), {}, nullptr));
        Input::SetFeedHook(&rec);
        for (int f = 0; f < 4; ++f) {
            Input::BeginFrame();
            rec.BeginFrame(f);
            feed(f);
            rec.FrameTime(1 / 60.0f);
        }
        rec.Close(4);
        Input::SetFeedHook(nullptr);
    }
    Input::Reset();
    InputPlayer tape;
    std::string err;
    ASSERT_TRUE(tape.Load(file.string(), &err)) << err;
    Input::SetFeedHook(&tape);
    tape.Start();
    struct Seen {
        int pads;
        bool southDown;
        Vec2 stick;
    } expected[] = {{1, false, {0, 0}}, {1, true, {0.53406f, -0.31153f}}, {1, false, {0.53406f, -0.31153f}}, {0, false, {0, 0}}};
    for (int f = 0; f < 4; ++f) {
        Input::BeginFrame();
        tape.Feed(f);
        Input::SetPadButton(PadButton::East, true);  // a live pad: held back during the replay
        EXPECT_EQ(Input::PadCount(), expected[f].pads) << "frame " << f;
        EXPECT_EQ(Input::GetPadButtonDown(PadButton::South), expected[f].southDown) << "frame " << f;
        EXPECT_FALSE(Input::GetPadButton(PadButton::East));
        // The stick past its dead zone: (0.6, -0.35) is 0.695 long, so 0.618 of the way out.
        EXPECT_NEAR(Input::PadStick().x, expected[f].stick.x, 1e-4) << "frame " << f;
        EXPECT_NEAR(Input::PadStick().y, expected[f].stick.y, 1e-4) << "frame " << f;
    }
    Input::SetFeedHook(nullptr);
    Input::Reset();
    const std::string head = "tarnvale-input 1\nwindow 1080 1920\n@0\n";
    struct Case {
        std::string text, expected;
    } bad[] = {
        {head + "pb 99 1\n", "tape: line 4: a controller button is 'pb BUTTON 0|1' with a button this build knows"},
        {head + "ps 2 0\n", "tape: line 4: a stick position is 'ps X Y', each -1 to 1"},
        {head + "pc -1\n", "tape: line 4: a controller count is 'pc COUNT'"},
    };
    for (const Case& c : bad) {
        InputPlayer t;
        EXPECT_FALSE(t.Parse(c.text, "tape", &err)) << c.text;
        EXPECT_EQ(err, c.expected);
    }
}

// Leaving the foreground is recorded where it happened and replayed there;
// the window's own focus changes are held back during a replay.
TEST(InputTape, FocusLossAndReturnReplayOnTheirFrames) {
    TempDir dir;
    const auto file = dir.path() / "focus.tape";
    Input::Reset();
    const bool focus[] = {true, false, false, true, true};
    {
        InputRecorder rec;
        ASSERT_TRUE(rec.Open(file.string(), {}, nullptr));
        Input::SetFeedHook(&rec);
        for (int f = 0; f < 5; ++f) {
            Input::BeginFrame();
            rec.BeginFrame(f);
            Input::SetFocus(focus[f]);  // the window says where it is every frame: changes only are written
            rec.FrameTime(1 / 60.0f);
        }
        rec.Close(5);
        Input::SetFeedHook(nullptr);
    }
    const std::string text = testutil::ReadAll(file);
    EXPECT_NE(text.find("@1\nf 0\n"), std::string::npos) << text;
    EXPECT_NE(text.find("@3\nf 1\n"), std::string::npos) << text;
    Input::Reset();
    InputPlayer tape;
    std::string err;
    ASSERT_TRUE(tape.Load(file.string(), &err)) << err;
    Input::SetFeedHook(&tape);
    tape.Start();
    for (int f = 0; f < 5; ++f) {
        Input::BeginFrame();
        tape.Feed(f);
        Input::SetFocus(!focus[f]);  // the live window: held back
        EXPECT_EQ(Input::HasFocus(), focus[f]) << "frame " << f;
    }
    Input::SetFeedHook(nullptr);
    Input::Reset();
    InputPlayer t;
    EXPECT_FALSE(t.Parse("tarnvale-input 1\nwindow 1080 1920\n@0\nf 2\n", "tape", &err));
    EXPECT_EQ(err, "tape: line 4: a focus change is 'f 0|1'");
}

TEST(InputTape, RecordingCutShortStillReplaysWhatWasWritten) {
    TempDir dir;
    const auto file = dir.path() / "cut.tape";
    Input::Reset();
    Input::SetWindowSize(1080, 1920);
    {
        InputRecorder rec;
        ASSERT_TRUE(rec.Open(file.string(), {}, nullptr));
        Input::SetFeedHook(&rec);
        for (int f = 0; f < 3; ++f) {
            Input::BeginFrame();
            rec.BeginFrame(f);
            FeedScript(f);
            rec.FrameTime(ScriptDt(f));
        }
        // Frame 3 begins, which flushes frame 2, then the process dies: the
        // recorder is never closed. Read the file as it stands now.
        Input::BeginFrame();
        rec.BeginFrame(3);
        InputPlayer tape;
        std::string err;
        ASSERT_TRUE(tape.Parse(ReadAll(file), "cut.tape", &err)) << err;
        EXPECT_FALSE(tape.complete());
        EXPECT_EQ(tape.endFrame(), 3);  // one past frame 2, the last one written
        Input::SetFeedHook(nullptr);
    }
    Input::Reset();
}

// The format's edges a hand-edited or copied recording meets: line ends
// of CR LF read as LF; a frame marker given twice keeps adding to that
// frame; the calls of a frame the replay skips are dropped, not fed late.
TEST(InputTape, LineEndsRepeatedMarkersAndSkippedFrames) {
    // Which pointer events each frame of `frames` gets from `text`.
    auto play = [](const std::string& text, std::initializer_list<int> frames) {
        std::vector<std::string> got;
        InputPlayer tape;
        std::string err;
        if (!tape.Parse(text, "tape", &err)) return std::vector<std::string>{err};
        Input::Reset();
        Input::SetFeedHook(&tape);
        tape.Start();
        for (int f : frames) {
            Input::BeginFrame();
            tape.Feed(f);
            std::string line = "@" + std::to_string(f);
            for (const PointerEvent& p : Input::PointerEvents())
                line += " " + std::string(1, "dmu"[int(p.type)]) + std::to_string(int(p.position.x));
            got.push_back(line);
        }
        Input::SetFeedHook(nullptr);
        Input::Reset();
        return got;
    };
    const std::string lf = "tarnvale-input 1\nset seed 3\nwindow 1080 1920\n@0\np d 1 10 10\n@2\np m 1 20 10\n"
                           "@4\np u 1 30 10\nend 5\n";
    std::string crlf;
    for (char c : lf) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    const std::vector<std::string> all = {"@0 d10", "@1", "@2 m20", "@3", "@4 u30"};
    EXPECT_EQ(play(lf, {0, 1, 2, 3, 4}), all);
    EXPECT_EQ(play(crlf, {0, 1, 2, 3, 4}), all);
    {
        InputPlayer tape;
        std::string err;
        ASSERT_TRUE(tape.Parse(crlf, "tape", &err)) << err;
        ASSERT_NE(tape.Setting("seed"), nullptr);
        EXPECT_EQ(*tape.Setting("seed"), "3") << "no CR left on a value";
        EXPECT_EQ(tape.endFrame(), 5);
    }
    // The same frame twice: its calls in the order written.
    const std::string twice = "tarnvale-input 1\nwindow 1080 1920\n@1\np d 1 10 10\n@1\np m 1 20 10\n@2\n";
    EXPECT_EQ(play(twice, {0, 1, 2}), (std::vector<std::string>{"@0", "@1 d10 m20", "@2"}));
    // Frames 1 to 3 skipped: the move of frame 2 is gone, frame 4 gets its own.
    EXPECT_EQ(play(lf, {0, 4}), (std::vector<std::string>{"@0 d10", "@4 u30"}));
}

TEST(InputTape, BadRecordingsNameTheirFirstBadLine) {
    const std::string head = "tarnvale-input 1\nwindow 1080 1920\n";
    struct Case {
        std::string text, expected;
    } cases[] = {
        {"", "tape: line 1: not a tarnvale input recording"},
        {"PNG\x89 junk\n", "tape: line 1: not a tarnvale input recording"},
        {"tarnvale-input 9\n", "tape: line 1: recording format version 9; this build reads version 1"},
        {"tarnvale-input 1\n@0\n", "tape: the window line is missing"},
        {head + "@0\np d 1 10\n", "tape: line 4: a pointer event is 'p d|m|u ID X Y'"},
        {head + "@0\np x 1 10 10\n", "tape: line 4: a pointer event is 'p d|m|u ID X Y'"},
        {head + "@0\np d 1 nan 10\n", "tape: line 4: a pointer event is 'p d|m|u ID X Y'"},
        {head + "@0\np d -1 10 10\n", "tape: line 4: a pointer event is 'p d|m|u ID X Y'"},
        {head + "@0\np d 1 1e30 10\n", "tape: line 4: a pointer event is 'p d|m|u ID X Y'"},
        {head + "@0\nk 999 1\n", "tape: line 4: a key is 'k KEY 0|1' with a key this build knows"},
        {head + "@0\ndt 0\n", "tape: line 4: a frame time is 'dt SECONDS', above 0 and at most 1"},
        {head + "@0\nws 0 960\n", "tape: line 4: a window size change is 'ws WIDTH HEIGHT'"},
        {head + "p d 1 10 10\n", "tape: line 3: 'p' before the first frame marker"},
        {head + "@5\n@4\n", "tape: line 4: frame 4 comes after frame 5"},
        {head + "@x\n", "tape: line 3: a frame marker is '@FRAME'"},
        {head + "@0\nset seed 1\n", "tape: line 4: settings come before the first frame"},
        {"tarnvale-input 1\nset seed 1\nset seed 2\n", "tape: line 3: setting 'seed' given twice"},
        {head + "@0\nrm -rf /\n", "tape: line 4: unknown line 'rm'"},
        {head + "@9\nend 3\n", "tape: line 4: the run ends before its last frame"},
        {head + "end 3\n@4\n", "tape: line 4: text after the end line"},
    };
    for (const Case& c : cases) {
        InputPlayer tape;
        std::string err;
        EXPECT_FALSE(tape.Parse(c.text, "tape", &err)) << c.text;
        EXPECT_EQ(err, c.expected) << c.text;
    }
    {
        // Many settings are checked for a repeat in one pass: the repeat of
        // the first of 200,000 is found on the line after them.
        std::string many = "tarnvale-input 1\n";
        for (int i = 0; i < 200'000; ++i) many += "set s" + std::to_string(i) + " 1\n";
        many += "set s0 2\n";
        InputPlayer tape;
        std::string err;
        EXPECT_FALSE(tape.Parse(many, "tape", &err));
        EXPECT_EQ(err, "tape: line 200002: setting 's0' given twice");
    }
    {
        // A stop asked for while a long recording is read ends the reading.
        std::string tapeText = "tarnvale-input 1\nwindow 1080 1920\n@0\n";
        for (int i = 0; i < 10'000; ++i) tapeText += "p m 1 10 10\n";
        Application::RequestQuit();
        InputPlayer tape;
        std::string err;
        const bool read = tape.Parse(tapeText, "tape", &err);
        Application::ClearQuit();
        EXPECT_FALSE(read);
        EXPECT_EQ(err, "tape: line 4096: stopped: the game is quitting");
    }
    {
        // A recording holds a bounded number of calls: up to the bound it
        // plays, one more is refused on the line that passes it.
        std::string tapeText = "tarnvale-input 1\nwindow 1080 1920\n@0\n";
        tapeText.reserve(tapeText.size() + (InputPlayer::kMaxCalls + 1) * 6);
        for (size_t i = 0; i < InputPlayer::kMaxCalls; ++i) tapeText += "k 1 1\n";
        InputPlayer tape;
        std::string err;
        EXPECT_TRUE(tape.Parse(tapeText, "tape", &err)) << err;
        tapeText += "k 1 0\n";
        EXPECT_FALSE(tape.Parse(tapeText, "tape", &err));
        EXPECT_EQ(err, "tape: line " + std::to_string(InputPlayer::kMaxCalls + 4) + ": more than " +
                           std::to_string(InputPlayer::kMaxCalls) + " calls: a recording holds at most that many");
    }
    InputPlayer tape;
    std::string err;
    EXPECT_FALSE(tape.Load("/nonexistent/run.tape", &err));
    EXPECT_EQ(err, "the recording /nonexistent/run.tape: cannot be read (No such file or directory)");
}
