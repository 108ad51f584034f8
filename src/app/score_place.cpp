#include "app/score_place.h"

#include <pwd.h>
#include <unistd.h>

namespace {

// A directory named by the environment counts only when it is absolute:
// a relative one would move with the current directory.
std::string absolute(const char* value) {
    if (value == nullptr || value[0] != '/') return {};
    std::string path = value;
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

struct DataHome {
    std::string path;
    std::string madeBelow;  // never made: the home, or what holds XDG_DATA_HOME
};

bool inside(const std::string& path, const std::string& directory) {
    return directory == "/" || path == directory || path.starts_with(directory + "/");
}

std::string parentOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
}

// A home that is not there is not made: a run with HOME pointing nowhere
// (root's services often have one) would leave a home behind.
DataHome dataHome(const Environment& environment) {
    std::string home = absolute(environment("HOME"));
    if (home.empty()) {
        if (const passwd* user = ::getpwuid(::getuid())) home = absolute(user->pw_dir);
    }
    if (std::string xdg = absolute(environment("XDG_DATA_HOME")); !xdg.empty())
        return {xdg, !home.empty() && inside(xdg, home) ? home : parentOf(xdg)};
    if (home.empty())
        throw OptionError(
            "--xdg-scores: no data directory (neither XDG_DATA_HOME nor HOME is "
            "set); give the table's place with --scores FILE");
    return {(home == "/" ? "" : home) + "/.local/share", home};
}

}  // namespace

pc::ScoreFilePlace scoreFilePlace(const Options& options, const Environment& environment) {
    pc::ScoreFilePlace place;
    place.path = scoreFileName(options.speedPercent);
    if (!options.scores.empty()) {
        // The player named the file: exactly that name.
        place.path = options.scores;
        place.anyLetterCase = false;
    } else if (options.xdgScores) {
        const DataHome data = dataHome(environment);
        place.path = data.path + "/marlovex/" + place.path;
        place.makeDirectory = true;
        place.madeBelow = data.madeBelow;
    }
    return place;
}
