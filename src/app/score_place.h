#pragma once
// Where the high score table lives for a run: what the options ask for, with
// the user's data directory found in the environment.
#include <functional>
#include <string>

#include "app/options.h"
#include "app/places.h"
#include "platform/machine.h"

// --scores FILE: exactly that file. --xdg-scores: scores.dat in
// marlovex/ of the user's data directory ($XDG_DATA_HOME, by default
// ~/.local/share; %APPDATA% on Windows), the directory made when the table is
// first written.
// Neither: scores.dat in the current directory, as the game always kept it.
// Throws OptionError when --xdg-scores finds no home directory.
pc::ScoreFilePlace scoreFilePlace(const Options& options, const Environment& environment);
