#pragma once
// The command line. Options choose the host and capture what a run does;
// none of them changes the game's rules.
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "app/difficulty.h"
#include "host/key_map.h"
#include "host/run_host.h"

using host::Snapshot;

struct Options {
    bool headless = false;
    std::string script;  // --script FILE
    std::string record;  // --record FILE
    std::optional<std::uint32_t> seed;
    std::optional<double> clock;  // seconds since midnight
    std::vector<Snapshot> snapshots;
    std::string audioOut;
    std::optional<host::Nanos> until;
    std::string dumpState;
    std::string scores;               // --scores FILE: the high score table's path
    bool xdgScores = false;           // --xdg-scores: the table in the user's data directory
    int speedPercent = kNormalSpeed;  // the PC's speed: --speed, or --difficulty's
    std::string difficulty;           // --difficulty NAME, when given
    bool speedGiven = false;          // --speed PERCENT was given
    int scale = 0;
    bool integerScaling = false;
    bool fullscreen = false;
    bool mute = false;
    int volumePercent = 100;
    bool noPauseOnFocusLoss = false;
    host::KeyMap keyMap;  // --map HOST=PC, in the order given
    bool testCard = false;
    bool skipOpening = false;  // start at the first level, without the opening show
    std::string config;        // --config FILE: this file instead of the usual one
    bool noConfig = false;     // --no-config: no config file at all
    bool noShell = false;      // F2 shows its box but starts no shell (kiosks, shared machines)
    bool help = false;
    bool version = false;
};

// A bad command line: the message names the option and what it expects.
struct OptionError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Options may be given as `--name value` or `--name=value`; a switch as
// `--name`, `--name=true` or `--name=false`. Throws OptionError.
Options parseOptions(const std::vector<std::string>& arguments);

// The same, on top of what `options` holds already: a later value of an
// option replaces an earlier one, and a repeatable option's values add up.
void applyOptions(Options& options, const std::vector<std::string>& arguments);

// Whether a config file may set the option (by its long name, without the
// dashes). Every option may, except those that shape one run only (a key
// script, a record, captures, a fixed seed or time, an end) and those that
// ask for something other than a game (help, version, the test card) or name
// the config file itself.
bool allowedInConfigFile(std::string_view name);

// The --help text.
const char* usage();
