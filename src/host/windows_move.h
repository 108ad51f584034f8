#pragma once
// A finished file moved over the old one, on Windows, and the name it has
// beside it meanwhile. Included only by the Windows files.
#include <windows.h>

#include <functional>
#include <string>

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
        if ((e != ERROR_ACCESS_DENIED && e != ERROR_SHARING_VIOLATION) || tries >= 200) {
            SetLastError(e);
            return false;
        }
        pause();
    }
}

}  // namespace host
