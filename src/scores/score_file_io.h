#pragma once
// The pieces of the score table's life on the disk that differ from one
// operating system to the next (opening without following what it should
// not, replacing whole, the lock between two games), and what they share:
// the numbers the error screen shows.
#include <memory>
#include <string>
#include <string_view>

namespace scorefile {

// Numbers the error screen shows (the period's numbering of failures).
inline constexpr int kDeviceTimeout = 24;
inline constexpr int kOverflow = 6;
inline constexpr int kFileNotFound = 53;
inline constexpr int kDeviceIoError = 57;
inline constexpr int kDiskFull = 61;
inline constexpr int kInputPastEnd = 62;
inline constexpr int kBadFileName = 64;
inline constexpr int kTooManyFiles = 67;
inline constexpr int kDeviceUnavailable = 68;
inline constexpr int kPermissionDenied = 70;
inline constexpr int kDiskNotReady = 71;
inline constexpr int kDiskMediaError = 72;
inline constexpr int kPathFileAccessError = 75;
inline constexpr int kPathNotFound = 76;

// Something is at `path`, a link itself counting (it is not followed).
bool exists(const std::string& path);

// `path` names a file, a link taken for what it names (a link to nothing
// names nothing).
bool namesAFile(const std::string& path);

// The bytes of the table at `path`: at most kScoreFileLimit of a regular
// file; a larger one is damaged and stays as it is.
std::string readTableBytes(const std::string& path);

// The table at `path` replaced whole by `bytes` (see replaceScoreFile).
void replaceTableFile(const std::string& path, std::string_view bytes);

// The standard place's directory and its parents, made on first use for the
// player alone (as the user's data directories are).
void makeScoreDirectory();

// The advisory lock two games take on the table from reading it again to
// renaming the new one over it, held from a successful tryTake() to the end
// of the object's life. Taking it never waits: how long to try again, and
// what the host does meanwhile, is the same on every system
// (score_file.cpp).
class TableLock {
  public:
    explicit TableLock(const std::string& tablePath);
    ~TableLock();
    TableLock(const TableLock&) = delete;
    TableLock& operator=(const TableLock&) = delete;

    // Takes the lock unless another process holds it; true when this object
    // holds it now (or where there is nothing that could carry a lock, and
    // the write that follows reports why). Throws pc::Error 75 for a lock
    // file that is not a plain file (a link, a pipe, a directory), which is
    // neither followed nor waited on, and names the lock file in its detail.
    bool tryTake();

    // The file that carries the lock, for the messages.
    const std::string& lockPath() const;

    struct Held;

  private:
    std::unique_ptr<Held> held_;
};

}  // namespace scorefile
