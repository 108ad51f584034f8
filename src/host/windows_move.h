#pragma once
// A file written new beside its target and moved over it when finished, on
// Windows. Included only by the Windows files.
#include <windows.h>

#include <cstddef>
#include <functional>
#include <string>

#include "host/temporary_name.h"
#include "host/windows_text.h"

namespace host {

// The clock and our process number, for a temporary file's name (see
// temporarySuffix).
inline unsigned long long temporaryNameSeed() {
    LARGE_INTEGER now{};
    QueryPerformanceCounter(&now);
    return static_cast<unsigned long long>(now.QuadPart) ^
           (static_cast<unsigned long long>(GetCurrentProcessId()) << 32);
}

// The new file beside `target`, made with CREATE_NEW, which neither opens nor
// follows anything already there; its name goes to `temporary`. A name taken
// already is tried again with another. INVALID_HANDLE_VALUE, with
// GetLastError() saying why, when it cannot be made.
inline HANDLE createBeside(const std::string& target, DWORD attributes, std::string& temporary) {
    for (int attempt = 0;; ++attempt) {
        temporary = target + "." + temporarySuffix(temporaryNameSeed());
        const HANDLE h = CreateFileW(wideText(temporary).c_str(), GENERIC_WRITE, 0, nullptr,
                                     CREATE_NEW, attributes, nullptr);
        if (h != INVALID_HANDLE_VALUE) return h;
        const DWORD e = GetLastError();
        if ((e != ERROR_FILE_EXISTS && e != ERROR_ALREADY_EXISTS) || attempt == 100) {
            temporary.clear();
            SetLastError(e);
            return INVALID_HANDLE_VALUE;
        }
    }
}

// All of `bytes` written; 0, or the system's error code. A write that takes
// nothing is a disk with no room left.
inline DWORD writeWhole(HANDLE file, const void* data, std::size_t bytes) {
    const char* at = static_cast<const char*>(data);
    while (bytes > 0) {
        const DWORD chunk = bytes > (1u << 30) ? (1u << 30) : static_cast<DWORD>(bytes);
        DWORD done = 0;
        if (!WriteFile(file, at, chunk, &done, nullptr)) return GetLastError();
        if (done == 0) return ERROR_DISK_FULL;
        at += done;
        bytes -= done;
    }
    return 0;
}

// Windows refuses to move a file over one that another program has open,
// even one that shares it for deletion: a virus scanner or the search
// indexer looking at it for a moment, another game reading the same table
// before it takes the lock. Such a refusal ("access denied", a sharing
// violation) is tried again after `pause` (10 ms of real time), for about
// two seconds; then it stands, with GetLastError() saying why.
inline bool moveOver(const std::string& from, const std::string& to,
                     const std::function<void()>& pause) {
    const std::wstring source = wideText(from), target = wideText(to);
    for (int tries = 0;; ++tries) {
        if (MoveFileExW(source.c_str(), target.c_str(),
                        MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            return true;
        const DWORD e = GetLastError();
        if ((e != ERROR_ACCESS_DENIED && e != ERROR_SHARING_VIOLATION) || tries >= 200)
            return false;
        pause();
    }
}

}  // namespace host
