#include "engine/platform/DesktopNotify.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <thread>
#include <vector>

extern char** environ;

namespace eng {

std::string FindNotifySend() {
    const char* path = std::getenv("PATH");
    if (!path) return {};
    std::istringstream dirs(path);
    for (std::string dir; std::getline(dirs, dir, ':');) {
        if (dir.empty()) continue;  // an empty entry would mean the working folder: never
        std::string candidate = dir + "/notify-send";
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return {};
}

bool ShowDesktopNotification(std::string_view appName, std::string_view title, std::string_view text) {
    const std::string program = FindNotifySend();
    if (program.empty()) return false;
    std::string app = "--app-name=" + std::string(appName);
    std::string t(title), b(text);
    // "--" ends the options: a title that starts with '-' stays a title.
    std::vector<char*> argv = {const_cast<char*>("notify-send"), app.data(), const_cast<char*>("--"), t.data(),
                               b.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return false;
    // Reap it off the main thread so no zombie is left behind.
    std::thread([pid] {
        int status = 0;
        waitpid(pid, &status, 0);
    }).detach();
    return true;
}

}  // namespace eng
