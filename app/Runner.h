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
};

// Runs the game loop; returns the process exit code.
int Run(const RunOptions& opt);

}  // namespace tv
