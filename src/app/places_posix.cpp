// The program's arguments, environment and the user's folders on a POSIX
// system.
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

#include "app/config_file.h"
#include "app/options.h"
#include "app/places.h"

namespace {

// A directory named by the environment counts only when it is absolute:
// a relative one would move with the current directory.
std::string absolute(const char* value) {
    if (value == nullptr || value[0] != '/') return {};
    std::string path = value;
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

bool inside(const std::string& path, const std::string& directory) {
    return directory == "/" || path == directory || path.starts_with(directory + "/");
}

std::string parentOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
}

}  // namespace

std::vector<std::string> programArguments(int argc, char** argv) {
    return std::vector<std::string>(argv + 1, argv + argc);
}

const char* environmentVariable(const char* name) {
    return std::getenv(name);
}

std::string usualConfigPath(const Environment& environment) {
    return defaultConfigPath(environment("XDG_CONFIG_HOME"), environment("HOME"));
}

// A home that is not there is not made: a run with HOME pointing nowhere
// (root's services often have one) would leave a home behind.
DataDirectory userDataDirectory(const Environment& environment, const std::string& option) {
    std::string home = absolute(environment("HOME"));
    if (home.empty()) {
        if (const passwd* user = ::getpwuid(::getuid())) home = absolute(user->pw_dir);
    }
    if (std::string xdg = absolute(environment("XDG_DATA_HOME")); !xdg.empty())
        return {xdg, !home.empty() && inside(xdg, home) ? home : parentOf(xdg)};
    if (home.empty())
        throw OptionError(option +
                          ": no data directory (neither XDG_DATA_HOME nor HOME is "
                          "set); give the table's place with --scores FILE");
    return {(home == "/" ? "" : home) + "/.local/share", home};
}

bool startedFromDesktop() {
    return false;
}
