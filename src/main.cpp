// The program: reads the command line, picks the host and runs the game on
// it.
#include <cstdio>
#include <ctime>
#include <memory>
#include <string>

#include "host/headless/headless_host.h"
#include "host/script.h"
#include "host/sdl/sdl_host.h"
#include "options.h"
#include "platform/machine.h"
#include "run_game.h"

namespace {

// A headless run starts at noon. The game seeds its random generator from
// the clock, so that also fixes the seed; --seed overrides the game's own
// seeding (clock.cpp). A windowed run is seeded from the real time of day,
// taken in whole seconds so that its record names it exactly.
constexpr double kHeadlessClock = 12 * 3600.0;

// Built from whole hours, minutes and seconds with no fraction, so clockText can write the value
// back without loss: 13:05:09 gives 46800 + 300 + 9 = 47109.
double localSecondsOfDay() {
    std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    return local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec;
}

// Drops any fraction and wraps the hours at 24: 47109 gives 13:05:09, and 86400 gives 00:00:00.
std::string clockText(double seconds) {
    const int s = static_cast<int>(seconds);
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", s / 3600 % 24, s / 60 % 60, s % 60);
    return text;
}

}  // namespace

// Exit status: 0 after the help or version text, 2 for a bad command line, script or record file,
// 1 when the window host cannot be made, otherwise what runGame returns.
int main(int argc, char** argv) {
    Options options;
    std::vector<host::KeyEvent> script;
    std::unique_ptr<host::ScriptWriter> record;
    try {
        options = parseOptions(std::vector<std::string>(argv + 1, argv + argc));
        if (options.help) {
            std::fputs(usage(), stdout);
            return 0;
        }
        if (options.version) {
            std::printf("marlovex %s\n", MARLOVEX_VERSION);
            return 0;
        }
        // Loaded before the record is opened, so a script that fails to load ends the run before a
        // writer exists.
        if (!options.script.empty()) script = host::loadScript(options.script);
        if (!options.record.empty()) {
            try {
                record = std::make_unique<host::ScriptWriter>(options.record);
            } catch (const std::runtime_error& e) {
                // Rethrown with the option's name in front; the outer runtime_error handler prints
                // it and returns 2.
                throw std::runtime_error(std::string("--record: ") + e.what());
            }
        }
    } catch (const OptionError& e) {
        // OptionError derives from runtime_error, so its handler has to come first or the hint
        // about --help would never be printed.
        std::fprintf(stderr, "marlovex: %s; try 'marlovex --help'\n", e.what());
        return 2;
    } catch (const std::runtime_error& e) {  // ScriptError, --record
        std::fprintf(stderr, "marlovex: %s\n", e.what());
        return 2;
    }

    pc::MachineConfig config;
    config.speedPercent = options.speedPercent;
    config.startSecondsOfDay =
        options.clock.value_or(options.headless ? kHeadlessClock : localSecondsOfDay());
    // Kept apart from the value because --seed 0 and no --seed both store 0, and seedRandom
    // ignores the game's own seeding only when this flag is set.
    config.seedFixed = options.seed.has_value();
    config.seed = options.seed.value_or(0);
    config.until = options.until.value_or(host::kNever);
    if (record) {
        std::string replay =
            "replay with: marlovex --headless --clock " + clockText(config.startSecondsOfDay);
        // Seed and speed are named only when they differ from a plain run, as in "--clock 12:00:00
        // --seed 7 --speed 150".
        if (config.seedFixed) replay += " --seed " + std::to_string(config.seed);
        if (config.speedPercent != 100) replay += " --speed " + std::to_string(config.speedPercent);
        record->comment("marlovex " MARLOVEX_VERSION " key record");
        record->comment(replay + " --script " + options.record);
        // Holds a reference to the local record, which outlives the runGame call below.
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
        sdl.pauseOnFocusLoss = options.pauseOnFocusLoss;
        sdl.keys = options.keyMap;
        // Reuses the machine's start time; a second reading of the clock could fall in the next
        // second.
        sdl.startSecondsOfDay = config.startSecondsOfDay;
        try {
            inner = host::makeSdlHost(sdl);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s\n", e.what());
            return 1;
        }
    }

    return runGame(*inner, options, std::move(script), config);
}
