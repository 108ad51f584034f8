#pragma once
// Paths are UTF-8 inside the program on every system. The system's own form
// is made at the edge: the same bytes on a POSIX system, UTF-16 on Windows.
#include <filesystem>
#include <string>
#include <string_view>

namespace host {

inline std::filesystem::path filePath(std::string_view utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

// A system path back in UTF-8.
inline std::string utf8Path(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

}  // namespace host
