#include "engine/platform/DesktopNotify.h"

#include "engine/platform/Program.h"

namespace eng {

std::string FindNotifySend() { return FindOnPath("notify-send"); }

bool ShowDesktopNotification(std::string_view appName, std::string_view title, std::string_view text) {
    const std::string program = FindNotifySend();
    if (program.empty()) return false;
    // "--" ends the options: a title that starts with '-' stays a title.
    return StartProgram(program, {"--app-name=" + std::string(appName), "--", std::string(title), std::string(text)},
                        /*keepOutput=*/true);
}

}  // namespace eng
