#pragma once
#include <cstdint>
#include <string>

namespace tv {

struct RunOptions {
    bool headless = false;
    double maxSeconds = 0;  // 0: no limit
    uint64_t seed = 1;
    bool seedGiven = false;  // without --seed the run seeds from the clock
    std::string dataDir;
    std::string screenshot;
    int frames = 3;
    bool autoplayArena = false;  // a bot fights in the arena
};

// Runs the game loop; returns the process exit code.
int Run(const RunOptions& opt);

}  // namespace tv
