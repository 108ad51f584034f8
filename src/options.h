#pragma once
// The command line. Options choose the host and capture what a run does;
// none of them changes the game's rules.
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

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
    int speedPercent = 100;
    int scale = 0;
    bool integerScaling = false;
    bool fullscreen = false;
    bool mute = false;
    int volumePercent = 100;
    bool pauseOnFocusLoss = true;
    host::KeyMap keyMap;  // --map HOST=PC, in the order given
    bool testCard = false;
    bool help = false;
    bool version = false;
};

// A bad command line: the message names the option and what it expects.
struct OptionError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Options may be given as `--name value` or `--name=value`. Throws OptionError.
Options parseOptions(const std::vector<std::string>& arguments);

// The --help text.
const char* usage();
