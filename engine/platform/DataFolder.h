#pragma once
// The data folder's housekeeping: one game at a time per folder (an advisory
// lock on a file in it), and damaged files moved aside for whoever wants to
// look at them.
#include <string>

namespace eng {

// Holds an advisory lock (flock) on DIR/.lock for as long as it lives. The
// kernel drops it when the process ends, also on kill -9, so a crash leaves
// no stale lock behind.
class DataFolderLock {
public:
    enum class Result {
        Locked,    // this process holds the folder
        InUse,     // another process holds it
        ReadOnly,  // the lock file cannot be made: nothing can be saved there
        Failed,    // any other error (in *error)
    };
    DataFolderLock() = default;
    ~DataFolderLock() { Release(); }
    DataFolderLock(const DataFolderLock&) = delete;
    DataFolderLock& operator=(const DataFolderLock&) = delete;

    Result Acquire(const std::string& dir, std::string* error = nullptr);
    void Release();
    bool held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

// Renames FILE (a file or a folder) to FILE.corrupt-<local time> and returns
// the new name; empty (and *error) when it cannot be moved.
std::string MoveAside(const std::string& file, std::string* error = nullptr);

}  // namespace eng
