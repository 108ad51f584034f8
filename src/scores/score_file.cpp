// SCORES.DAT on the disk: its records, reading it back, and replacing it
// without ever leaving a half-written table behind.
#include "scores/score_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

#include "platform/error.h"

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

[[noreturn]] void raiseSystemError(int systemError, bool creating, const std::string& what) {
    pc::raiseError(scoreFileErrorNumber(systemError, creating),
                   what + " " + kScoreFileName + ": " + std::strerror(systemError));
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
        const std::int32_t points = toPoints(in_.substr(start, at_ - start));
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

    // An optional sign and decimal digits; an empty field is 0.
    static std::int32_t toPoints(std::string_view text) {
        std::size_t i = 0;
        const bool negative = !text.empty() && text[0] == '-';
        if (!text.empty() && (text[0] == '-' || text[0] == '+')) i = 1;
        if (i == text.size() && i > 0)
            pc::raiseError(kPathFileAccessError, "a sign without digits");
        std::int64_t value = 0;
        for (; i < text.size(); ++i) {
            if (text[i] < '0' || text[i] > '9')
                pc::raiseError(kPathFileAccessError,
                               "the points of a record are not a number: " + std::string(text));
            value = value * 10 + (text[i] - '0');
            if (value > std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1)
                pc::raiseError(kOverflow, "points too large: " + std::string(text));
        }
        if (negative) value = -value;
        if (value > std::numeric_limits<std::int32_t>::max() ||
            value < std::numeric_limits<std::int32_t>::min())
            pc::raiseError(kOverflow, "points too large: " + std::string(text));
        return static_cast<std::int32_t>(value);
    }

    std::string_view in_;
    std::size_t at_ = 0;
};

void writeAll(int fd, std::string_view bytes, const std::string& what) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        // A write that takes nothing is a disk with no room left.
        const int err = n < 0 ? errno : ENOSPC;
        if (n <= 0) raiseSystemError(err, true, what);
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

// Closes the descriptor on every way out of a scope.
struct FileCloser {
    int fd;
    ~FileCloser() {
        if (fd >= 0) ::close(fd);
    }
    // The close that reports: a delayed write error shows up here.
    void close(const std::string& what) {
        const int f = fd;
        fd = -1;
        if (::close(f) != 0 && errno != EINTR) raiseSystemError(errno, true, what);
    }
};

// Writes over the existing file, for a directory that refuses new files.
void writeInPlace(std::string_view bytes) {
    FileCloser file{::open(kScoreFileName, O_WRONLY | O_CLOEXEC)};
    if (file.fd < 0) raiseSystemError(errno, true, "cannot open");
    writeAll(file.fd, bytes, "cannot write");
    if (::ftruncate(file.fd, static_cast<off_t>(bytes.size())) != 0)
        raiseSystemError(errno, true, "cannot shorten");
    if (::fsync(file.fd) != 0) raiseSystemError(errno, true, "cannot flush");
    file.close("cannot close");
}

mode_t newFileMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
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

HighScoreTable readScoreFile() {
    FileCloser file{::open(kScoreFileName, O_RDONLY | O_CLOEXEC)};
    if (file.fd < 0) raiseSystemError(errno, false, "cannot open");
    std::string bytes;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(file.fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) raiseSystemError(errno, false, "cannot read");
        if (n == 0) break;
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    file.close("cannot close");
    return parseScoreRecords(bytes);
}

void replaceScoreFile(std::string_view bytes) {
    struct stat old {};
    const bool exists = ::lstat(kScoreFileName, &old) == 0;
    if (!exists && errno != ENOENT) raiseSystemError(errno, true, "cannot look at");
    if (exists) {
        if (S_ISDIR(old.st_mode)) raiseSystemError(EISDIR, true, "cannot replace");
        // A read-only scores.dat stays as it is, even for a user the system
        // lets write anything (root): renaming over it would bypass the
        // protection the player gave it.
        if (::access(kScoreFileName, W_OK) != 0) raiseSystemError(errno, true, "may not write");
        struct stat target {};
        if (::stat(kScoreFileName, &target) == 0 && (target.st_mode & 0222) == 0)
            raiseSystemError(EACCES, true, "may not write the read-only");
        // A link is written through, so that it stays a link.
        if (S_ISLNK(old.st_mode)) return writeInPlace(bytes);
    }
    char temporary[] = "scores.dat.XXXXXX";
    const int fd = ::mkostemp(temporary, O_CLOEXEC);
    if (fd < 0) {
        const int err = errno;
        // A directory that lets nobody add files can still hold a writable
        // scores.dat; then the file is written where it is.
        if (exists && (err == EACCES || err == EPERM)) return writeInPlace(bytes);
        raiseSystemError(err, true, "cannot create a temporary file next to");
    }
    FileCloser file{fd};
    try {
        if (::fchmod(fd, exists ? (old.st_mode & 07777) : newFileMode()) != 0)
            raiseSystemError(errno, true, "cannot set the mode of the new");
        writeAll(fd, bytes, "cannot write");
        if (::fsync(fd) != 0) raiseSystemError(errno, true, "cannot flush");
        file.close("cannot close");
        if (::rename(temporary, kScoreFileName) != 0)
            raiseSystemError(errno, true, "cannot replace");
    } catch (...) {
        ::unlink(temporary);
        throw;
    }
    // The new name reaches the disk too; a directory that cannot be flushed
    // still holds the complete new file.
    const int dir = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

void writeDefaultScoreFile() {
    HighScoreTable slots{};
    for (HighScoreEntry& slot : slots) slot = {0, std::string(8, '\xB1')};  // "▒▒▒▒▒▒▒▒"
    replaceScoreFile(formatScoreRecords(slots));
}
