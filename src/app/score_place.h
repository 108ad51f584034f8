#pragma once
// Where the high score table lives for a run: what the options ask for, with
// the user's data directory found in the environment.
#include <functional>
#include <string>

#include "app/options.h"
#include "app/places.h"
#include "platform/machine.h"

// Each speed of the PC has its table (scoreFileName: scores.dat at normal,
// scores-hard.dat, scores-speed130.dat). --scores FILE: exactly that file,
// whatever the speed: the player named it. --xdg-scores: the speed's table
// in marlovex/ of the user's data directory ($XDG_DATA_HOME, by default
// ~/.local/share; %APPDATA% on Windows), the directory made when the table is
// first written, but never the home it is in (or, for a data directory
// outside the home, the directory that holds it; on Windows %APPDATA%
// itself). Neither: the speed's table in the current directory, as the game
// always kept scores.dat, found in any letter case (SCORES-HARD.DAT too).
// Throws OptionError when --xdg-scores finds no home directory.
pc::ScoreFilePlace scoreFilePlace(const Options& options, const Environment& environment);
