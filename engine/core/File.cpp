#include "engine/core/File.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace eng {

bool ReadFile(const std::string& path, std::string& out, std::string* error, uint64_t maxBytes) {
    auto fail = [&](const std::string& why) {
        if (error) *error = path + ": " + why;
        return false;
    };
    // Non-blocking: a named pipe in a file's place opens at once (and is then
    // refused) instead of waiting for a writer. Plain files ignore the flag.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return fail(std::string("cannot be read (") + std::strerror(errno) + ")");
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0) return fail(std::string("cannot be read (") + std::strerror(errno) + ")");
    if (S_ISDIR(st.st_mode)) return fail("is a folder, not a file");
    // A pipe or a device may never end: only plain files are read.
    if (!S_ISREG(st.st_mode)) return fail("is not a regular file");
    const auto tooLarge = [&](uint64_t size) {
        return fail("is too large (" + std::to_string(size) + " bytes; at most " + std::to_string(maxBytes) + ")");
    };
    if (uint64_t(st.st_size) > maxBytes) return tooLarge(uint64_t(st.st_size));
    std::string text;
    text.resize(size_t(st.st_size));
    size_t got = 0;
    // The file may change while it is read: read to its end, never past the limit.
    for (;;) {
        if (got == text.size()) {
            if (text.size() > maxBytes) return tooLarge(text.size());
            text.resize(text.size() + 4096);
        }
        const ssize_t n = ::read(fd, text.data() + got, text.size() - got);
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail(std::string("cannot be read (") + std::strerror(errno) + ")");
        }
        if (n == 0) break;
        got += size_t(n);
    }
    text.resize(got);
    if (got > maxBytes) return tooLarge(got);
    out = std::move(text);
    return true;
}

}  // namespace eng
