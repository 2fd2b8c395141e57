#pragma once
// Reading a whole file, checked: every file the game reads (content, fonts,
// recordings) comes through here, so a folder, a device, an unreadable or an
// absurdly large file in its place is an error that names the path, never a
// stream exception or a read that never ends.
#include <cstdint>
#include <string>

namespace eng {

// What a file the game reads may hold unless its reader says otherwise: the
// content is some kilobytes a file, a font a few megabytes.
inline constexpr uint64_t kMaxReadBytes = 64ull << 20;

// Reads the regular file at `path` into `out`. On failure returns false and
// sets *error to a message that starts with the path, one of:
//   "PATH: cannot be read (No such file or directory)"  (or the system's reason)
//   "PATH: is a folder, not a file"
//   "PATH: is not a regular file"
//   "PATH: is too large (N bytes; at most M)"
bool ReadFile(const std::string& path, std::string& out, std::string* error, uint64_t maxBytes = kMaxReadBytes);

}  // namespace eng
