#pragma once
// Program: the desktop's helper programs (xdg-open, xdg-mime, notify-send),
// found on the PATH and started without a shell: every argument reaches the
// program as one argument, so no text can run a command.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace eng {

// The full path of `name` on the PATH, or empty. Empty PATH entries (the
// working folder) are never searched.
std::string FindOnPath(std::string_view name);

// Starts `program` (a full path) with `args` and does not wait for it. Its
// input and output go to /dev/null unless `keepOutput`; it is reaped off the
// main thread, so no zombie is left, and `onExit` (when set) hears its exit
// code there (128 + the signal when one ended it). True when it was started.
bool StartProgram(const std::string& program, const std::vector<std::string>& args, bool keepOutput = false,
                  std::function<void(int code)> onExit = {});

// Runs `program` with `args`, waits for it and returns what it printed on
// its standard output (at most `limit` bytes; its standard error goes to
// /dev/null). False when it could not be started or did not exit with 0.
bool RunProgram(const std::string& program, const std::vector<std::string>& args, std::string* out,
                size_t limit = 4096);

}  // namespace eng
