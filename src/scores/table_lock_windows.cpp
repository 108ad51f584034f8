// The lock two games take on the score table, on Windows: LockFileEx on a
// lock file beside the table.
#include <windows.h>

#include <string>

#include "host/windows_text.h"
#include "platform/error.h"
#include "scores/score_file.h"
#include "scores/score_file_io.h"
#include "scores/score_file_windows.h"

namespace scorefile {

// The lock file is opened by every game that shares the table (never through
// a reparse point) and removed by none: Windows cannot remove a file that
// another game holds open, and a lock file left behind holds nothing. Where
// the folder takes no new file, the table itself carries the lock.
struct TableLock::Held {
    explicit Held(const std::string& tablePath)
        : lockFile_(tablePath + ".lock"), carrier_(lockFile_) {}
    ~Held() {
        if (file_ != INVALID_HANDLE_VALUE) {
            OVERLAPPED at{};
            UnlockFileEx(file_, 0, 1, 0, &at);
            CloseHandle(file_);
        }
    }

    // False when another process holds the lock. Taking it never waits:
    // how long to try again is the same on every system (score_file.cpp).
    bool tryTake() {
        if (file_ != INVALID_HANDLE_VALUE || unlockable_) return true;
        HANDLE h = INVALID_HANDLE_VALUE;
        try {
            h = openPlainFile(lockFile_, GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS, true);
            carrier_ = lockFile_;
        } catch (const pc::Error& e) {
            // A link, a junction or a folder at the lock file's name is
            // neither followed nor waited on.
            if (e.number == kPathFileAccessError ||
                (e.number == kPermissionDenied && lockFileIsALink()))
                pc::raiseError(kPathFileAccessError,
                               lockFile_ +
                                   " is not a lock file: remove it and play again (the "
                                   "table is as it was)");
            if (e.number != kPermissionDenied && e.number != kPathNotFound) throw;
            // A folder that takes no new file: the table carries the lock.
            carrier_ = scoreFilePath();
            try {
                h = openPlainFile(carrier_, GENERIC_READ, OPEN_EXISTING, true);
            } catch (const pc::Error&) {
                unlockable_ = true;  // nothing to lock: the write reports why
                return true;
            }
        }
        OVERLAPPED at{};
        if (!LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
            const DWORD e = GetLastError();
            CloseHandle(h);
            if (e == ERROR_LOCK_VIOLATION || e == ERROR_IO_PENDING) return false;
            raiseSystemError(e, true, "cannot lock", carrier_);
        }
        file_ = h;
        return true;
    }

    bool lockFileIsALink() const {
        const DWORD a = GetFileAttributesW(host::wideText(lockFile_).c_str());
        return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_REPARSE_POINT);
    }

    const std::string lockFile_;
    std::string carrier_;  // the lock file, or the table where there is none
    bool unlockable_ = false;
    HANDLE file_ = INVALID_HANDLE_VALUE;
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
