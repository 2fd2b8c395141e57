/*
 * Fills a RunOptions from the command line, and turns the query of a web address into arguments of
 * the same form. Both paths share one table of options, AddOptions: ParseCommandLine parses
 * against it, while QueryArguments just looks names up in it and parses nothing. The validators
 * run during the parse; an empty string from one means the value is accepted, and other text is
 * the error the user reads. Some also rewrite the value, and those must be attached with
 * transform, because CLI11's check throws the rewriting away.
 */
#include "app/CommandLine.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "engine/core/Text.h"
#include "engine/platform/Paths.h"
#include "game/UI/UiDemo.h"

namespace tv {

namespace cli {
namespace {

// What the user typed, quoted, cut to a readable length, control bytes shown.
std::string Quote(const std::string& s) {
    // Counts bytes before control bytes are made visible, so the result can be longer. A text of
    // 24 bytes stays whole; one of 25 becomes its first 24 and "...".
    constexpr size_t kMax = 24;
    return "'" + eng::Printable(s.size() > kMax ? s.substr(0, kMax) + "..." : s) + "'";
}

// A number as a person writes it: 86400, 0.5, 1e+06 -> 1000000.
std::string Show(double v) {
    char buf[32];
    // %g turns to an exponent once the number has more digits than the precision, so plain %g
    // would print 1e7 as 1e+07 and 15 digits give 10000000. With 17 digits, 0.1 would show its
    // binary rounding.
    std::snprintf(buf, sizeof buf, "%.15g", v);
    return buf;
}

}  // namespace

// Both ends are allowed: Number(0, 1) takes 0 and 1 and refuses 1.5. The lambda copies the limits
// and the text because the validator outlives this call. The value is left as typed, so check is
// enough to attach it.
CLI::Validator Number(double lo, double hi) {
    const std::string want = "a number from " + Show(lo) + " to " + Show(hi);
    return CLI::Validator(
        [lo, hi, want](std::string& s) -> std::string {
            // Plain decimal only: strtod alone would take " 5", "0x10" and "1e3".
            if (!eng::IsDecimalNumber(s)) return Quote(s) + " is not " + want;
            // strtod sets errno on a range error but doesn't clear it on success; a value left
            // from an earlier call would refuse a good number.
            errno = 0;
            const double v = std::strtod(s.c_str(), nullptr);
            if (!std::isfinite(v) || errno == ERANGE || v < lo || v > hi)
                return Quote(s) + " is not " + want;
            return {};
        },
        "NUMBER " + Show(lo) + "-" + Show(hi));
}

CLI::Validator Integer(int64_t lo, int64_t hi) {
    const std::string want = "a whole number from " + std::to_string(lo) + " to " + std::to_string(hi);
    return CLI::Validator(
        [lo, hi, want](std::string& s) -> std::string {
            // The dot needs its own test, since the decimal check also serves fractions in Number.
            // strtoll would stop at the dot and read 2.7 as 2.
            if (s.find('.') != std::string::npos || !eng::IsDecimalNumber(s)) return Quote(s) + " is not " + want;
            errno = 0;
            const long long v = std::strtoll(s.c_str(), nullptr, 10);
            // On overflow strtoll returns the nearest limit of its type, which would pass the
            // range test if lo or hi were that limit. ERANGE tells the two apart.
            if (errno == ERANGE || v < lo || v > hi)
                return Quote(s) + " is not " + want;
            s = std::to_string(v);  // the parser would read "010" as octal
            return {};
        },
        "INT " + std::to_string(lo) + "-" + std::to_string(hi));
}

// Separate from Integer because a seed may use all 64 bits, and the upper half of that range
// doesn't fit the signed type used there. It rewrites the value, so attach it with transform.
CLI::Validator Seed() {
    return CLI::Validator(
        [](std::string& s) -> std::string {
            uint64_t v = 0;
            if (!eng::ParseUnsigned(s, v)) return Quote(s) + " is not a whole number from 0 to 18446744073709551615";
            s = std::to_string(v);  // the parser would read "010" as octal
            return {};
        },
        "SEED");
}

CLI::Validator OneOf(std::vector<std::string> names) {
    std::string list, choices;
    for (size_t i = 0; i < names.size(); ++i) {
        // Three names give "instant, never or simulated" in the error text and
        // "instant|never|simulated" in the help; a single name gets no separator.
        list += (i == 0 ? "" : i + 1 == names.size() ? " or " : ", ") + names[i];
        choices += (i == 0 ? "" : "|") + names[i];
    }
    return CLI::Validator(
        [names, list](std::string& s) -> std::string {
            // The match is exact, upper and lower case included.
            for (const auto& n : names)
                if (s == n) return {};
            return Quote(s) + " is not one of " + list;
        },
        "{" + choices + "}");
}

// For files the game writes: the text alone is examined, not the disk, so a file that doesn't
// exist yet passes, and so does a path in a missing folder.
CLI::Validator FileName() {
    return CLI::Validator(
        [](std::string& s) -> std::string {
            if (s.empty()) return "needs a file name";
            // The empty case has to be handled first, because back() on an empty string is
            // undefined.
            if (s.back() == '/') return Quote(s) + " is a folder, not a file name";
            return {};
        },
        "FILE");
}

CLI::Validator Folder() {
    return CLI::Validator([](std::string& s) -> std::string { return s.empty() ? "needs a folder" : ""; }, "DIR");
}

}  // namespace cli

namespace {

std::string Footer() {
    std::string dir = eng::DefaultDataDirPath();
    // An empty path means there is no default folder, and the help then points to the option
    // instead of showing a blank.
    if (dir.empty()) dir = "(none on this system: use --data-dir)";
    return "\nControls: drag anywhere to steer (the ring appears under the finger), a short tap attacks, a fast\n"
           "flick dodges. Keyboard: arrows or WASD steer, Space or J attacks, Shift or K dodges, Escape pauses,\n"
           "goes back or closes (on the main menu it asks to quit); on menus the arrows move the focus ring and\n"
           "Enter presses the button it is on. F11 or Alt+Enter toggles fullscreen, F3 shows the frame time.\n"
           "A game controller: left stick steers, South attacks, East dodges, Start pauses; on menus the d-pad\n"
           "moves the focus, South presses, East goes back.\n"
           "\nThe profile is saved in " +
           dir +
           " unless --data-dir says otherwise;\n"
           "a --headless run without --data-dir plays on a temporary profile and touches nothing of yours.\n"
           "One game at a time per data folder: a second one started on it says so and exits with 1.\n"
           "Environment: TARNVALE_CONTENT names the content folder (default: ../share/tarnvale/content\n"
           "from the binary, or content/ beside it); SDL_GAMECONTROLLERCONFIG_FILE names a file of extra\n"
           "game controller mappings (SDL's gamecontrollerdb.txt lines).\n"
           "Exit codes: 0 done, 1 unreadable content or a failed screenshot, 2 a bad command line.";
}

// --help without CLI11's type and rule annotations: an option that takes a
// value shows one placeholder (its option text) and its description says
// the rest.
class HelpFormatter : public CLI::Formatter {
public:
    std::string make_option_opts(const CLI::Option* opt) const override {
        if (!opt->get_option_text().empty()) return " " + opt->get_option_text();
        if (opt->get_type_size() == 0) return {};
        const std::string type = opt->get_type_name();
        // CLI11 joins the type and the validators' descriptions with colons, so "TEXT:FILE" is cut
        // to "TEXT". Without a colon find gives npos and the whole name stays.
        return " " + type.substr(0, type.find(':'));
    }
};

#ifdef __EMSCRIPTEN__
constexpr const char* kHelpHint = "Add ?help=1 to the address for the options.";
#else
constexpr const char* kHelpHint = "Run 'tarnvale --help' for the options.";
#endif

// "a, b or c"
std::string Listed(const std::vector<std::string>& names) {
    std::string list;
    for (size_t i = 0; i < names.size(); ++i)
        list += (i == 0 ? "" : i + 1 == names.size() ? " or " : ", ") + names[i];
    return list;
}

}  // namespace

// The options hold references to the fields of opt, so opt must live until the parse is done. In
// cli::Number and the like, cli still means the namespace: a name before :: is looked up without
// regard to variables, so the parameter doesn't hide it.
void AddOptions(CLI::App& cli, RunOptions& opt) {
    cli.add_flag("--headless", opt.headless, "run with no window and no audio device at fixed 1/60 s frames");
    cli.add_option("--max-seconds", opt.maxSeconds, "stop after this many simulated seconds (0: no limit)")
        ->option_text("SECONDS")
        ->check(cli::Number(0, 1e7));
    // The callback runs when a seed is given, so seedGiven can tell a seed equal to the field's
    // default from no seed at all.
    cli.add_option("--seed", opt.seed, "seed of the random numbers (default: from the clock, printed at start)")
        ->option_text("N")
        ->transform(cli::Seed())
        ->each([&opt](const std::string&) { opt.seedGiven = true; });
    cli.add_option("--data-dir", opt.dataDir, "folder of the saved profile (prefs.db)")
        ->option_text("DIR")
        ->check(cli::Folder());
    auto* arena = cli.add_flag("--arena", opt.arena, "the test arena with waves of enemies instead of the level");
    auto* arenaBot = cli.add_flag("--autoplay-arena", opt.autoplayArena,
                                  "a bot fights in the arena through the joystick (taps, drags, flicks)");
    auto* autoplay = cli.add_flag("--autoplay", opt.autoplay,
                                  "a bot plays the levels through the joystick and the on-screen buttons");
    cli.add_option("--levels", opt.levels, "stop after this many level results")
        ->option_text("N")
        ->transform(cli::Integer(1, 1000000));
    cli.add_option("--until-level", opt.untilLevel, "stop once this level is won")
        ->option_text("N")
        ->transform(cli::Integer(1, 1000000));
    cli.add_option("--bot-x3", opt.botX3, "the bot's chance of watching the video for three times the coins (0.5)")
        ->option_text("P")
        ->check(cli::Number(0, 1))
        ->needs(autoplay);
    // -1 is inside the range because it stands for taking every revive offered.
    cli.add_option("--bot-revives", opt.botRevives, "revives by video the bot takes in one attempt (1; -1: all)")
        ->option_text("N")
        ->transform(cli::Integer(-1, 1000))
        ->needs(autoplay);
    cli.add_flag("--bot-no-heroes", opt.botNoHeroes, "the bot buys no heroes (it keeps the one it starts with)")
        ->needs(autoplay);
    cli.add_option("--report", opt.report, "write one JSON line per finished level, then the totals")
        ->option_text("FILE")
        ->check(cli::FileName());
    auto* record = cli.add_option("--record", opt.record, "write the run's input, frame by frame, to this file")
                       ->option_text("FILE")
                       ->check(cli::FileName());
    auto* replay = cli.add_option("--replay", opt.replay, "play a recording instead of the bot or the mouse")
                       ->option_text("FILE")
                       ->check(CLI::ExistingFile);
    // A replay supplies the input itself, so it can't be combined with a bot or a new recording.
    // CLI11 applies an exclusion in both directions, so each pair is stated once; every call
    // returns replay, which lets them chain.
    replay->excludes(autoplay)->excludes(arenaBot)->excludes(record);
    autoplay->excludes(arenaBot);
    autoplay->excludes(arena);
    // The help text and the check both take their names from UiDemo, so a new screen appears in
    // the two together.
    cli.add_option("--ui-demo", opt.uiDemo, "go to one screen to look at it: " + Listed(Kovalt::UI::UiDemo::Names()))
        ->option_text("SCREEN")
        ->check(cli::OneOf(Kovalt::UI::UiDemo::Names()));
    cli.add_option("--ads", opt.ads,
                   "rewarded videos: simulated (default: load 1-3 s, play 3 s, now and then no fill), "
                   "instant (always ready, reward at once) or never")
        ->option_text("MODE")
        ->check(cli::OneOf({"instant", "never", "simulated"}))
        ->each([&opt](const std::string&) { opt.adsGiven = true; });
    auto* shot = cli.add_option("--screenshot", opt.screenshot, "render, write a PNG of the last frame and exit")
                     ->option_text("FILE")
                     ->check(cli::FileName());
    cli.add_option("--frames", opt.frames, "frames to render before the screenshot (with --screenshot)")
        ->option_text("N")
        ->transform(cli::Integer(1, 1000000))
        ->needs(shot);
    cli.add_flag("--uncapped", opt.uncapped, "no vsync and no 60 fps hold: draw frames as fast as they come");
    cli.add_flag("--fps", opt.fps, "show the frame-time overlay and log the frame times every 5 s");
}

namespace {

// The address's own escapes: %XX and '+' for a space. False on a broken one.
bool Unescape(std::string_view in, std::string& out) {
    // The caller reuses its strings for each pair, so the old contents must go. After a false
    // return, out holds the part decoded so far.
    out.clear();
    auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    for (size_t i = 0; i < in.size(); ++i) {
        if (in[i] == '+') {
            out += ' ';
        } else if (in[i] == '%') {
            // Both digits must exist before they are read: "%4" fails here, while "%41" gives 4 *
            // 16 + 1 = 65, the letter A.
            if (i + 2 >= in.size() || hex(in[i + 1]) < 0 || hex(in[i + 2]) < 0) return false;
            out += char(hex(in[i + 1]) * 16 + hex(in[i + 2]));
            i += 2;
        } else {
            out += in[i];
        }
    }
    return true;
}

}  // namespace

// Appends to args without clearing it and adds no program name. On failure, the arguments of
// earlier pairs stay in args. Names and the presence of a value are checked here, but not the
// value's range.
bool QueryArguments(std::string_view query, std::vector<std::string>& args, std::string* error) {
    // Options that need a file, a folder or no window make no sense in a page.
    static const char* const kNotInPage[] = {"headless", "data-dir", "report", "record", "replay", "screenshot",
                                             "frames"};
    // This parser is a lookup table: parse is never called on it, so unused keeps its defaults.
    // The help and version flags are set so that help=1 finds an option too.
    CLI::App cli;
    RunOptions unused;
    cli.set_help_flag("--help");
    cli.set_version_flag("--version", "tarnvale");
    AddOptions(cli, unused);
    auto fail = [error](std::string text) {
        if (error) *error = std::move(text);
        return false;
    };
    if (!query.empty() && query.front() == '?') query.remove_prefix(1);
    std::string name, value;
    while (!query.empty()) {
        const size_t amp = query.find('&');
        const std::string_view pair = query.substr(0, amp);
        // The last pair has no '&'; query then becomes empty, which ends the loop.
        query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
        // Skips the gaps in "a=1&&b=2" and a trailing '&'.
        if (pair.empty()) continue;
        const size_t eq = pair.find('=');
        const bool hasValue = eq != std::string_view::npos;
        // Splitting comes before decoding, so an escaped %26 or %3D stays part of the value. Only
        // the first '=' divides the pair; later ones belong to the value.
        if (!Unescape(pair.substr(0, eq), name) || !Unescape(hasValue ? pair.substr(eq + 1) : "", value))
            return fail("'" + std::string(pair) + "' in the address has a broken %-escape");
        // These are real options that the lookup below would accept, so they have to be refused by
        // name first.
        for (const char* no : kNotInPage)
            if (name == no) return fail("'" + name + "' is not available in the browser");
        const CLI::Option* o = name.empty() || name[0] == '-' ? nullptr : cli.get_option_no_throw("--" + name);
        // The name must be the option's first long name, spelled exactly and without dashes.
        if (!o || o->get_lnames().empty() || o->get_lnames().front() != name)
            return fail("'" + name + "' is not an option of the game (add help=1 to the address for the list)");
        if (o->get_expected_max() == 0) {  // a switch
            // "arena" and "arena=1" both add --arena; "arena=0" adds nothing, which leaves the
            // switch off.
            if (value.empty() || value == "1" || value == "true" || value == "yes" || value == "on")
                args.push_back("--" + name);
            else if (value != "0" && value != "false" && value != "no" && value != "off")
                return fail("'" + name + "' is a switch: give it 1 or 0, not '" + value + "'");
        } else if (!hasValue) {
            // "levels" alone is refused here, but "levels=" goes on with an empty value for the
            // option's validator to judge.
            return fail("'" + name + "' needs a value: " + name + "=...");
        } else {
            args.push_back("--" + name);
            args.push_back(value);
        }
    }
    return true;
}

// Returns -1 when the game should go on, otherwise the exit code: 0 after help or version, 2 for a
// bad command line.
int ParseCommandLine(int argc, const char* const* argv, RunOptions& opt) {
    CLI::App cli{"Tarnvale: a melee brawler. Drag steers, tap attacks, flick dodges.", "tarnvale"};
    cli.formatter(std::make_shared<HelpFormatter>());
    cli.set_help_flag("-h,--help", "print this help and exit");
    cli.set_version_flag("--version", "tarnvale " TV_VERSION, "print the version and exit");
    cli.footer(Footer());
    // Must come before AddOptions, because an option copies these defaults when it is created.
    // CLI11's own default treats a repeated option as an error.
    cli.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);  // the last one given wins
    AddOptions(cli, opt);
    try {
        // Success derives from ParseError, so its handler has to stand first; otherwise --help
        // would be reported as a mistake and return 2.
        cli.parse(argc, argv);
    } catch (const CLI::Success& e) {  // --help, --version
        return cli.exit(e);
    } catch (const CLI::ParseError& e) {
        std::fprintf(stderr, "tarnvale: %s\n%s\n", e.what(), kHelpHint);
        return 2;
    }
    // Tested after the parse, when both fields have their final values.
    if (opt.headless && !opt.screenshot.empty()) {
        std::fprintf(stderr,
                     "tarnvale: --screenshot needs a window; drop --headless (use Xvfb without a display)\n%s\n",
                     kHelpHint);
        return 2;
    }
    return -1;
}

}  // namespace tv
