#pragma once
// One run of the game on the period PC, in whatever host: from start-up to
// the program's end (or the run's), then what the options asked to keep of
// it (snapshots, the sound, the game state).
#include <vector>

#include "host/host.h"
#include "options.h"
#include "platform/machine.h"

// Plays the game (or the test card) on `inner` with the script's key events
// added, and writes the outputs. Returns the program's exit status.
int runGame(host::Host& inner, const Options& options, std::vector<host::KeyEvent> script,
            const pc::MachineConfig& config);
