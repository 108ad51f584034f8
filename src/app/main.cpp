// The program: reads the command line, picks the host and runs the game on
// it.
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <optional>
#include <string>

#include "app/config_file.h"
#include "app/difficulty.h"
#include "app/options.h"
#include "app/places.h"
#include "app/run_game.h"
#include "app/score_place.h"
#include "app/separate_files.h"
#include "host/headless/headless_host.h"
#include "host/output_file.h"
#include "host/script.h"
#include "host/sdl/sdl_host.h"
#include "host/stop_signal.h"
#include "platform/machine.h"

namespace {

// A headless run starts at noon. The game seeds its random generator from
// the clock, so that also fixes the seed; --seed overrides the game's own
// seeding (clock.cpp). A windowed run is seeded from the real time of day,
// taken in whole seconds so that its record names it exactly.
constexpr double kHeadlessClock = 12 * 3600.0;

// Read once, before any other thread runs.
double localSecondsOfDay() {
    const std::time_t t = std::time(nullptr);
    const std::tm* local = std::localtime(&t);
    if (local == nullptr) return kHeadlessClock;
    return local->tm_hour * 3600.0 + local->tm_min * 60.0 + local->tm_sec;
}

std::string clockText(double seconds) {
    const int s = static_cast<int>(seconds);
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", s / 3600 % 24, s / 60 % 60, s % 60);
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    pc::MachineConfig config;
    std::vector<host::KeyEvent> script;
    std::unique_ptr<host::ScriptWriter> record;
    pc::ScoreFilePlace scorePlace;
    try {
        options = loadOptions(programArguments(argc, argv), usualConfigPath(environmentVariable));
        // A game started from the desktop keeps its table among the user's
        // data, wherever the desktop started it.
        if (startedFromDesktop() && options.scores.empty()) options.xdgScores = true;
        scorePlace = scoreFilePlace(options, environmentVariable);
        if (options.help) {
            std::fputs(usage().c_str(), stdout);
            return 0;
        }
        if (options.version) {
            std::printf("marlovex %s\n", MARLOVEX_VERSION);
            return 0;
        }
        checkSeparateFiles(options, scorePlace);
        std::string scriptText;
        if (!options.script.empty()) script = host::loadScript(options.script, &scriptText);
        config = machineConfigFor(options, options.headless ? kHeadlessClock : localSecondsOfDay(),
                                  scriptText);
        // Every output is looked at before the game starts: a path that
        // cannot be written costs no game (nor a score written meanwhile).
        auto checked = [](const char* option, auto check) {
            try {
                check();
            } catch (const host::OutputError& e) {
                throw std::runtime_error(std::string(option) + ": " + e.what());
            }
        };
        if (!options.audioOut.empty())
            checked("--audio-out", [&] { host::checkOutputPath(options.audioOut); });
        if (!options.dumpState.empty())
            checked("--dump-state", [&] { host::checkOutputPath(options.dumpState); });
        for (const host::Snapshot& s : options.snapshots)
            checked("--snapshot", [&] { host::checkOutputPath(s.path); });
        if (!options.record.empty())
            checked("--record",
                    [&] { record = std::make_unique<host::ScriptWriter>(options.record); });
    } catch (const ConfigError& e) {
        std::fprintf(stderr, "marlovex: %s\n", e.what());
        return 2;
    } catch (const OptionError& e) {
        std::fprintf(stderr, "marlovex: %s; try 'marlovex --help'\n", e.what());
        return 2;
    } catch (const std::runtime_error& e) {  // ScriptError, an output
        std::fprintf(stderr, "marlovex: %s\n", e.what());
        return 2;
    }
    host::installStopSignals();

    config.scoreFile = scorePlace;
    if (record) {
        // Everything that shapes the run is on the line, whether it came from
        // the command line or the config file; the replaying player's own
        // config file is left out of it.
        std::string replay = "replay with: marlovex --headless --no-config --clock " +
                             clockText(config.startSecondsOfDay);
        if (config.seedFixed) replay += " --seed " + std::to_string(config.seed);
        // Always the speed, by number: a replay must not depend on the
        // default of the marlovex that replays it.
        replay += " --speed " + std::to_string(config.speedPercent);
        if (options.skipOpening) replay += " --skip-opening";
        if (options.noShell) replay += " --no-shell";
        record->comment(host::recordHeader(MARLOVEX_VERSION, config.costs.version));
        record->comment(replay + " --script " + options.record);
        config.keyLog = [&](const host::KeyEvent& e) { record->write(e); };
    }

    std::unique_ptr<host::Host> inner;
    if (options.headless) {
        inner = std::make_unique<host::HeadlessHost>();
    } else {
        host::SdlOptions sdl;
        sdl.scale = options.scale;
        sdl.integerScaling = options.integerScaling;
        sdl.fullscreen = options.fullscreen;
        sdl.mute = options.mute;
        sdl.volumePercent = options.volumePercent;
        sdl.pauseOnFocusLoss = !options.noPauseOnFocusLoss;
        sdl.keys = options.keyMap;
        sdl.startSecondsOfDay = config.startSecondsOfDay;
        sdl.titleNote = difficultyNote(config.speedPercent);
        try {
            inner = host::makeSdlHost(sdl);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s\n", e.what());
            return 1;
        }
    }

    int status = runGame(*inner, options, std::move(script), config);
    if (record) {
        try {
            record->commit();
        } catch (const host::OutputError& e) {
            std::fprintf(stderr, "marlovex: --record: %s\n", e.what());
            if (status == 0) status = 1;
        }
    }
    return status;
}
