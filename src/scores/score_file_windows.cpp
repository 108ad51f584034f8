// The score table on Windows: opened without following a reparse point,
// replaced by a new file (CREATE_NEW) moved over it with
// MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH. The file system knows
// no letter case, so SCORES.DAT from the old PC is scores.dat already.
#include "scores/score_file_windows.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "host/windows_move.h"
#include "host/windows_text.h"
#include "platform/error.h"
#include "platform/machine.h"
#include "scores/score_file.h"
#include "scores/score_file_io.h"

using namespace scorefile;
using host::wideText;

namespace {

const pc::ScoreFilePlace& place() {
    return pc::machineConfig().scoreFile;
}

bool separator(char c) {
    return c == '/' || c == '\\';
}

DWORD attributesOf(const std::string& path) {
    return GetFileAttributesW(wideText(path).c_str());
}

void writeAll(HANDLE file, std::string_view bytes, const std::string& path) {
    if (const DWORD e = host::writeWhole(file, bytes.data(), bytes.size()))
        raiseSystemError(e, true, "cannot write", path);
}

void flush(HANDLE file, const std::string& path) {
    if (!FlushFileBuffers(file)) raiseSystemError(GetLastError(), true, "cannot flush", path);
}

// Writes over the existing file, for a folder that refuses new files.
void writeInPlace(const std::string& path, std::string_view bytes) {
    HandleCloser file{openPlainFile(path, GENERIC_WRITE, OPEN_EXISTING, true)};
    writeAll(file.h, bytes, path);
    if (!SetEndOfFile(file.h)) raiseSystemError(GetLastError(), true, "cannot shorten", path);
    flush(file.h, path);
    const HANDLE h = file.h;
    file.h = INVALID_HANDLE_VALUE;
    if (!CloseHandle(h)) raiseSystemError(GetLastError(), true, "cannot close", path);
}

}  // namespace

namespace scorefile {

void raiseSystemError(DWORD systemError, bool creating, const std::string& what,
                      const std::string& path) {
    pc::raiseError(scoreFileErrorNumber(static_cast<int>(systemError), creating),
                   what + " " + path + ": " + host::systemMessage(systemError));
}

HANDLE openPlainFile(const std::string& path, DWORD access, DWORD disposition, bool creating) {
    const HANDLE h = CreateFileW(wideText(path).c_str(), access,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 disposition, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD e = GetLastError();
        // A folder is refused with "access denied"; it is no file at all.
        const DWORD a = attributesOf(path);
        if (a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY))
            pc::raiseError(kPathFileAccessError, path + " is not a regular file");
        raiseSystemError(e, creating, "cannot open", path);
    }
    HandleCloser file{h};
    if (GetFileType(h) != FILE_TYPE_DISK)
        pc::raiseError(kPathFileAccessError, path + " is not a regular file");
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(h, &info))
        raiseSystemError(GetLastError(), creating, "cannot look at", path);
    if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
        pc::raiseError(kPermissionDenied, "will not follow " + path + ": a link or a junction");
    if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        pc::raiseError(kPathFileAccessError, path + " is not a regular file");
    file.h = INVALID_HANDLE_VALUE;
    return h;
}

std::string readTableBytes(const std::string& path) {
    HandleCloser file{openPlainFile(path, GENERIC_READ, OPEN_EXISTING, false)};
    const std::string tooLarge = path + " is larger than " + std::to_string(kScoreFileLimit) +
                                 " bytes: not a table of scores";
    LARGE_INTEGER size{};
    if (GetFileSizeEx(file.h, &size) && static_cast<std::uint64_t>(size.QuadPart) > kScoreFileLimit)
        pc::raiseError(kPathFileAccessError, tooLarge);
    // One byte more than the limit tells a file that grew meanwhile.
    std::vector<char> buffer(kScoreFileLimit + 1);
    std::string bytes;
    while (bytes.size() < buffer.size()) {
        DWORD n = 0;
        if (!ReadFile(file.h, buffer.data(), static_cast<DWORD>(buffer.size() - bytes.size()), &n,
                      nullptr))
            raiseSystemError(GetLastError(), false, "cannot read", path);
        if (n == 0) break;
        bytes.append(buffer.data(), n);
    }
    if (bytes.size() > kScoreFileLimit) pc::raiseError(kPathFileAccessError, tooLarge);
    return bytes;
}

void makeScoreDirectory() {
    if (!place().makeDirectory) return;
    const std::string& path = place().path;
    std::size_t last = std::string::npos;
    for (std::size_t i = 0; i < path.size(); ++i) {
        if (separator(path[i])) last = i;
    }
    if (last == std::string::npos) return;
    // Each folder from the first below the drive (or share, or the one never
    // made for the table) down.
    std::size_t from = 1;
    if (const std::string& base = place().madeBelow; !base.empty()) {
        const DWORD a = attributesOf(base);
        if (a == INVALID_FILE_ATTRIBUTES || (a & FILE_ATTRIBUTE_DIRECTORY) == 0)
            pc::raiseError(kPathNotFound, "the directory " + base +
                                              " is not there, and is not made for the table");
        from = base.size() + 1;
    }
    for (std::size_t at = from; at <= last; ++at) {
        if (at != last && !separator(path[at])) continue;
        if (separator(path[at - 1]) || path[at - 1] == ':') continue;
        const std::string part = path.substr(0, at);
        if (!CreateDirectoryW(wideText(part).c_str(), nullptr)) {
            const DWORD e = GetLastError();
            if (e != ERROR_ALREADY_EXISTS && e != ERROR_ACCESS_DENIED)
                raiseSystemError(e, true, "cannot make the directory", part);
            // A folder the user may not add to (a share's root) may hold the
            // one that is wanted; only a missing one is an error.
            const DWORD a = attributesOf(part);
            if (a == INVALID_FILE_ATTRIBUTES || (a & FILE_ATTRIBUTE_DIRECTORY) == 0)
                raiseSystemError(e, true, "cannot make the directory", part);
        }
    }
}

bool exists(const std::string& path) {
    return attributesOf(path) != INVALID_FILE_ATTRIBUTES;
}

bool namesAFile(const std::string& path) {
    const HANDLE h = CreateFileW(wideText(path).c_str(), 0,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    CloseHandle(h);
    return true;
}

void replaceTableFile(const std::string& path, std::string_view bytes) {
    const DWORD old = attributesOf(path);
    const bool existed = old != INVALID_FILE_ATTRIBUTES;
    if (!existed) {
        const DWORD e = GetLastError();
        if (e != ERROR_FILE_NOT_FOUND) raiseSystemError(e, true, "cannot look at", path);
    } else {
        if (old & FILE_ATTRIBUTE_REPARSE_POINT)
            pc::raiseError(kPermissionDenied, "will not follow " + path + ": a link or a junction");
        if (old & FILE_ATTRIBUTE_DIRECTORY)
            pc::raiseError(kPathFileAccessError, path + " is a directory");
        // A read-only table stays as it is: moving a new file over it would
        // bypass the protection the player gave it.
        if (old & FILE_ATTRIBUTE_READONLY)
            raiseSystemError(ERROR_ACCESS_DENIED, true, "may not write the read-only", path);
    }
    std::string temporary;
    const HANDLE h = host::createBeside(path, FILE_ATTRIBUTE_NORMAL, temporary);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD e = GetLastError();
        // A folder that lets nobody add files can still hold a writable
        // table; then the file is written where it is.
        if (existed && e == ERROR_ACCESS_DENIED) return writeInPlace(path, bytes);
        raiseSystemError(e, true, "cannot create a temporary file next to", path);
    }
    HandleCloser file{h};
    try {
        writeAll(h, bytes, path);
        flush(h, path);
        file.h = INVALID_HANDLE_VALUE;
        if (!CloseHandle(h)) raiseSystemError(GetLastError(), true, "cannot close", path);
        // Another program may have the table open for a moment; the host
        // is served while the move waits for it.
        if (!host::moveOver(temporary, path,
                            [] { pc::followRealTime(std::chrono::milliseconds(10)); }))
            raiseSystemError(GetLastError(), true, "cannot replace", path);
    } catch (...) {
        if (file.h != INVALID_HANDLE_VALUE) CloseHandle(file.h);
        file.h = INVALID_HANDLE_VALUE;
        DeleteFileW(wideText(temporary).c_str());
        throw;
    }
}

}  // namespace scorefile

// The error codes of Windows (GetLastError) as the error screen's numbers.
std::int16_t scoreFileErrorNumber(int systemError, bool creating) {
    switch (static_cast<DWORD>(systemError)) {
        case ERROR_FILE_NOT_FOUND:
            // When creating, a missing name can only be a missing folder.
            return creating ? kPathNotFound : kFileNotFound;
        case ERROR_PATH_NOT_FOUND:
        case ERROR_DIRECTORY:
            return kPathNotFound;
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
        case ERROR_WRITE_PROTECT:
            return kPermissionDenied;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
        case ERROR_FILE_TOO_LARGE:
            return kDiskFull;
        case ERROR_TOO_MANY_OPEN_FILES:
            return kTooManyFiles;
        case ERROR_INVALID_NAME:
        case ERROR_FILENAME_EXCED_RANGE:
        case ERROR_BAD_PATHNAME:
            return kBadFileName;
        case ERROR_NOT_READY:
            return kDiskNotReady;
        case ERROR_CRC:
        case ERROR_SECTOR_NOT_FOUND:
            return kDiskMediaError;
        case ERROR_DEV_NOT_EXIST:
        case ERROR_BAD_NETPATH:
        case ERROR_NETNAME_DELETED:
        case ERROR_BAD_NET_NAME:
            return kDeviceUnavailable;
        case ERROR_GEN_FAILURE:
        case ERROR_IO_DEVICE:
            return kDeviceIoError;
        default:
            // Every failure the numbering has no name for is a path/file
            // access error.
            return kPathFileAccessError;
    }
}

std::string scoreFilePath() {
    return place().path;
}
