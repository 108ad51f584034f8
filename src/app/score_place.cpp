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

std::string dataHome(const Environment& environment) {
    if (std::string xdg = absolute(environment("XDG_DATA_HOME")); !xdg.empty()) return xdg;
    std::string home = absolute(environment("HOME"));
    if (home.empty()) {
        if (const passwd* user = ::getpwuid(::getuid())) home = absolute(user->pw_dir);
    }
    if (home.empty())
        throw OptionError(
            "--xdg-scores: no data directory (neither XDG_DATA_HOME nor HOME is "
            "set); give the table's place with --scores FILE");
    return (home == "/" ? "" : home) + "/.local/share";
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
        place.path = dataHome(environment) + "/marlovex/" + place.path;
        place.makeDirectory = true;
    }
    return place;
}
