// tarnvale: the game in a window, or headless for tests, benchmarks and the
// bot. See docs/architecture.md for the command line.
#include <CLI/CLI.hpp>

#include <csignal>
#include <cstdio>
#include <string>

#include "app/Runner.h"

int main(int argc, char** argv) {
    tv::RunOptions opt;
    CLI::App cli{"Tarnvale: a melee brawler. Drag steers, tap attacks, flick dodges."};
    cli.add_flag("--headless", opt.headless, "run with no window and no audio device at fixed 1/60 s frames");
    cli.add_option("--max-seconds", opt.maxSeconds, "stop after this many simulated seconds")
        ->check(CLI::PositiveNumber);
    cli.add_option("--seed", opt.seed, "seed of the random numbers");
    cli.add_option("--data-dir", opt.dataDir, "folder of the saved profile (prefs.db)");
    cli.add_flag("--arena", opt.arena, "the test arena with waves of enemies instead of the level (development)");
    cli.add_flag("--autoplay-arena", opt.autoplayArena,
                 "a bot fights in the arena through the joystick (taps, drags, flicks)");
    auto* shot = cli.add_option("--screenshot", opt.screenshot, "render, write a PNG of the frame and exit");
    cli.add_option("--frames", opt.frames, "frames to render before the screenshot")
        ->check(CLI::PositiveNumber)
        ->needs(shot);
    try {
        cli.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return cli.exit(e);
    } catch (const CLI::ParseError& e) {
        std::fprintf(stderr, "tarnvale: %s\nRun 'tarnvale --help' for the options.\n", e.what());
        return 2;
    }
    if (opt.headless && !opt.screenshot.empty()) {
        std::fprintf(stderr, "tarnvale: --screenshot needs a window; drop --headless (use Xvfb without a display)\n");
        return 2;
    }
    return tv::Run(opt);
}
