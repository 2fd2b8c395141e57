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
    std::string ads = "simulated";  // the rewarded-video stand-in: instant, never, simulated
};

// Runs the game loop; returns the process exit code.
int Run(const RunOptions& opt);

}  // namespace tv
