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

std::string userDataDirectory(const Environment& environment, const std::string& option) {
    if (std::string xdg = absolute(environment("XDG_DATA_HOME")); !xdg.empty()) return xdg;
    std::string home = absolute(environment("HOME"));
    if (home.empty()) {
        if (const passwd* user = ::getpwuid(::getuid())) home = absolute(user->pw_dir);
    }
    if (home.empty())
        throw OptionError(option +
                          ": no data directory (neither XDG_DATA_HOME nor HOME is "
                          "set); give the table's place with --scores FILE");
    return (home == "/" ? "" : home) + "/.local/share";
}

bool startedFromDesktop() {
    return false;
}
