#pragma once
// DesktopNotify: shows a notification on the desktop through `notify-send`
// (libnotify's command) when that program is on the PATH. The title and text
// go to it as separate arguments, never through a shell, so no text can run
// a command. Fire and forget: the call does not wait for the program.
#include <string>
#include <string_view>

namespace eng {

// The full path of `notify-send` on the PATH, or empty.
std::string FindNotifySend();
// True when the program was started.
bool ShowDesktopNotification(std::string_view appName, std::string_view title, std::string_view text);

}  // namespace eng
