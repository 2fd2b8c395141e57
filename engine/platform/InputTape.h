#pragma once
// InputTape: writes down every call that feeds Input during a run (pointer
// events, keys, mouse motion, window size changes, game controllers, focus) with its frame number and
// the frame times, and feeds such a recording back through the same calls, so
// a run can be played again exactly.
//
//     InputRecorder rec;                     InputPlayer tape;
//     rec.Open(path, settings, &err);        tape.Load(path, &err);
//     Input::SetFeedHook(&rec);              Input::SetFeedHook(&tape);
//     each frame, after BeginFrame:          each frame, after BeginFrame:
//         rec.BeginFrame(frame);                 tape.Feed(frame); dt = tape.FrameDt(frame);
//         ... window / bot feed Input ...
//         rec.FrameTime(dt);
//     rec.Close(frames);
//
// The file is text, one call per line:
//
//     tarnvale-input 1            format and version
//     set seed 7                  settings of the run (name, value)
//     window 1080 1920            window size at the start
//     dt 0.0166666675             frame time from this frame on: the time the game
//                                 stepped, never above 1 s
//     @120                        the calls below belong to frame 120
//     p d 1 540 1500              pointer down / m move / u up: id, x, y (window pixels)
//     k 12 1                      key (Input's Key value) down 1 / up 0
//     md 3 -2                     mouse motion in pixels
//     ws 540 960                  window size change
//     pc 1                        game controllers plugged in
//     pb 0 1                      controller button (Input's PadButton value) down 1 / up 0
//     ps 0.5 -0.25                the controller's left stick
//     f 0                         the application left the foreground (focus lost,
//                                 minimised) 0 / came back 1
//     end 3600                    frames the run lasted
//
// A recording is outside input: Load checks every line and names the first
// bad one. It holds at most kMaxCalls calls (days of play). Main thread only.
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/platform/Input.h"

namespace eng {

using TapeSettings = std::vector<std::pair<std::string, std::string>>;

class InputRecorder : public InputFeedHook {
public:
    InputRecorder() = default;
    ~InputRecorder() override;
    InputRecorder(const InputRecorder&) = delete;
    InputRecorder& operator=(const InputRecorder&) = delete;

    // Creates the file and writes the header; the window size is Input's now.
    // Setting names and values must be single words.
    bool Open(const std::string& path, const TapeSettings& settings, std::string* error);
    bool IsOpen() const { return file_ != nullptr; }
    // The calls that follow belong to `frame` (frames in order).
    void BeginFrame(int frame);
    // The current frame lasts `dt` seconds (written when it changes).
    void FrameTime(float dt);
    // Writes the end line and closes the file. A recorder destroyed without
    // Close leaves what it wrote so far (flushed every frame that had calls).
    // False, with "cannot write the recording PATH: REASON", when any of it
    // could not be written or the file not closed (a full disk).
    bool Close(int frames, std::string* error = nullptr);
    bool OnFeed(const InputFeed& feed) override;

private:
    void MarkFrame();
    void CheckWrite(bool ok);
    std::FILE* file_ = nullptr;
    std::string path_;
    int writeErrno_ = 0;  // the first failed write's reason
    int frame_ = 0;
    int markedFrame_ = -1;
    float dt_ = -1;
    bool dirty_ = false;
};

class InputPlayer : public InputFeedHook {
public:
    static constexpr size_t kMaxCalls = size_t(1) << 22;

    // Reads and checks a recording. False with "<path>: line N: what" (or
    // why the file cannot be read) on a fault.
    bool Load(const std::string& path, std::string* error);
    // The same from text; `name` stands for the file in messages.
    bool Parse(std::string_view text, std::string_view name, std::string* error);

    // The value of a setting, or null.
    const std::string* Setting(std::string_view name) const;
    Vec2 windowSize() const { return window_; }
    // Frames the recorded run lasted.
    int endFrame() const { return endFrame_; }
    // False when the recording has no end line (the run was cut short);
    // endFrame is then one past its last frame.
    bool complete() const { return complete_; }

    // Sets the recorded window size (call once before the first frame).
    void Start();
    // Feeds Input the calls of `frame`; frames must come in order.
    void Feed(int frame);
    // The recorded frame time of `frame` (frames in order).
    float FrameDt(int frame);
    // Live calls (the window's own input) are dropped while a replay runs.
    bool OnFeed(const InputFeed&) override { return feeding_; }

private:
    // One call, packed: a long recording holds millions of them.
    struct Entry {
        int32_t frame;
        InputFeed::Kind kind;
        uint8_t flag;   // a key's or a button's down, a pointer event's type
        uint16_t code;  // the key, the button, the pointer id, the controller count
        float x, y;     // a position, a motion, a size or the stick
    };
    static Entry Pack(int frame, const InputFeed& feed);
    static InputFeed Unpack(const Entry& e);
    TapeSettings settings_;
    Vec2 window_{1080, 1920};
    std::vector<Entry> entries_;
    std::vector<std::pair<int, float>> dts_;  // frame, dt from then on
    int endFrame_ = 0;
    bool complete_ = false;
    size_t next_ = 0, nextDt_ = 0;
    float dt_ = 1.0f / 60.0f;
    bool feeding_ = false;
};

}  // namespace eng
