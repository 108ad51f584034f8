// The lock two games take on the score table, on a POSIX system: flock on
// a lock file beside the table, tried without waiting.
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

namespace {

// What is at the lock file's name when it is not a plain file.
std::string kindOf(mode_t mode) {
    if (S_ISLNK(mode)) return "a symbolic link";
    if (S_ISFIFO(mode)) return "a pipe (FIFO)";
    if (S_ISDIR(mode)) return "a directory";
    if (S_ISSOCK(mode)) return "a socket";
    return "a device";
}

// The error screen can only tell the player to delete the table, which
// would not help: the detail, which goes to the terminal, names the file
// that does.
[[noreturn]] void refuseLockFile(const std::string& path, mode_t mode) {
    pc::raiseError(kPathFileAccessError,
                   path + " is " + kindOf(mode) +
                       ", not a lock file: remove it and play again (the table is as it was)");
}

// False when another process holds the lock.
bool tryFlock(int fd, const std::string& path) {
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) continue;
        if (errno == EWOULDBLOCK) return false;
        raiseSystemError(errno, true, "cannot lock", path);
    }
    return true;
}

}  // namespace

// The lock file is removed by the game that holds it (so the directory keeps
// nothing but the table). A game that took the lock of a file removed
// meanwhile tries again on the new one. Where the directory takes no new
// file, the table itself (written in place there, so it stays the same
// file) carries the lock.
struct TableLock::Held {
    explicit Held(const std::string& tablePath)
        : lockFile_(tablePath + ".lock"), carrier_(lockFile_) {}
    ~Held() {
        // Removed while still held: a game waiting on it then finds the name
        // gone and locks a new file.
        if (owned_) ::unlink(lockFile_.c_str());
        if (fd_ >= 0) ::close(fd_);
    }

    bool tryTake() {
        if (fd_ >= 0 || unlockable_) return true;
        for (;;) {
            const int fd = openLockFile();
            if (fd < 0) return tryTableItself(scoreFilePath());
            carrier_ = lockFile_;
            if (!tryFlock(fd, lockFile_)) {
                ::close(fd);
                return false;
            }
            struct stat held {};
            struct stat named {};
            if (::fstat(fd, &held) == 0 && ::lstat(lockFile_.c_str(), &named) == 0 &&
                sameFile(held, named)) {
                fd_ = fd;
                owned_ = true;
                return true;
            }
            ::close(fd);
        }
    }

    // Read-only is enough for flock, and opens a lock file another user
    // created; no link is followed and nothing but a regular file is used.
    // -1 when the directory lets nobody add it.
    int openLockFile() {
        struct stat named {};
        if (::lstat(lockFile_.c_str(), &named) == 0 && !S_ISREG(named.st_mode))
            refuseLockFile(lockFile_, named.st_mode);
        const int flags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
        int fd = ::open(lockFile_.c_str(), flags | O_CREAT, newFileMode());
        // A lock file of another user in a shared directory cannot be opened
        // with O_CREAT where the system protects such files.
        if (fd < 0 && (errno == EACCES || errno == EPERM)) fd = ::open(lockFile_.c_str(), flags);
        if (fd < 0) {
            if (errno == EACCES || errno == EPERM || errno == EROFS || errno == ENOENT) return -1;
            // Something else put there since it was looked at.
            if (errno == ELOOP) refuseLockFile(lockFile_, S_IFLNK);
            if (errno == EISDIR) refuseLockFile(lockFile_, S_IFDIR);
            raiseSystemError(errno, true, "cannot open the lock file", lockFile_);
        }
        struct stat st {};
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            ::close(fd);
            refuseLockFile(lockFile_, st.st_mode);
        }
        // Every player who shares the directory must be able to open it,
        // whatever our umask; it holds nothing.
        if (st.st_uid == ::geteuid() && (st.st_mode & 0777) != 0644) ::fchmod(fd, 0644);
        return fd;
    }

    bool tryTableItself(const std::string& tablePath) {
        carrier_ = tablePath;
        const int fd =
            ::open(tablePath.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) {
            unlockable_ = true;  // nothing to lock: the write reports why
            return true;
        }
        if (!tryFlock(fd, tablePath)) {
            ::close(fd);
            return false;
        }
        fd_ = fd;
        return true;
    }

    const std::string lockFile_;
    std::string carrier_;  // the lock file, or the table where there is none
    int fd_ = -1;
    bool owned_ = false;
    bool unlockable_ = false;
};

TableLock::TableLock(const std::string& tablePath) : held_(std::make_unique<Held>(tablePath)) {}
TableLock::~TableLock() = default;

bool TableLock::tryTake() {
    return held_->tryTake();
}

const std::string& TableLock::lockPath() const {
    return held_->carrier_;
}

}  // namespace scorefile
