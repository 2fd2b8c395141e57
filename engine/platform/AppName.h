#pragma once
// The application's names, as the build gives them (TV_APP_ORG, TV_APP_NAME
// and TV_APP_ID, set on the engine library by the top-level CMakeLists.txt
// and by web/CMakeLists.txt). The engine uses them for the user's data
// folder, the installed content folder and its environment variable, the
// window title, the input recordings' first line and the page's messages.
#include <string>

#if !defined(TV_APP_ORG) || !defined(TV_APP_NAME) || !defined(TV_APP_ID)
#error "the build names the application: TV_APP_ORG, TV_APP_NAME, TV_APP_ID"
#endif

namespace eng::app {

inline constexpr const char* kOrg = TV_APP_ORG;    // the maker, a folder above the game's data
inline constexpr const char* kName = TV_APP_NAME;  // as a title shows it
inline constexpr const char* kId = TV_APP_ID;      // lower case: files, folders, messages

// kId in capitals followed by `suffix`: the name of an environment variable.
inline std::string EnvName(const char* suffix) {
    std::string s = kId;
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return s + suffix;
}

}  // namespace eng::app
