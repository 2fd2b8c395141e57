/*
 * Locks a data folder through flock on a file inside it, and renames damaged files out of the way
 * under a time-stamped name. The lock lasts as long as the descriptor in fd_ stays open.
 */
#include "engine/platform/DataFolder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>

namespace eng {

DataFolderLock::Result DataFolderLock::Acquire(const std::string& dir, std::string* error) {
    // Comes first because flock belongs to the open descriptor: a second open of the same file,
    // even in this process, would find the folder in use.
    Release();
    const std::string file = (std::filesystem::path(dir) / ".lock").string();
    int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    // A folder we may read but not write: nothing will be saved there.
    if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM)) return Result::ReadOnly;
    if (fd < 0) {
        if (error) *error = file + ": " + std::strerror(errno);
        return Result::Failed;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Saved before close, which may overwrite errno.
        const int e = errno;
        ::close(fd);
        if (e == EWOULDBLOCK) return Result::InUse;
        if (error) *error = file + ": " + std::strerror(e);
        return Result::Failed;
    }
    fd_ = fd;
    return Result::Locked;
}

void DataFolderLock::Release() {
    if (fd_ >= 0) ::close(fd_);  // closing drops the lock
    fd_ = -1;
}

std::string MoveAside(const std::string& file, std::string* error) {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
    std::string aside = file + ".corrupt-" + stamp;
    namespace fs = std::filesystem;
    // With an error code, exists returns false instead of throwing, which ends the loop; rename
    // then sets ec afresh, so only its own result counts.
    std::error_code ec;
    // Two damaged files in one second keep both.
    for (int n = 2; fs::exists(aside, ec); ++n) aside = file + ".corrupt-" + stamp + "-" + std::to_string(n);
    fs::rename(file, aside, ec);
    if (ec) {
        if (error) *error = ec.message();
        return {};
    }
    return aside;
}

}  // namespace eng
