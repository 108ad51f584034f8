#pragma once
// One run of the game on the period PC, in whatever host: from start-up to
// the program's end (or the run's), then what the options asked to keep of
// it (snapshots, the sound, the game state).
#include <string_view>
#include <vector>

#include "app/options.h"
#include "host/host.h"
#include "platform/machine.h"

// The machine a run of these options plays on: the PC's speed, the time of
// day at start (`defaultClock` when none is given), the seed, the end, the
// shell switch, and the cost model of the script's key record (`scriptText`:
// a record replays on the model it was made on). Throws std::runtime_error
// for a record of a model this program does not know.
pc::MachineConfig machineConfigFor(const Options& options, double defaultClock,
                                   std::string_view scriptText);

// Plays the game (or the test card) on `inner` with the script's key events
// added, and writes the outputs. Returns the program's exit status.
int runGame(host::Host& inner, const Options& options, std::vector<host::KeyEvent> script,
            const pc::MachineConfig& config);
