// Output files on a POSIX file system.
#include "host/output_file.h"
#include "host/temporary_name.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

namespace host {
namespace {

std::string directoryOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

[[noreturn]] void refuse(const std::string& path, const std::string& reason) {
    throw OutputError("cannot write " + path + ": " + reason);
}

// The system's randomness for a temporary name, or its clock and our
// process number where it has none.
unsigned long long nameSeed() {
    unsigned long long bits = 0;
    if (getentropy(&bits, sizeof bits) == 0) return bits;
    return static_cast<unsigned long long>(
               std::chrono::steady_clock::now().time_since_epoch().count()) ^
           (static_cast<unsigned long long>(::getpid()) << 32);
}

}  // namespace

void checkOutputPath(const std::string& path) {
    if (path.empty()) throw OutputError("cannot write a file without a name");
    if (path.back() == '/') refuse(path, "that is a directory");
    const std::string dir = directoryOf(path);
    struct stat st;
    if (stat(dir.c_str(), &st) != 0) {
        const int e = errno;
        refuse(path, e == ENOENT ? "there is no directory " + dir
                                 : "the directory " + dir + ": " + std::strerror(e));
    }
    if (!S_ISDIR(st.st_mode)) refuse(path, dir + " is not a directory");
    if (access(dir.c_str(), W_OK | X_OK) != 0)
        refuse(path, "the directory " + dir + " is not writable (" + std::strerror(errno) + ")");
    // The path itself, through a symbolic link: a link to a device or a
    // directory is refused like the thing itself. A link to a regular file is
    // replaced by the new file, as a rename does; what it pointed to is not
    // touched.
    if (stat(path.c_str(), &st) != 0) {
        if (errno == ENOENT) return;  // a new file (or a dangling link, replaced)
        refuse(path, std::strerror(errno));
    }
    if (S_ISDIR(st.st_mode)) refuse(path, "that is a directory");
    if (!S_ISREG(st.st_mode)) refuse(path, "that is not a regular file");
    // A file without write permission is one its owner meant to keep (root
    // passes access(), so the permission bits are looked at as well).
    if ((st.st_mode & 0222) == 0 || access(path.c_str(), W_OK) != 0)
        refuse(path, "the file is read-only");
}

OutputFile::OutputFile(std::string path) : path_(std::move(path)) {
    checkOutputPath(path_);
    struct stat target;
    const bool replacing = stat(path_.c_str(), &target) == 0;
    for (int attempt = 0; file_ < 0; ++attempt) {
        temp_ = path_ + "." + temporarySuffix(nameSeed());
        file_ = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (file_ < 0 && (errno != EEXIST || attempt == 100)) {
            const int e = errno;
            temp_.clear();
            refuse(path_,
                   std::string("cannot create a temporary file beside it: ") + std::strerror(e));
        }
    }
    // Only the permission bits, never set-user-ID and the like.
    if (replacing) fchmod(static_cast<int>(file_), target.st_mode & 0777);
}

OutputFile::~OutputFile() {
    if (file_ >= 0) ::close(static_cast<int>(file_));
    if (!committed_ && !temp_.empty()) ::unlink(temp_.c_str());
}

void OutputFile::fail(const std::string& what, int error) {
    if (file_ >= 0) ::close(static_cast<int>(file_));
    file_ = -1;
    if (!temp_.empty()) ::unlink(temp_.c_str());
    temp_.clear();
    refuse(path_, what + std::strerror(error));
}

void OutputFile::write(const void* data, std::size_t bytes) {
    if (file_ < 0) throw OutputError("cannot write " + path_ + ": the file is closed");
    const char* at = static_cast<const char*>(data);
    while (bytes > 0) {
        const ssize_t n = ::write(static_cast<int>(file_), at, bytes);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) fail("", n < 0 ? errno : ENOSPC);
        at += n;
        bytes -= static_cast<std::size_t>(n);
    }
}

// No fsync: these are captures of a run, and a rename over an existing file
// is ordered after its data by the usual file systems; the score file, the
// one thing of the player's that must survive a power cut, has its own
// writer.
void OutputFile::commit() {
    if (file_ < 0) throw OutputError("cannot write " + path_ + ": the file is closed");
    const int fd = static_cast<int>(file_);
    file_ = -1;
    if (::close(fd) != 0) fail("", errno);
    if (::rename(temp_.c_str(), path_.c_str()) != 0) fail("cannot rename it into place: ", errno);
    committed_ = true;
}

}  // namespace host
