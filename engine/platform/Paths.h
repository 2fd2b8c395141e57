#pragma once
#include <string>
#include <string_view>

namespace eng {

// The user's data directory for the game (SDL's pref path), created when
// missing; empty when the platform has none.
std::string DefaultDataDir();
// Where DefaultDataDir would be, without creating anything (for --help).
std::string DefaultDataDirPath();

// The folder of shipped content (no trailing '/'):
// (ID stands for the application's id, app::kId; see AppName.h)
//   1. $ID_CONTENT in capitals (TARNVALE_CONTENT), when set and not empty;
//   2. <folder of the executable>/../share/ID/content (an installed game);
//   3. <folder of the executable>/content (a build tree, where the build links it).
// Where none of them holds a content folder, the installed place is named,
// so that the first file read from it reports where the game looked.
std::string ContentDir();
// The lookup itself, for a given environment value and executable folder
// (either may be empty); tests and other platforms' start-up use it directly.
std::string FindContentDir(const std::string& envValue, const std::string& exeDir);
// The folder of the running executable, ending in '/' (empty when unknown).
std::string ExecutableDir();

// A name from content that stands for a file of a content folder ("humanoid"
// for rigs/humanoid.json): not empty, only a-z, 0-9 and _, so that no name can
// reach outside its folder ("../../x", "/etc/x") or name a hidden file.
bool IsPlainName(std::string_view name);
inline constexpr const char* kPlainNameRule = "must use only a-z, 0-9 and _";

// The UI font: the content's own fonts/DejaVuSans-Bold.ttf when it carries
// one (a packed or self-contained build), else Debian's fonts-dejavu-core.
std::string FontFile();
std::string FindFontFile(const std::string& contentDir);

}  // namespace eng
