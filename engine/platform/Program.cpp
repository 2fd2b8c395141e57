/*
 * Looks up helper programs and runs them as child processes, in the background or to completion.
 * Both ways build the argument array with one helper, list the child's descriptors as spawn file
 * actions and hand the two to posix_spawn. They part afterwards: the background start leaves the
 * wait to a detached thread, while the blocking run reads a pipe to its end before it reaps the
 * child.
 */
#include "engine/platform/Program.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <thread>

extern char** environ;

namespace eng {

namespace {

// The pointers borrow from program and args, so both must outlive the spawn call. The first entry
// is the bare name: in "/usr/bin/xdg-open" the last slash is at 8, so the text from 9 on is used.
std::vector<char*> Argv(const std::string& program, const std::vector<std::string>& args) {
    std::vector<char*> argv;
    argv.reserve(args.size() + 2);
    const size_t slash = program.rfind('/');
    argv.push_back(const_cast<char*>(program.c_str() + (slash == std::string::npos ? 0 : slash + 1)));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    return argv;
}

}  // namespace

std::string FindOnPath(std::string_view name) {
    if (name.empty() || name.find('/') != std::string_view::npos) return {};
    const char* path = std::getenv("PATH");
    if (!path) return {};
    std::string_view dirs(path);
    while (!dirs.empty()) {
        const size_t colon = dirs.find(':');
        const std::string_view dir = dirs.substr(0, colon);
        dirs = colon == std::string_view::npos ? std::string_view{} : dirs.substr(colon + 1);
        if (dir.empty()) continue;  // an empty entry would mean the working folder: never
        std::string candidate = std::string(dir) + "/" + std::string(name);
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return {};
}

bool StartProgram(const std::string& program, const std::vector<std::string>& args, bool keepOutput,
                  std::function<void(int code)> onExit) {
    std::vector<char*> argv = Argv(program, args);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    if (!keepOutput) {
        posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
    }
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, program.c_str(), &files, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&files);
    if (rc != 0) return false;
    // Reap it off the main thread: a browser it starts may run for hours.
    std::thread([pid, onExit = std::move(onExit)] {
        int status = 0;
        pid_t got;
        while ((got = waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
        }
        if (got != pid || !onExit) return;
        // The callback runs on this thread, so what it shares needs its own locking; an end by
        // signal 9 arrives as 137.
        if (WIFEXITED(status)) onExit(WEXITSTATUS(status));
        else if (WIFSIGNALED(status)) onExit(128 + WTERMSIG(status));
    }).detach();
    return true;
}

bool RunProgram(const std::string& program, const std::vector<std::string>& args, std::string* out, size_t limit) {
    int pipeFds[2];
    // Close-on-exec keeps both pipe ends out of the child; the dup2 copy on descriptor 1 lacks the
    // flag and survives.
    if (pipe2(pipeFds, O_CLOEXEC) != 0) return false;
    std::vector<char*> argv = Argv(program, args);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&files, pipeFds[1], 1);
    posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, program.c_str(), &files, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&files);
    // Our write end must go, or the read below would never see the end of the output.
    close(pipeFds[1]);
    if (rc != 0) {
        close(pipeFds[0]);
        return false;
    }
    std::string text;
    char buf[512];
    for (;;) {
        const ssize_t n = read(pipeFds[0], buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        // Output past the limit is read and dropped, so the child cannot block on a full pipe:
        // with limit 4096 and 4000 bytes held, a 512-byte read adds 96.
        text.append(buf, std::min(size_t(n), limit - std::min(limit, text.size())));
    }
    close(pipeFds[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return false;
    }
    if (out) *out = std::move(text);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace eng
