// A whole game flown by a test pilot, written as a key record: from the
// title to the closing screen (the pilot types its name at the end), which
// `marlovex --script` replays into the same game on any machine. The
// comparison of the builds for each CPU replays these records on every one.
//
//   pilot_record [--pilot NAME] [--seed N] [--difficulty NAME] [--minutes M] OUT.txt
//   pilot_record --difficulties
//
// --pilot beginner, human (the default), practised or expert; --difficulty
// names the PC (default normal); --minutes ends a game that lasts longer
// (default 60) where it stands. Prints how the game ended.
// --difficulties prints the names of the difficulties, one a line.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "../tests/support/pilot.h"
#include "app/difficulty.h"
#include "flow/flow.h"
#include "flow/game_state.h"
#include "host/script.h"
#include "platform/costs.h"
#include "platform/error.h"
#include "platform/machine.h"

namespace {

using host::Nanos;
using testsupport::PilotProfile;

constexpr Nanos kMinute = 60'000'000'000;

[[noreturn]] void usage(const char* why) {
    std::fprintf(stderr,
                 "pilot_record: %s\nusage: pilot_record [--pilot NAME] [--seed N] "
                 "[--difficulty NAME] [--minutes M] OUT.txt\n",
                 why);
    std::exit(2);
}

// The table the game writes at its end goes to a scratch directory of its
// own: the record is the one output.
struct ScratchDirectory {
    std::filesystem::path path;
    ScratchDirectory() {
        std::string name =
            (std::filesystem::temp_directory_path() / "pilot-record-XXXXXX").string();
        if (mkdtemp(name.data()) == nullptr) usage("cannot make a scratch directory");
        path = name;
    }
    ~ScratchDirectory() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

}  // namespace

int main(int argc, char** argv) {
    const PilotProfile* profile = &testsupport::kHumanPilot;
    std::uint32_t seed = 1;
    const Difficulty* difficulty = difficultyNamed("normal");
    double minutes = 60;
    std::string out;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) usage((a + " needs a value").c_str());
            return argv[++i];
        };
        if (a == "--difficulties") {
            for (const Difficulty& d : difficulties()) std::printf("%s\n", d.name);
            return 0;
        }
        if (a == "--pilot") {
            const std::string name = value();
            profile = testsupport::pilotNamed(name);
            if (profile == nullptr) usage(("no pilot " + name).c_str());
        } else if (a == "--seed") {
            seed = static_cast<std::uint32_t>(std::strtoul(value().c_str(), nullptr, 10));
        } else if (a == "--difficulty") {
            const std::string name = value();
            difficulty = difficultyNamed(name);
            if (difficulty == nullptr)
                usage(("no difficulty " + name + " (" + difficultyNames() + ")").c_str());
        } else if (a == "--minutes") {
            minutes = std::atof(value().c_str());
            if (minutes <= 0) usage("--minutes must be more than 0");
        } else if (out.empty() && a.rfind("--", 0) != 0) {
            out = a;
        } else {
            usage(("unknown argument " + a).c_str());
        }
    }
    if (out.empty()) usage("no output file");

    ScratchDirectory scratch;
    testsupport::PilotHost host(*profile, testsupport::pilotSeed(seed), false);
    pc::MachineConfig config;
    config.speedPercent = difficulty->speedPercent;
    config.seed = seed;
    config.seedFixed = true;
    config.startSecondsOfDay = 12 * 3600.0;
    config.until = static_cast<Nanos>(minutes * static_cast<double>(kMinute));
    config.scoreFile.path = (scratch.path / "scores.dat").string();
    try {
        host::ScriptWriter record(out);
        record.comment(host::recordHeader(MARLOVEX_VERSION, config.costs.version));
        record.comment("the " + std::string(profile->name) + " test pilot, difficulty " +
                       difficulty->name);
        record.comment("replay with: marlovex --headless --no-config --clock 12:00:00 --seed " +
                       std::to_string(seed) + " --speed " + std::to_string(config.speedPercent) +
                       " --script " + out);
        config.keyLog = [&](const host::KeyEvent& e) { record.write(e); };
        pc::resetMachine(host, config);
        game = GameState{};
        std::string end = "the program's end";
        try {
            gameStartUp();
        } catch (const host::RunEnd& e) {
            end = e.reason;
        } catch (const pc::ProgramEnd&) {
        }
        record.commit();
        std::printf("pilot_record: %s: %s, level %d, score %d, %.1f s of machine time\n",
                    out.c_str(), end.c_str(), game.level, static_cast<int>(game.score),
                    static_cast<double>(pc::machineTime()) / 1e9);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "pilot_record: %s\n", e.what());
        return 1;
    }
    return 0;
}
