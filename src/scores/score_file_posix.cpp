// The score table on a POSIX file system: opened without waiting on a pipe
// or following a stranger's link, replaced by a new file renamed over it.
#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/error.h"
#include "platform/machine.h"
#include "scores/score_file.h"
#include "scores/score_file_io.h"
#include "scores/score_file_posix.h"

using namespace scorefile;

namespace {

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

// A directory that others than the player may write: everyone (/tmp, with
// or without the sticky bit), its group (a shared group directory), or a
// user who owns it (root's game in a player's directory). Root is trusted,
// as the system trusts it.
bool othersMayWrite(const struct stat& directory) {
    if ((directory.st_mode & (S_IWOTH | S_IWGRP)) != 0) return true;
    return directory.st_uid != ::geteuid() && directory.st_uid != 0;
}

// In a directory others may write, anyone of them can plant a link named
// like the table and aim the game's write at a file of the player's. A link
// there is followed only when it and the file it names belong to the user
// running the game. Returns the file the link names when it is followed in
// such a directory, so that the caller can check that it opened that very
// file.
std::optional<struct stat> checkSharedDirectoryLink(const std::string& path) {
    struct stat link {};
    if (::lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return std::nullopt;
    struct stat directory {};
    if (::stat(directoryOf(path).c_str(), &directory) != 0) return std::nullopt;
    if (!othersMayWrite(directory)) return std::nullopt;
    struct stat target {};
    const bool targetExists = ::stat(path.c_str(), &target) == 0;
    if (link.st_uid != ::geteuid() || (targetExists && target.st_uid != ::geteuid()))
        pc::raiseError(kPermissionDenied,
                       "will not follow " + path +
                           ": a link of another user, or to another user's file, in a directory "
                           "others may write");
    if (!targetExists) return std::nullopt;
    return target;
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

}  // namespace

namespace scorefile {

void raiseSystemError(int systemError, bool creating, const std::string& what,
                      const std::string& path) {
    pc::raiseError(scoreFileErrorNumber(systemError, creating),
                   what + " " + path + ": " + std::strerror(systemError));
}

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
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

mode_t newFileMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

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

void makeScoreDirectory() {
    if (!place().makeDirectory) return;
    const std::string directory = directoryOf(place().path);
    std::size_t from = 1;
    if (const std::string& base = place().madeBelow; !base.empty()) {
        struct stat st {};
        if (::stat(base.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
            pc::raiseError(kPathNotFound, "the directory " + base +
                                              " is not there, and is not made for the table");
        from = base.size() + 1;
    }
    for (std::size_t at = from; at <= directory.size(); ++at) {
        if (at != directory.size() && directory[at] != '/') continue;
        const std::string part = directory.substr(0, at);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            raiseSystemError(errno, true, "cannot make the directory", part);
    }
}

bool exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

bool namesAFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

void replaceTableFile(const std::string& path, std::string_view bytes) {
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

}  // namespace scorefile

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
