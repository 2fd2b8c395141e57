#pragma once
// A private X server for a test process, and a program lookup on the PATH.
// Xvfb picks a free display itself (-displayfd: no race with other test
// processes starting servers) and goes when the test process goes.
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace testutil {

inline std::string FindOnPath(const char* name) {
    const char* path = std::getenv("PATH");
    std::string all = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= all.size()) {
        size_t end = all.find(':', start);
        if (end == std::string::npos) end = all.size();
        std::string candidate = all.substr(start, end - start) + "/" + name;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
        start = end + 1;
    }
    return {};
}

// A private X server for the test process.
class PrivateXvfb {
public:
    ~PrivateXvfb() { Stop(); }

    // Starts Xvfb on a display number it picks itself (-displayfd: no race
    // with other test processes starting servers); true once it is ready.
    bool Start(const std::string& binary, std::string* why) {
        if (pid_ > 0) return true;
        int fds[2];
        if (::pipe(fds) != 0) {
            if (why) *why = "cannot make a pipe for Xvfb";
            return false;
        }
        pid_t pid = ::fork();
        if (pid < 0) {
            ::close(fds[0]);
            ::close(fds[1]);
            if (why) *why = "cannot fork for Xvfb";
            return false;
        }
        if (pid == 0) {
            // The server goes when the test process goes, however it ends.
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            ::close(fds[0]);
            if (!freopen("/dev/null", "w", stdout) || !freopen("/dev/null", "w", stderr)) ::_exit(126);
            std::string fd = std::to_string(fds[1]);
            ::execl(binary.c_str(), binary.c_str(), "-displayfd", fd.c_str(), "-screen", "0", "1024x1024x24",
                    "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(fds[1]);
        // Xvfb writes the display number and a newline once it accepts clients.
        std::string number;
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        while (std::chrono::steady_clock::now() < deadline) {
            pollfd p{fds[0], POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0) continue;
            char c = 0;
            if (::read(fds[0], &c, 1) != 1) break;  // closed: the server failed
            if (c == '\n') break;
            number += c;
        }
        ::close(fds[0]);
        if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
            if (why) *why = "Xvfb did not start (" + binary + " -displayfd)";
            return false;
        }
        pid_ = pid;
        display_ = ":" + number;
        return true;
    }

    void Stop() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
    }
    const std::string& display() const { return display_; }

private:
    pid_t pid_ = -1;
    std::string display_;
};

}  // namespace testutil
