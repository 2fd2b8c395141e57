/*
 * Writes the calls fed into Input to a text tape, one line per call, and plays such a tape back.
 * The recorder prints calls under the marker of their frame, and a frame time only when it
 * changes. The player reads and checks the whole tape first, packing calls into small entries in
 * frame order. After Start, FrameDt and Feed walk the entries with cursors that only move forward,
 * so frames must be asked for in rising order. Replayed calls go through the same Input methods as
 * live ones, with feeding_ set while they run.
 */
#include "engine/platform/InputTape.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <unordered_set>
#include <sys/stat.h>

#include "engine/core/File.h"
#include "engine/core/Text.h"
#include "engine/platform/AppName.h"
#include "engine/platform/Application.h"

namespace eng {

namespace {
constexpr const char* kMagic = TV_APP_ID "-input";  // the application's id (AppName.h)
constexpr int kVersion = 1;
constexpr long long kMaxFileBytes = 256ll << 20;  // hours of play are a few MB
constexpr float kMaxCoordinate = 1e6f;
// Has to stay within 16 bits, because Pack stores the id in a uint16_t.
constexpr int kMaxPointerId = 1000;
constexpr int kMaxWindowSide = 16384;

// ReadCall maps these letters back, so the two must change together; it refuses '?'.
char PointerCode(PointerEvent::Type t) {
    switch (t) {
        case PointerEvent::Type::Down: return 'd';
        case PointerEvent::Type::Move: return 'm';
        case PointerEvent::Type::Up: return 'u';
    }
    return '?';
}

// Settings are written unquoted between spaces. A blank inside a value, or an empty one, would
// change the word count of the line, and Parse would refuse the tape.
bool SingleWord(const std::string& s) {
    if (s.empty()) return false;
    for (char c : s)
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') return false;
    return true;
}

// The words are views into the caller's text and live no longer than it does. A run of blanks
// separates like a single one, and trailing blanks add no empty word.
std::vector<std::string_view> Words(std::string_view line) {
    std::vector<std::string_view> out;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        size_t j = i;
        while (j < line.size() && line[j] != ' ' && line[j] != '\t') ++j;
        if (j > i) out.push_back(line.substr(i, j - i));
        i = j;
    }
    return out;
}

// The whole word has to be the number: "12x" stops at the x and fails. After a false, out may hold
// a value outside the range, so callers use it only on true.
bool ToInt(std::string_view w, long long lo, long long hi, long long& out) {
    auto r = std::from_chars(w.data(), w.data() + w.size(), out);
    return r.ec == std::errc() && r.ptr == w.data() + w.size() && out >= lo && out <= hi;
}

// As the recorder prints them ("%.9g": "540", "0.0166666675", "1.5e-07");
// strtof alone would take "0x10", "inf" and "nan" too.
bool ToFloat(std::string_view w, float limit, float& out) {
    if (!IsDecimalNumber(w, true)) return false;
    std::string s(w);  // strtof needs a terminated string
    char* end = nullptr;
    // strtof sets errno on a value out of range, such as 1e999, but never clears it; an old error
    // would otherwise refuse a good number.
    errno = 0;
    out = std::strtof(s.c_str(), &end);
    return errno == 0 && end == s.c_str() + s.size() && std::isfinite(out) && std::fabs(out) <= limit;
}
}  // namespace

// ---- recording ------------------------------------------------------------------

InputRecorder::~InputRecorder() {
    // Without Close the tape gets no end line. Parse still takes it, and works out the length from
    // the last frame marker.
    if (file_) std::fclose(file_);
}

bool InputRecorder::Open(const std::string& path, const TapeSettings& settings, std::string* error) {
    // Checked before fopen, whose "w" mode empties an existing file: a bad setting leaves an older
    // recording at this path untouched.
    for (const auto& [name, value] : settings) {
        if (!SingleWord(name) || !SingleWord(value)) {
            if (error) *error = "recording setting '" + name + "' must be a single word with a single-word value";
            return false;
        }
    }
    file_ = std::fopen(path.c_str(), "w");
    if (!file_) {
        if (error) *error = "cannot write the recording " + path + ": " + std::strerror(errno);
        return false;
    }
    path_ = path;
    writeErrno_ = 0;
    std::fprintf(file_, "%s %d\n", kMagic, kVersion);
    for (const auto& [name, value] : settings) std::fprintf(file_, "set %s %s\n", name.c_str(), value.c_str());
    // The hook hears only of size changes, so the size at the start has to be written here.
    Vec2 ws = Input::WindowSize();
    std::fprintf(file_, "window %d %d\n", int(ws.x), int(ws.y));
    CheckWrite(std::fflush(file_) == 0);
    frame_ = 0;
    // Neither -1 can match a real frame or a positive frame time, so the first FrameTime writes
    // both a marker and a dt line.
    markedFrame_ = -1;
    dt_ = -1;
    return true;
}

// Sets the number that the next marker carries, so it has to be called before the frame's input is
// fed; otherwise those calls land under the frame before. Frames that wrote nothing cost no flush.
void InputRecorder::BeginFrame(int frame) {
    if (!file_) return;
    if (dirty_) {  // what the last frame fed is on disk before this one runs
        CheckWrite(std::fflush(file_) == 0);
        dirty_ = false;
    }
    frame_ = frame;
}

void InputRecorder::FrameTime(float dt) {
    if (!file_) return;
    if (dt != dt_) {
        dt_ = dt;
        MarkFrame();
        // Nine significant digits bring a finite float back exactly, so the replay steps by the
        // same time as the recorded run.
        std::fprintf(file_, "dt %.9g\n", double(dt));
        dirty_ = true;
    }
}

// Written only when a frame has something to say: with input in frames 3 and 7 alone, the tape has
// @3 and @7 and nothing for those between. Calls of one frame share its marker.
void InputRecorder::MarkFrame() {
    if (markedFrame_ == frame_) return;
    markedFrame_ = frame_;
    std::fprintf(file_, "@%d\n", frame_);
}

// Returns true in every case, so recording never changes what the game receives.
bool InputRecorder::OnFeed(const InputFeed& f) {
    if (!file_) return true;
    MarkFrame();
    switch (f.kind) {
        case InputFeed::Kind::Key:
            // The enum's number goes into the file, so reordering Key, or adding a key in the
            // middle, changes what existing tapes mean. The same holds for PadButton below.
            std::fprintf(file_, "k %d %d\n", int(f.key), f.down ? 1 : 0);
            break;
        case InputFeed::Kind::Pointer:
            std::fprintf(file_, "p %c %d %.9g %.9g\n", PointerCode(f.pointer.type), f.pointer.pointerId,
                         double(f.pointer.position.x), double(f.pointer.position.y));
            break;
        case InputFeed::Kind::MouseDelta:
            std::fprintf(file_, "md %.9g %.9g\n", double(f.value.x), double(f.value.y));
            break;
        case InputFeed::Kind::WindowSize:
            std::fprintf(file_, "ws %d %d\n", int(f.value.x), int(f.value.y));
            break;
        case InputFeed::Kind::PadButton:
            std::fprintf(file_, "pb %d %d\n", int(f.button), f.down ? 1 : 0);
            break;
        case InputFeed::Kind::PadStick:
            std::fprintf(file_, "ps %.9g %.9g\n", double(f.value.x), double(f.value.y));
            break;
        case InputFeed::Kind::PadCount:
            std::fprintf(file_, "pc %d\n", f.count);
            break;
        case InputFeed::Kind::Focus:
            std::fprintf(file_, "f %d\n", f.down ? 1 : 0);
            break;
    }
    dirty_ = true;
    return true;
}

// Keeps the first failure, since later ones tend to follow from it, and Close reports it. EIO
// stands in when errno is 0, because 0 here means that nothing failed.
void InputRecorder::CheckWrite(bool ok) {
    if (!ok && writeErrno_ == 0) writeErrno_ = errno != 0 ? errno : EIO;
}

bool InputRecorder::Close(int frames, std::string* error) {
    if (!file_) return true;
    std::fprintf(file_, "end %d\n", frames);
    // The fprintf results are not looked at one by one; the stream's error flag stays set after a
    // failed write, so ferror finds it here.
    CheckWrite(std::fflush(file_) == 0 && !std::ferror(file_));
    CheckWrite(std::fclose(file_) == 0);
    // Keeps the destructor from closing the file again, and makes later feeds and a second Close
    // do nothing.
    file_ = nullptr;
    if (writeErrno_ == 0) return true;
    if (error) *error = "cannot write the recording " + path_ + ": " + std::strerror(writeErrno_);
    return false;
}

// ---- replay ---------------------------------------------------------------------

InputPlayer::Entry InputPlayer::Pack(int frame, const InputFeed& f) {
    Entry e{int32_t(frame), f.kind, 0, 0, f.value.x, f.value.y};
    switch (f.kind) {
        case InputFeed::Kind::Key: e.flag = f.down, e.code = uint16_t(f.key); break;
        case InputFeed::Kind::Pointer:
            e.flag = uint8_t(f.pointer.type), e.code = uint16_t(f.pointer.pointerId);
            e.x = f.pointer.position.x, e.y = f.pointer.position.y;
            break;
        case InputFeed::Kind::PadButton: e.flag = f.down, e.code = uint16_t(f.button); break;
        case InputFeed::Kind::PadCount: e.code = uint16_t(f.count); break;
        case InputFeed::Kind::Focus: e.flag = f.down; break;
        case InputFeed::Kind::MouseDelta:
        case InputFeed::Kind::WindowSize:
        case InputFeed::Kind::PadStick: break;
    }
    return e;
}

// Fields that the kind does not use keep the defaults of InputFeed.
InputFeed InputPlayer::Unpack(const Entry& e) {
    InputFeed f{e.kind};
    switch (e.kind) {
        case InputFeed::Kind::Key: f.down = e.flag != 0, f.key = Key(e.code); break;
        case InputFeed::Kind::Pointer: f.pointer = {PointerEvent::Type(e.flag), int(e.code), Vec2(e.x, e.y)}; break;
        case InputFeed::Kind::PadButton: f.down = e.flag != 0, f.button = PadButton(e.code); break;
        case InputFeed::Kind::PadCount: f.count = int(e.code); break;
        case InputFeed::Kind::Focus: f.down = e.flag != 0; break;
        case InputFeed::Kind::MouseDelta:
        case InputFeed::Kind::WindowSize:
        case InputFeed::Kind::PadStick: f.value = Vec2(e.x, e.y); break;
    }
    return f;
}

namespace {

// One call line of a frame (pointer, key, mouse, window size, pad, focus)
// into `feed`; false with `why` when the line is not what its kind says, or
// of no kind this build knows.
bool ReadCall(const std::vector<std::string_view>& w, InputFeed& feed, std::string& why) {
    // Needs at least one word; Parse skips blank lines before calling. Each branch checks the
    // whole line before it writes to feed, so a refused line leaves feed as it was.
    const std::string_view kind = w[0];
    if (kind == "p") {
        long long id = 0;
        float x = 0, y = 0;
        if (w.size() != 5 || w[1].size() != 1 || !ToInt(w[2], 0, kMaxPointerId, id) ||
            !ToFloat(w[3], kMaxCoordinate, x) || !ToFloat(w[4], kMaxCoordinate, y))
            return why = "a pointer event is 'p d|m|u ID X Y'", false;
        PointerEvent::Type t;
        switch (w[1][0]) {
            case 'd': t = PointerEvent::Type::Down; break;
            case 'm': t = PointerEvent::Type::Move; break;
            case 'u': t = PointerEvent::Type::Up; break;
            default: return why = "a pointer event is 'p d|m|u ID X Y'", false;
        }
        feed.kind = InputFeed::Kind::Pointer;
        feed.pointer = {t, int(id), Vec2(x, y)};
    } else if (kind == "k") {
        // Keys start at 1 because 0 is Key::Unknown, which SetKey ignores. Buttons further down
        // start at 0, where South is a real one.
        long long key = 0, down = 0;
        if (w.size() != 3 || !ToInt(w[1], 1, int(Key::Count) - 1, key) || !ToInt(w[2], 0, 1, down))
            return why = "a key is 'k KEY 0|1' with a key this build knows", false;
        feed.kind = InputFeed::Kind::Key;
        feed.key = Key(key);
        feed.down = down == 1;
    } else if (kind == "md") {
        float x = 0, y = 0;
        if (w.size() != 3 || !ToFloat(w[1], kMaxCoordinate, x) || !ToFloat(w[2], kMaxCoordinate, y))
            return why = "mouse motion is 'md DX DY'", false;
        feed.kind = InputFeed::Kind::MouseDelta;
        feed.value = Vec2(x, y);
    } else if (kind == "ws") {
        long long ww = 0, wh = 0;
        if (w.size() != 3 || !ToInt(w[1], 1, kMaxWindowSide, ww) || !ToInt(w[2], 1, kMaxWindowSide, wh))
            return why = "a window size change is 'ws WIDTH HEIGHT'", false;
        feed.kind = InputFeed::Kind::WindowSize;
        feed.value = Vec2(float(ww), float(wh));
    } else if (kind == "pb") {
        long long b = 0, down = 0;
        if (w.size() != 3 || !ToInt(w[1], 0, int(PadButton::Count) - 1, b) || !ToInt(w[2], 0, 1, down))
            return why = "a controller button is 'pb BUTTON 0|1' with a button this build knows", false;
        feed.kind = InputFeed::Kind::PadButton;
        feed.button = PadButton(b);
        feed.down = down == 1;
    } else if (kind == "ps") {
        float x = 0, y = 0;
        if (w.size() != 3 || !ToFloat(w[1], 1.0f, x) || !ToFloat(w[2], 1.0f, y))
            return why = "a stick position is 'ps X Y', each -1 to 1", false;
        feed.kind = InputFeed::Kind::PadStick;
        feed.value = Vec2(x, y);
    } else if (kind == "pc") {
        long long n = 0;
        if (w.size() != 2 || !ToInt(w[1], 0, 64, n)) return why = "a controller count is 'pc COUNT'", false;
        feed.kind = InputFeed::Kind::PadCount;
        feed.count = int(n);
    } else if (kind == "f") {
        long long on = 0;
        if (w.size() != 2 || !ToInt(w[1], 0, 1, on)) return why = "a focus change is 'f 0|1'", false;
        feed.kind = InputFeed::Kind::Focus;
        feed.down = on == 1;
    } else {
        why = "unknown line '" + std::string(kind) + "'";
        return false;
    }
    return true;
}

}  // namespace

// Parse copies the settings and packs the calls, so nothing points into the local text once this
// returns.
bool InputPlayer::Load(const std::string& path, std::string* error) {
    std::string text, why;
    if (!ReadFile(path, text, &why, kMaxFileBytes)) {
        if (error) *error = "the recording " + why;
        return false;
    }
    return Parse(text, path, error);
}

// The whole recording in one pass: the rules that hold between lines
// (settings before the first frame marker, rising frames, one end line) read
// together here; each call line is read by ReadCall.
bool InputPlayer::Parse(std::string_view text, std::string_view name, std::string* error) {
    // Starts from nothing, so one player can load several tapes. After a failure the lines read so
    // far remain, and only the false result tells that apart from a tape without an end line:
    // complete_ is false in both cases.
    settings_.clear();
    entries_.clear();
    dts_.clear();
    window_ = Vec2(1080, 1920);
    endFrame_ = 0;
    complete_ = false;
    next_ = nextDt_ = 0;

    int lineNo = 0;
    // Always returns false, so that a check can report and leave in one statement.
    auto fail = [&](const std::string& what) {
        // What it quotes of the line may hold any byte: shown escaped, whole.
        if (error) *error = std::string(name) + ": line " + std::to_string(lineNo) + ": " + Printable(what);
        return false;
    };
    // Room for every line that may be a call, at once: growing by doubling
    // would hold twice what a long recording needs.
    const size_t lines = size_t(std::count(text.begin(), text.end(), '\n')) + 1;
    // Asks for the block of an earlier tape to be let go first, so that reserve need not hold the
    // old and the new one together.
    entries_.shrink_to_fit();
    entries_.reserve(std::min(lines, kMaxCalls));
    int frame = -1;  // no frame marker yet
    bool sawWindow = false, sawEnd = false;
    std::unordered_set<std::string_view> settingNames;  // views into `text`
    size_t pos = 0;
    // The second condition sends an empty text through once, where it fails the header check
    // instead of passing as an empty tape.
    while (pos < text.size() || lineNo == 0) {
        size_t eol = text.find('\n', pos);
        std::string_view line = text.substr(pos, eol == std::string_view::npos ? text.size() - pos : eol - pos);
        pos = eol == std::string_view::npos ? text.size() : eol + 1;
        ++lineNo;
        // A long recording is read in a while: a stop asked for meanwhile ends it.
        if (lineNo % 4096 == 0 && Application::QuitRequested()) return fail("stopped: the game is quitting");
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        auto w = Words(line);
        if (lineNo == 1) {
            long long v = 0;
            if (w.size() != 2 || w[0] != kMagic) return fail(std::string("not a ") + app::kId + " input recording");
            if (!ToInt(w[1], 0, 1 << 30, v) || v != kVersion)
                return fail("recording format version " + std::string(w[1]) + "; this build reads version " +
                            std::to_string(kVersion));
            continue;
        }
        if (w.empty()) continue;
        if (sawEnd) return fail("text after the end line");
        const std::string_view kind = w[0];
        // Extra words are refused as well as missing ones, so a damaged line is not half
        // understood.
        auto needWords = [&](size_t n) { return w.size() == n; };
        if (kind == "set") {
            if (!needWords(3)) return fail("a setting is 'set NAME VALUE'");
            if (frame >= 0) return fail("settings come before the first frame");
            // A set of the names seen, not a search of the list: a file of many
            // settings is read in one pass.
            if (!settingNames.insert(w[1]).second) return fail("setting '" + std::string(w[1]) + "' given twice");
            settings_.emplace_back(std::string(w[1]), std::string(w[2]));
        } else if (kind == "window") {
            long long ww = 0, wh = 0;
            if (!needWords(3) || !ToInt(w[1], 1, kMaxWindowSide, ww) || !ToInt(w[2], 1, kMaxWindowSide, wh))
                return fail("the window line is 'window WIDTH HEIGHT' in pixels");
            if (frame >= 0 || sawWindow) return fail("one window line, before the first frame");
            window_ = Vec2(float(ww), float(wh));
            sawWindow = true;
        } else if (kind[0] == '@') {
            long long f = 0;
            if (!needWords(1) || !ToInt(kind.substr(1), 0, 1ll << 30, f)) return fail("a frame marker is '@FRAME'");
            // The limit of 2^30 above lets the value fit an int. An equal number passes, so a
            // marker may repeat its frame; only going back is refused.
            if (int(f) < frame) return fail("frame " + std::to_string(f) + " comes after frame " + std::to_string(frame));
            frame = int(f);
        } else if (kind == "end") {
            long long f = 0;
            if (!needWords(2) || !ToInt(w[1], 0, 1ll << 30, f)) return fail("the end line is 'end FRAMES'");
            // The end line holds a count while markers count from 0: a run whose last marker is
            // @99 normally ends with 'end 100'.
            if (int(f) < frame) return fail("the run ends before its last frame");
            endFrame_ = int(f);
            sawEnd = true;
        } else {
            if (frame < 0) return fail(std::string("'").append(kind).append("' before the first frame marker"));
            // The kind is only a start value; ReadCall sets the real one.
            InputFeed feed{InputFeed::Kind::Key};
            if (kind == "dt") {
                float dt = 0;
                if (!needWords(2) || !ToFloat(w[1], 1.0f, dt) || dt <= 0)
                    return fail("a frame time is 'dt SECONDS', above 0 and at most 1");
                // Frame times go to their own list with their own cursor, so they use up none of
                // the kMaxCalls entries.
                dts_.emplace_back(frame, dt);
                continue;
            } else if (std::string why; !ReadCall(w, feed, why)) {
                return fail(why);
            }
            // Each call takes one line, so with this limit the list never outgrows the room
            // reserved above.
            if (entries_.size() == kMaxCalls)
                return fail("more than " + std::to_string(kMaxCalls) + " calls: a recording holds at most that many");
            entries_.push_back(Pack(frame, feed));
        }
    }
    // Pointer positions are pixels of this window, so without its size they could not be placed.
    // The recorder writes the line before any frame.
    if (!sawWindow) {
        lineNo = 0;
        if (error) *error = std::string(name) + ": the window line is missing";
        return false;
    }
    complete_ = sawEnd;
    // A tape that breaks off after marker @41 counts as 42 frames; one with no marker at all gives
    // 0.
    if (!sawEnd) endFrame_ = frame + 1;
    return true;
}

// Parse refuses repeated names, so the first match is the only one. The pointer is good until the
// next Parse clears the list; null means the tape has no such setting.
const std::string* InputPlayer::Setting(std::string_view name) const {
    for (const auto& [k, v] : settings_)
        if (k == name) return &v;
    return nullptr;
}

// Rewinds both cursors, so a loaded tape can be played again from the top. Frames before the first
// dt line run at 1/60 s.
void InputPlayer::Start() {
    next_ = nextDt_ = 0;
    dt_ = 1.0f / 60.0f;
    // Marks the call as the replay's own, to tell it from live input that is held back.
    feeding_ = true;
    Input::SetWindowSize(int(window_.x), int(window_.y));
    feeding_ = false;
}

// Takes every change up to this frame, and the last one wins, so a skipped frame loses no change.
// With 0.016 set at frame 0 and 0.033 at frame 30, frame 29 gets 0.016 and frame 30 onwards 0.033.
float InputPlayer::FrameDt(int frame) {
    while (nextDt_ < dts_.size() && dts_[nextDt_].first <= frame) dt_ = dts_[nextDt_++].second;
    return dt_;
}

void InputPlayer::Feed(int frame) {
    feeding_ = true;
    // Stops at the first entry of a later frame and leaves the cursor there for the next call. A
    // second Feed of the same frame finds nothing left, so no call is played twice.
    while (next_ < entries_.size() && entries_[next_].frame <= frame) {
        const Entry& e = entries_[next_++];
        if (e.frame < frame) continue;  // a frame skipped by the caller: its calls are gone
        const InputFeed f = Unpack(e);
        // Going through Input's own methods works out presses, releases and clamping again, so the
        // tape needs to hold only the raw calls.
        switch (f.kind) {
            case InputFeed::Kind::Key: Input::SetKey(f.key, f.down); break;
            case InputFeed::Kind::Pointer: Input::PushPointer(f.pointer.type, f.pointer.pointerId, f.pointer.position); break;
            case InputFeed::Kind::MouseDelta: Input::AddMouseDelta(f.value); break;
            case InputFeed::Kind::WindowSize: Input::SetWindowSize(int(f.value.x), int(f.value.y)); break;
            case InputFeed::Kind::PadButton: Input::SetPadButton(f.button, f.down); break;
            case InputFeed::Kind::PadStick: Input::SetPadStick(f.value); break;
            case InputFeed::Kind::PadCount: Input::SetPadCount(f.count); break;
            case InputFeed::Kind::Focus: Input::SetFocus(f.down); break;
        }
    }
    feeding_ = false;
}

}  // namespace eng
