// The lock two games take on the score table, on a POSIX system: flock on
// a lock file beside the table.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/error.h"
#include "scores/score_file.h"
#include "scores/score_file_io.h"
#include "scores/score_file_posix.h"

namespace scorefile {

// The advisory lock two games take on the table from reading it again to
// renaming the new one over it: a lock file beside the table, removed by
// the game that holds it (so the directory keeps nothing but the table). A
// game that waited on a lock file removed meanwhile tries again on the new
// one. Where the directory takes no new file, the table itself (written in
// place there, so it stays the same file) carries the lock.
struct TableLock::Held {
    explicit Held(const std::string& tablePath) : path_(tablePath + ".lock") {
        // The lock file goes beside the table's own name, whichever letter
        // case the table has, so that every game meets the same one.
        for (;;) {
            fd_ = openLockFile();
            if (fd_ < 0) {
                lockTableItself(scoreFilePath());
                return;
            }
            // Another game holds it only for the few milliseconds of its
            // rewrite.
            waitForLock(path_);
            struct stat held {};
            struct stat named {};
            if (::fstat(fd_, &held) == 0 && ::lstat(path_.c_str(), &named) == 0 &&
                sameFile(held, named)) {
                owned_ = true;
                return;
            }
            ::close(fd_);
        }
    }
    ~Held() {
        // Removed while still held: a game waiting on it then finds the name
        // gone and locks a new file.
        if (owned_) ::unlink(path_.c_str());
        if (fd_ >= 0) ::close(fd_);
    }
    // Read-only is enough for flock, and opens a lock file another user
    // created; no link is followed and nothing but a regular file is used.
    // -1 when the directory lets nobody add it.
    int openLockFile() {
        const int flags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
        int fd = ::open(path_.c_str(), flags | O_CREAT, newFileMode());
        // A lock file of another user in a shared directory cannot be opened
        // with O_CREAT where the system protects such files.
        if (fd < 0 && (errno == EACCES || errno == EPERM)) fd = ::open(path_.c_str(), flags);
        if (fd < 0) {
            if (errno == EACCES || errno == EPERM || errno == EROFS || errno == ENOENT) return -1;
            raiseSystemError(errno, true, "cannot open the lock file", path_);
        }
        struct stat st {};
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            ::close(fd);
            pc::raiseError(kPathFileAccessError, path_ + " is not a regular file");
        }
        // Every player who shares the directory must be able to open it,
        // whatever our umask; it holds nothing.
        if (st.st_uid == ::geteuid() && (st.st_mode & 0777) != 0644) ::fchmod(fd, 0644);
        return fd;
    }

    void lockTableItself(const std::string& tablePath) {
        fd_ = ::open(tablePath.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd_ < 0) return;  // nothing to lock: the write reports why
        waitForLock(tablePath);
    }

    void waitForLock(const std::string& path) {
        while (::flock(fd_, LOCK_EX) != 0) {
            if (errno == EINTR) continue;
            const int err = errno;
            ::close(fd_);
            fd_ = -1;
            raiseSystemError(err, true, "cannot lock", path);
        }
    }

    std::string path_;
    int fd_ = -1;
    bool owned_ = false;
};

TableLock::TableLock(const std::string& tablePath) : held_(std::make_unique<Held>(tablePath)) {}
TableLock::~TableLock() = default;

}  // namespace scorefile
