#pragma once
// Where the high score table lives for a run: what the options ask for, with
// the user's data directory found in the environment.
#include <functional>
#include <string>

#include "app/options.h"
#include "platform/machine.h"

// The environment as the program sees it (std::getenv), or a table in tests.
using Environment = std::function<const char*(const char*)>;

// --scores FILE: exactly that file. --xdg-scores: scores.dat in
// $XDG_DATA_HOME/marlovex (~/.local/share/marlovex when it is not set or not
// an absolute path), the directory made when the table is first written,
// but never the home it is in (or, for a data directory outside the home,
// the directory that holds it). Neither: scores.dat in the current
// directory, as the game always kept it. Throws OptionError when
// --xdg-scores finds no home directory.
pc::ScoreFilePlace scoreFilePlace(const Options& options, const Environment& environment);
