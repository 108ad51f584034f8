/*
 * Picks the score table's path by precedence: a file named by the player, then the user's data
 * directory, then the current directory.
 */
#include "app/score_place.h"

#include "app/places.h"

pc::ScoreFilePlace scoreFilePlace(const Options& options, const Environment& environment) {
    pc::ScoreFilePlace place;
    place.path = scoreFileName(options.speedPercent);
    if (!options.scores.empty()) {
        // The player named the file: exactly that name.
        place.path = options.scores;
        place.anyLetterCase = false;
    } else if (options.xdgScores) {
        const DataDirectory data = userDataDirectory(environment, "--xdg-scores");
        // Only a directory goes in front; the file name still follows the speed.
        place.path = data.path + "/marlovex/" + place.path;
        place.makeDirectory = true;
        place.madeBelow = data.madeBelow;
    }
    return place;
}
