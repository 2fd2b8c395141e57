#pragma once
#include <string>

namespace eng {

// The user's data directory for the game (SDL's pref path), created when
// missing; empty when the platform has none.
std::string DefaultDataDir();
// Where DefaultDataDir would be, without creating anything (for --help).
std::string DefaultDataDirPath();
// The folder of shipped content (content/ next to the sources, or
// TARNVALE_CONTENT in the environment).
std::string ContentDir();

}  // namespace eng
