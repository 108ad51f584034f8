#pragma once
// What the Windows pieces of the score table share: the system's errors as
// the error screen's numbers, handles that close themselves, and the check
// that a name is a plain file and no reparse point.
#include <windows.h>

#include <string>

namespace scorefile {

[[noreturn]] void raiseSystemError(DWORD systemError, bool creating, const std::string& what,
                                   const std::string& path);

// A handle of the file at `path`, never through a reparse point (a symbolic
// link or a junction is refused with error 70), which must be a file on a
// disk (a folder or a device is refused with 75).
HANDLE openPlainFile(const std::string& path, DWORD access, DWORD disposition, bool creating);

// Closes the handle on every way out of a scope.
struct HandleCloser {
    HANDLE h;
    ~HandleCloser() {
        if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    }
};

}  // namespace scorefile
