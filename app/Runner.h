#pragma once
#include <cstdint>
#include <string>

namespace tv {

struct RunOptions {
    bool headless = false;
    double maxSeconds = 0;  // 0: no limit
    uint64_t seed = 1;
    std::string dataDir;
    std::string screenshot;
    int frames = 3;
    bool autoplayArena = false;  // a bot fights in the arena
    bool arena = false;          // the test arena instead of the level
    std::string uiDemo;          // go to this screen (see Kovalt::UI::UiDemo)
    std::string ads = "simulated";  // the rewarded-video stand-in: instant, never, simulated
    bool adsGiven = false;          // --ads was on the command line (a replay takes the recorded one)
    bool seedGiven = false;      // --seed was on the command line (else the seed comes from the clock)
    bool autoplay = false;       // the bot plays the levels
    int levels = 0;              // stop after this many level results (0: no limit)
    int untilLevel = 0;          // stop once this level is won (0: no limit)
    float botX3 = 0.5f;          // the bot's chance of watching the video for x3 coins
    int botRevives = 1;          // revives the bot takes per attempt (-1: all)
    bool botNoHeroes = false;    // the bot buys no heroes
    std::string report;          // one JSON line per finished level
    std::string record;          // write the run's input here
    std::string replay;          // feed this recording instead of the bot or the window
    bool uncapped = false;       // no vsync and no frame-rate hold: frames as fast as they come
    bool fps = false;            // the frame-time overlay from the start, and a frame-time line every 5 s
};

// Runs the game loop; returns the process exit code.
int Run(const RunOptions& opt);

}  // namespace tv
