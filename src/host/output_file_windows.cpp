// Output files on Windows: a new file beside the target (CREATE_NEW, which
// neither opens nor follows anything already there), moved over the target
// when complete.
#include <windows.h>

#include <string>

#include "host/output_file.h"
#include "host/windows_move.h"
#include "host/windows_text.h"

namespace host {
namespace {

bool separator(char c) {
    return c == '/' || c == '\\';
}

std::string directoryOf(const std::string& path) {
    std::size_t slash = std::string::npos;
    for (std::size_t i = 0; i < path.size(); ++i) {
        if (separator(path[i])) slash = i;
    }
    if (slash == std::string::npos) {
        // "C:name" is a name in drive C's current folder.
        return path.size() >= 2 && path[1] == ':' ? path.substr(0, 2) + "." : ".";
    }
    if (slash == 0 || (slash == 2 && path[1] == ':')) return path.substr(0, slash + 1);
    return path.substr(0, slash);
}

[[noreturn]] void refuse(const std::string& path, const std::string& reason) {
    throw OutputError("cannot write " + path + ": " + reason);
}

HANDLE handleOf(std::intptr_t file) {
    return reinterpret_cast<HANDLE>(file);
}

}  // namespace

void checkOutputPath(const std::string& path) {
    if (path.empty()) throw OutputError("cannot write a file without a name");
    if (separator(path.back())) refuse(path, "that is a directory");
    const std::string dir = directoryOf(path);
    const DWORD folder = GetFileAttributesW(wideText(dir).c_str());
    if (folder == INVALID_FILE_ATTRIBUTES) {
        const DWORD e = GetLastError();
        refuse(path, e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND
                         ? "there is no directory " + dir
                         : "the directory " + dir + ": " + systemMessage(e));
    }
    if ((folder & FILE_ATTRIBUTE_DIRECTORY) == 0) refuse(path, dir + " is not a directory");
    const std::wstring wide = wideText(path);
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD e = GetLastError();
        if (e == ERROR_FILE_NOT_FOUND) return;  // a new file
        refuse(path, systemMessage(e));
    }
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) refuse(path, "that is a directory");
    if (attributes & FILE_ATTRIBUTE_READONLY) refuse(path, "the file is read-only");
    // A device (NUL, COM1) answers to any folder's name.
    const HANDLE probe = CreateFileW(wide.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                     OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (probe != INVALID_HANDLE_VALUE) {
        const DWORD type = GetFileType(probe);
        CloseHandle(probe);
        if (type != FILE_TYPE_DISK) refuse(path, "that is not a regular file");
    }
}

OutputFile::OutputFile(std::string path) : path_(std::move(path)) {
    checkOutputPath(path_);
    // A file that is replaced keeps its attributes (hidden, for one).
    const DWORD old = GetFileAttributesW(wideText(path_).c_str());
    const DWORD attributes = old == INVALID_FILE_ATTRIBUTES
                                 ? FILE_ATTRIBUTE_NORMAL
                                 : old & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE |
                                          FILE_ATTRIBUTE_NOT_CONTENT_INDEXED);
    const HANDLE h =
        createBeside(path_, attributes == 0 ? FILE_ATTRIBUTE_NORMAL : attributes, temp_);
    if (h == INVALID_HANDLE_VALUE)
        refuse(path_, "cannot create a temporary file beside it: " + systemMessage(GetLastError()));
    file_ = reinterpret_cast<std::intptr_t>(h);
}

OutputFile::~OutputFile() {
    if (file_ >= 0) CloseHandle(handleOf(file_));
    if (!committed_ && !temp_.empty()) DeleteFileW(wideText(temp_).c_str());
}

void OutputFile::fail(const std::string& what, int error) {
    if (file_ >= 0) CloseHandle(handleOf(file_));
    file_ = -1;
    if (!temp_.empty()) DeleteFileW(wideText(temp_).c_str());
    temp_.clear();
    refuse(path_, what + systemMessage(static_cast<DWORD>(error)));
}

void OutputFile::write(const void* data, std::size_t bytes) {
    if (file_ < 0) throw OutputError("cannot write " + path_ + ": the file is closed");
    if (const DWORD e = writeWhole(handleOf(file_), data, bytes)) fail("", static_cast<int>(e));
}

// No flush to the disk: these are captures of a run (the score file, the
// one thing of the player's that must survive a power cut, has its own
// writer); the move itself is written through.
void OutputFile::commit() {
    if (file_ < 0) throw OutputError("cannot write " + path_ + ": the file is closed");
    const HANDLE h = handleOf(file_);
    file_ = -1;
    if (!CloseHandle(h)) fail("", static_cast<int>(GetLastError()));
    if (!moveOver(temp_, path_, [] { Sleep(10); }))
        fail("cannot rename it into place: ", static_cast<int>(GetLastError()));
    committed_ = true;
}

}  // namespace host
