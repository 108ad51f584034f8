#pragma once
// What the POSIX pieces of the score table share: the errors of the system's
// calls as the error screen's numbers, and descriptors that close themselves.
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace scorefile {

[[noreturn]] void raiseSystemError(int systemError, bool creating, const std::string& what,
                                   const std::string& path);

bool sameFile(const struct stat& a, const struct stat& b);

// A descriptor of `path` opened with `flags` (never waiting on a pipe or a
// device, never taking a terminal), which must be a regular file and, when
// it was reached through a checked link, the file the link named.
int openRegular(const std::string& path, int flags, bool creating);

// The mode a new file gets under the user's umask.
mode_t newFileMode();

// Closes the descriptor on every way out of a scope.
struct FileCloser {
    int fd;
    ~FileCloser() {
        if (fd >= 0) ::close(fd);
    }
    // The close that reports: a delayed write error shows up here.
    void close(const std::string& what, const std::string& path) {
        const int f = fd;
        fd = -1;
        if (::close(f) != 0 && errno != EINTR) raiseSystemError(errno, true, what, path);
    }
};

}  // namespace scorefile
