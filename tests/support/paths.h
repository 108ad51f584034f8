#pragma once
// Where the tests find the program they run and the files they read: where
// this build left them, unless the environment names other copies (the
// unprivileged pass runs a copy of the build that its user can reach).
#include <cstdlib>
#include <string>

namespace testsupport {

inline std::string fromEnvironment(const char* name, const char* built) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? value : built;
}

// The marlovex program of this build.
inline std::string programPath() {
    return fromEnvironment("MARLOVEX_BINARY", MARLOVEX_BINARY);
}

// A file of the source tree, by its path from the top ("data/marlovex.desktop").
inline std::string sourcePath(const std::string& relative) {
    return fromEnvironment("MARLOVEX_SOURCE_DIR", MARLOVEX_SOURCE_DIR) + "/" + relative;
}

// A file this build made, by its path from the build's top ("marlovex.6").
inline std::string buildPath(const std::string& relative) {
    return fromEnvironment("MARLOVEX_BUILD_DIR", MARLOVEX_BUILD_DIR) + "/" + relative;
}

}  // namespace testsupport
