// SCORES.DAT on the disk: its records, reading it back without trusting it,
// and replacing it without ever leaving a half-written table behind, also
// when two games finish at the same time.
#include "scores/score_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

#include "platform/error.h"
#include "platform/machine.h"

namespace {

// Numbers the error screen shows (the period's numbering of failures).
constexpr int kOverflow = 6;
constexpr int kFileNotFound = 53;
constexpr int kDeviceIoError = 57;
constexpr int kDiskFull = 61;
constexpr int kInputPastEnd = 62;
constexpr int kBadFileName = 64;
constexpr int kTooManyFiles = 67;
constexpr int kDeviceUnavailable = 68;
constexpr int kPermissionDenied = 70;
constexpr int kPathFileAccessError = 75;
constexpr int kPathNotFound = 76;

constexpr char kCtrlZ = 26;

// At most the first 40 bytes of a text from the file, with every byte that
// is not printable ASCII as \xNN, for the messages on stderr.
std::string excerpt(std::string_view text) {
    std::string out;
    for (unsigned char c : text.substr(0, 40)) {
        if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
            out += escaped;
        }
    }
    if (text.size() > 40) out += "...";
    return out;
}

[[noreturn]] void raiseSystemError(int systemError, bool creating, const std::string& what,
                                   const std::string& path) {
    pc::raiseError(scoreFileErrorNumber(systemError, creating),
                   what + " " + path + ": " + std::strerror(systemError));
}

const pc::ScoreFilePlace& place() {
    return pc::machineConfig().scoreFile;
}

// The directory part of a path ("." for a bare name) and the name in it.
std::string directoryOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}
std::string nameOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}
// `name` beside the file at `path`, written the way `path` is.
std::string beside(const std::string& path, const std::string& name) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? name : path.substr(0, slash + 1) + name;
}

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The reader of one file's bytes, field by field.
class RecordReader {
  public:
    explicit RecordReader(std::string_view bytes) : in_(bytes.substr(0, bytes.find(kCtrlZ))) {}

    // Nothing but blanks and line ends is left: a trailing empty line is not
    // a record.
    bool atEnd() const {
        for (std::size_t i = at_; i < in_.size(); ++i) {
            if (!isBlank(in_[i]) && !isLineEnd(in_[i])) return false;
        }
        return true;
    }

    std::int32_t readPoints() {
        // Empty lines between records are skipped with the blanks.
        while (at_ < in_.size() && (isBlank(in_[at_]) || isLineEnd(in_[at_]))) ++at_;
        const std::size_t start = at_;
        while (at_ < in_.size() && in_[at_] != ',' && !isBlank(in_[at_]) && !isLineEnd(in_[at_]))
            ++at_;
        const std::int32_t points = scorePoints(in_.substr(start, at_ - start));
        endField();
        return points;
    }

    std::string readName() {
        skipBlanks();
        if (at_ == in_.size()) pc::raiseError(kInputPastEnd, "a record of scores.dat has no name");
        std::string name;
        if (in_[at_] == '"') {
            const std::size_t close = in_.find('"', at_ + 1);
            if (close == std::string_view::npos)
                pc::raiseError(kInputPastEnd, "scores.dat ends inside a quoted name");
            name = in_.substr(at_ + 1, close - at_ - 1);
            at_ = close + 1;
        } else {
            const std::size_t start = at_;
            while (at_ < in_.size() && in_[at_] != ',' && !isLineEnd(in_[at_])) ++at_;
            name = in_.substr(start, at_ - start);
        }
        endField();
        return name;
    }

  private:
    static bool isBlank(char c) { return c == ' ' || c == '\t'; }
    static bool isLineEnd(char c) { return c == '\r' || c == '\n'; }

    void skipBlanks() {
        while (at_ < in_.size() && isBlank(in_[at_])) ++at_;
    }

    // After a field: blanks, then one comma or one line end (CR LF, or a lone
    // CR or LF as other editors write them). Anything else stays for the
    // next field.
    void endField() {
        skipBlanks();
        if (at_ == in_.size()) return;
        if (in_[at_] == ',') {
            ++at_;
        } else if (in_[at_] == '\r') {
            ++at_;
            if (at_ < in_.size() && in_[at_] == '\n') ++at_;
        } else if (in_[at_] == '\n') {
            ++at_;
        }
    }

    std::string_view in_;
    std::size_t at_ = 0;
};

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

void writeAll(int fd, std::string_view bytes, const std::string& path) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        // A write that takes nothing is a disk with no room left.
        const int err = n < 0 ? errno : ENOSPC;
        if (n <= 0) raiseSystemError(err, true, "cannot write", path);
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

// In a directory where everyone may add files but only their owners may
// remove them (/tmp), anyone can plant a link named like the table and
// aim the game's write at a file of the player's. A link there is followed
// only when it and the file it names belong to the user running the game.
// Returns the file the link names when it is followed in such a directory,
// so that the caller can check that it opened that very file.
std::optional<struct stat> checkSharedDirectoryLink(const std::string& path) {
    struct stat link {};
    if (::lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return std::nullopt;
    struct stat directory {};
    if (::stat(directoryOf(path).c_str(), &directory) != 0) return std::nullopt;
    if ((directory.st_mode & S_ISVTX) == 0 || (directory.st_mode & S_IWOTH) == 0)
        return std::nullopt;
    struct stat target {};
    const bool targetExists = ::stat(path.c_str(), &target) == 0;
    if (link.st_uid != ::geteuid() || (targetExists && target.st_uid != ::geteuid()))
        pc::raiseError(kPermissionDenied, "will not follow " + path +
                                              ": a link of another user in a shared directory");
    if (!targetExists) return std::nullopt;
    return target;
}

// A descriptor of `path` opened with `flags` (never waiting on a pipe or a
// device, never taking a terminal), which must be a regular file and, when
// it was reached through a checked link, the file the link named.
int openRegular(const std::string& path, int flags, bool creating) {
    const std::optional<struct stat> linked = checkSharedDirectoryLink(path);
    // A device is not even opened: opening some of them does something.
    struct stat named {};
    if (::stat(path.c_str(), &named) == 0 && !S_ISREG(named.st_mode))
        pc::raiseError(kPathFileAccessError, path + " is not a regular file");
    const int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) raiseSystemError(errno, creating, "cannot open", path);
    FileCloser file{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0) raiseSystemError(errno, creating, "cannot look at", path);
    if (!S_ISREG(st.st_mode)) pc::raiseError(kPathFileAccessError, path + " is not a regular file");
    if (linked && !sameFile(st, *linked))
        pc::raiseError(kPermissionDenied, path + " changed while it was opened");
    file.fd = -1;
    return fd;
}

// The bytes of the table at `path`: at most kScoreFileLimit of a regular
// file; a larger one is damaged and stays as it is.
std::string readTableBytes(const std::string& path) {
    FileCloser file{openRegular(path, O_RDONLY, false)};
    const std::string tooLarge = path + " is larger than " + std::to_string(kScoreFileLimit) +
                                 " bytes: not a table of scores";
    struct stat st {};
    if (::fstat(file.fd, &st) == 0 && static_cast<std::uint64_t>(st.st_size) > kScoreFileLimit)
        pc::raiseError(kPathFileAccessError, tooLarge);
    std::string bytes;
    // One byte more than the limit tells a file that grew meanwhile.
    std::vector<char> buffer(kScoreFileLimit + 1);
    while (bytes.size() < buffer.size()) {
        const ssize_t n = ::read(file.fd, buffer.data(), buffer.size() - bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) raiseSystemError(errno, false, "cannot read", path);
        if (n == 0) break;
        bytes.append(buffer.data(), static_cast<std::size_t>(n));
    }
    if (bytes.size() > kScoreFileLimit) pc::raiseError(kPathFileAccessError, tooLarge);
    file.close("cannot close", path);
    return bytes;
}

// Writes over the existing file, for a link (which stays a link) and for a
// directory that refuses new files.
void writeInPlace(const std::string& path, std::string_view bytes) {
    FileCloser file{openRegular(path, O_WRONLY, true)};
    writeAll(file.fd, bytes, path);
    if (::ftruncate(file.fd, static_cast<off_t>(bytes.size())) != 0)
        raiseSystemError(errno, true, "cannot shorten", path);
    if (::fsync(file.fd) != 0) raiseSystemError(errno, true, "cannot flush", path);
    file.close("cannot close", path);
}

mode_t newFileMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// The standard place's directory and its parents, made on first use for the
// player alone (as the user's data directories are).
void makeScoreDirectory() {
    if (!place().makeDirectory) return;
    const std::string directory = directoryOf(place().path);
    for (std::size_t at = 1; at <= directory.size(); ++at) {
        if (at != directory.size() && directory[at] != '/') continue;
        const std::string part = directory.substr(0, at);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            raiseSystemError(errno, true, "cannot make the directory", part);
    }
}

// The advisory lock two games take on the table from reading it again to
// renaming the new one over it: a lock file beside the table, removed by
// the game that holds it (so the directory keeps nothing but the table). A
// game that waited on a lock file removed meanwhile tries again on the new
// one. Where the directory takes no new file, the table itself (written in
// place there, so it stays the same file) carries the lock.
class TableLock {
  public:
    explicit TableLock(const std::string& tablePath) : path_(tablePath + ".lock") {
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
    ~TableLock() {
        // Removed while still held: a game waiting on it then finds the name
        // gone and locks a new file.
        if (owned_) ::unlink(path_.c_str());
        if (fd_ >= 0) ::close(fd_);
    }
    TableLock(const TableLock&) = delete;
    TableLock& operator=(const TableLock&) = delete;

  private:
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

// The shared copy of the table, where there is one, taken for as long as the
// lock is held.
class SharedTable {
  public:
    SharedTable() {
        if (place().takeShared) place().takeShared();
    }
    ~SharedTable() {
        if (place().giveShared) place().giveShared();
    }
    SharedTable(const SharedTable&) = delete;
    SharedTable& operator=(const SharedTable&) = delete;
};

bool exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

}  // namespace

std::int16_t scoreFileErrorNumber(int systemError, bool creating) {
    switch (systemError) {
        case ENOENT:
            // When creating, a missing name can only be a missing directory.
            return creating ? kPathNotFound : kFileNotFound;
        case EACCES:
        case EPERM:
        case EROFS:
        case ETXTBSY:
            return kPermissionDenied;
        case ENOSPC:
        case EDQUOT:
        case EFBIG:
            return kDiskFull;
        case EIO:
            return kDeviceIoError;
        case ENOTDIR:
            return kPathNotFound;
        case ENAMETOOLONG:
            return kBadFileName;
        case EMFILE:
        case ENFILE:
            return kTooManyFiles;
        case ENXIO:
        case ENODEV:
            return kDeviceUnavailable;
        default:
            // Every failure the numbering has no name for (a directory where
            // the file should be, a loop of links, ...) is a path/file access
            // error.
            return kPathFileAccessError;
    }
}

std::int32_t scorePoints(std::string_view text) {
    const auto notANumber = [&] {
        pc::raiseError(kPathFileAccessError,
                       "the points of a record are not a number: " + excerpt(text));
    };
    const auto overflow = [&] { pc::raiseError(kOverflow, "points too large: " + excerpt(text)); };
    const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    if (text.empty()) return 0;
    std::size_t i = 0;
    const bool negative = text[0] == '-';
    if (text[0] == '-' || text[0] == '+') i = 1;

    // The value is `digits` x 10^`exponent`; `digits` has no leading zeros.
    std::string digits;
    std::int64_t exponent = 0;
    bool anyDigit = false;
    for (; i < text.size() && isDigit(text[i]); ++i) {
        anyDigit = true;
        if (!digits.empty() || text[i] != '0') digits += text[i];
        // A leading zero of the whole part moves nothing.
    }
    if (i < text.size() && text[i] == '.') {
        for (++i; i < text.size() && isDigit(text[i]); ++i) {
            anyDigit = true;
            if (!digits.empty() || text[i] != '0') digits += text[i];
            --exponent;
        }
    }
    if (!anyDigit) notANumber();
    if (i < text.size() && (text[i] == 'E' || text[i] == 'e' || text[i] == 'D' || text[i] == 'd')) {
        ++i;
        const bool down = i < text.size() && text[i] == '-';
        if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
        if (i == text.size()) notANumber();
        std::int64_t power = 0;
        for (; i < text.size() && isDigit(text[i]); ++i)
            power = std::min<std::int64_t>(power * 10 + (text[i] - '0'), 1'000'000'000);
        exponent += down ? -power : power;
    }
    if (i != text.size()) notANumber();
    if (digits.empty()) return 0;

    // The whole part has this many digits; 2147483648 has ten.
    const std::int64_t wholeDigits = static_cast<std::int64_t>(digits.size()) + exponent;
    if (wholeDigits > 10) overflow();
    std::int64_t value = 0;
    for (std::int64_t k = 0; k < wholeDigits; ++k) {
        const std::size_t at = static_cast<std::size_t>(k);
        value = value * 10 + (at < digits.size() ? digits[at] - '0' : 0);
    }
    // Rounded as a real stored into an integer: to the nearest, halves to
    // the even neighbour. Below 0.1 nothing rounds up.
    if (wholeDigits >= 0 && static_cast<std::size_t>(wholeDigits) < digits.size()) {
        const std::size_t at = static_cast<std::size_t>(wholeDigits);
        const char first = digits[at];
        const bool moreAfterIt = digits.find_first_not_of('0', at + 1) != std::string::npos;
        if (first > '5' || (first == '5' && (moreAfterIt || value % 2 == 1))) ++value;
    }
    if (negative) value = -value;
    if (value > std::numeric_limits<std::int32_t>::max() ||
        value < std::numeric_limits<std::int32_t>::min())
        overflow();
    return static_cast<std::int32_t>(value);
}

std::string formatScoreRecords(const HighScoreTable& slots) {
    std::string out;
    for (const HighScoreEntry& slot : slots) {
        std::string name = slot.name;
        std::replace(name.begin(), name.end(), '"', '\'');
        // Ctrl-Z ends the file for the reader, so a name typed with it would
        // cut the table short: it is written as a blank.
        std::replace(name.begin(), name.end(), kCtrlZ, ' ');
        out += std::to_string(slot.points) + ",\"" + name + "\"\r\n";
    }
    return out;
}

HighScoreTable parseScoreRecords(std::string_view bytes) {
    HighScoreTable slots{};
    RecordReader reader(bytes);
    for (HighScoreEntry& slot : slots) {
        if (reader.atEnd()) break;
        slot.points = reader.readPoints();
        slot.name = reader.readName();
    }
    return slots;
}

void sortScoreSlots(HighScoreTable& slots) {
    for (std::size_t j = 0; j < slots.size(); ++j) {
        for (std::size_t i = 0; i < slots.size(); ++i) {
            if (slots[i].points < slots[j].points) std::swap(slots[i], slots[j]);
        }
    }
}

std::string scoreFilePath() {
    const std::string& path = place().path;
    if (!place().anyLetterCase || exists(path)) return path;
    // A table brought from the old PC may be SCORES.DAT or Scores.Dat; of
    // several, the first by name.
    const std::string wanted = nameOf(path);
    std::vector<std::string> found;
    if (DIR* directory = ::opendir(directoryOf(path).c_str())) {
        while (const dirent* entry = ::readdir(directory)) {
            if (::strcasecmp(entry->d_name, wanted.c_str()) == 0) found.push_back(entry->d_name);
        }
        ::closedir(directory);
    }
    if (found.empty()) return path;
    return beside(path, *std::min_element(found.begin(), found.end()));
}

HighScoreTable readScoreFile() {
    return parseScoreRecords(readTableBytes(scoreFilePath()));
}

void replaceScoreFile(std::string_view bytes) {
    const std::string path = scoreFilePath();
    struct stat old {};
    const bool existed = ::lstat(path.c_str(), &old) == 0;
    if (!existed && errno != ENOENT) raiseSystemError(errno, true, "cannot look at", path);
    if (existed) {
        if (S_ISDIR(old.st_mode)) raiseSystemError(EISDIR, true, "cannot replace", path);
        // A link is written through, so that it stays a link.
        if (S_ISLNK(old.st_mode)) return writeInPlace(path, bytes);
        if (!S_ISREG(old.st_mode))
            pc::raiseError(kPathFileAccessError, path + " is not a regular file");
        // A read-only table stays as it is, even for a user the system
        // lets write anything (root): renaming over it would bypass the
        // protection the player gave it.
        if (::access(path.c_str(), W_OK) != 0) raiseSystemError(errno, true, "may not write", path);
        if ((old.st_mode & 0222) == 0)
            raiseSystemError(EACCES, true, "may not write the read-only", path);
    }
    std::string temporary = path + ".XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        const int err = errno;
        // A directory that lets nobody add files can still hold a writable
        // table; then the file is written where it is.
        if (existed && (err == EACCES || err == EPERM)) return writeInPlace(path, bytes);
        raiseSystemError(err, true, "cannot create a temporary file next to", path);
    }
    FileCloser file{fd};
    try {
        if (existed) {
            // The table keeps its owner and group where the system lets us
            // give them (root always may; another user may keep a group of
            // theirs), so a game of root's leaves a user's table the user's.
            if (::fchown(fd, old.st_uid, old.st_gid) != 0) {
                if (::fchown(fd, static_cast<uid_t>(-1), old.st_gid) != 0) {
                    // The new file is ours, as a new file is.
                }
            }
        }
        // Only the permission bits: a set-user-id bit on a table would make
        // the file of root a program of root's.
        if (::fchmod(fd, existed ? (old.st_mode & 0777) : newFileMode()) != 0)
            raiseSystemError(errno, true, "cannot set the mode of the new", path);
        writeAll(fd, bytes, path);
        if (::fsync(fd) != 0) raiseSystemError(errno, true, "cannot flush", path);
        file.close("cannot close", path);
        if (::rename(temporary.c_str(), path.c_str()) != 0)
            raiseSystemError(errno, true, "cannot replace", path);
    } catch (...) {
        ::unlink(temporary.c_str());
        throw;
    }
    // The new name reaches the disk too; a directory that cannot be flushed
    // still holds the complete new file.
    const int directory = ::open(directoryOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directory >= 0) {
        ::fsync(directory);
        ::close(directory);
    }
}

HighScoreTable updateScoreFile(const HighScoreTable& readAtStart,
                               const std::function<void(HighScoreTable&)>& addEntry) {
    makeScoreDirectory();
    const TableLock lock(place().path);
    const SharedTable shared;
    HighScoreTable slots = readAtStart;
    try {
        slots = readScoreFile();
    } catch (const pc::Error& e) {
        // Removed since it was read: the table as it was then.
        if (e.number != kFileNotFound) throw;
    }
    addEntry(slots);
    replaceScoreFile(formatScoreRecords(slots));
    return slots;
}

// The error handler's default table. Under the lock, and only where there is
// still no table: two games that found none at the same time must not have
// the second's default table replace the first's finished one.
void writeDefaultScoreFile() {
    makeScoreDirectory();
    const TableLock lock(place().path);
    const SharedTable shared;
    // A table there now (a link is taken for what it names; a link to
    // nothing still gets the default written through it).
    struct stat st {};
    if (::stat(scoreFilePath().c_str(), &st) == 0) return;
    HighScoreTable slots{};
    for (HighScoreEntry& slot : slots) slot = {0, std::string(8, '\xB1')};  // "▒▒▒▒▒▒▒▒"
    replaceScoreFile(formatScoreRecords(slots));
}

std::optional<std::string> damagedScoreFileNotice() {
    // Only a table that is there can be damaged; a place where none can be
    // made shows its error screen at the end.
    if (!exists(scoreFilePath())) return std::nullopt;
    try {
        readScoreFile();
    } catch (const pc::Error& e) {
        if (e.number == kFileNotFound) return std::nullopt;
        return scoreFilePath() + " is damaged (error " + std::to_string(e.number) +
               "): the game will show its error screen at the end; delete it to start a new "
               "table";
    }
    return std::nullopt;
}
