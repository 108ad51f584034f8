// A whole game headless, from the title to the closing screen, under a script
// of a player who sits through the opening, fights a while and quits: how
// many seconds of machine time a wall second plays. Goal: 500 or more.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "flow/flow.h"
#include "flow/game_state.h"
#include "host/headless/headless_host.h"
#include "host/script.h"
#include "platform/error.h"
#include "platform/machine.h"

namespace {

namespace fs = std::filesystem;

// The opening plays to its end (about 50 s); then moving and firing until
// the last ship is lost or, at 155 s, Esc and y; a name and the last key
// (the keys of the fight serve as the name when the game is over first).
std::string gameScript() {
    std::string s = "55000 tap Space\n";
    for (int t = 63000; t < 153000; t += 700) {
        const int k = t / 700 % 6;
        const char* key = k == 0   ? "Left"
                          : k == 1 ? "Right"
                          : k < 4  ? "LCtrl"
                          : k == 4 ? "LAlt"
                                   : "Right";
        s += std::to_string(t) + " tap " + key + "\n";
    }
    s += "155000 tap Esc\n155600 tap y\n157000 type ensign01\n175000 tap Space\n176000 tap Space\n";
    return s;
}

void BM_WholeGameHeadless(benchmark::State& state) {
    const fs::path old = fs::current_path();
    const fs::path dir =
        fs::temp_directory_path() / ("marlovex_game_bench_" + std::to_string(getpid()));
    fs::create_directories(dir);
    fs::current_path(dir);
    const std::vector<host::KeyEvent> script = host::parseScript(gameScript());
    double machineSeconds = 0;
    bool ended = true;
    for (auto _ : state) {
        fs::remove("scores.dat");
        host::HeadlessHost host;
        host.setScript(script);
        pc::MachineConfig config;
        config.seed = 42;
        config.seedFixed = true;
        pc::resetMachine(host, config);
        game = GameState{};
        try {
            gameStartUp();
            ended = false;
        } catch (const pc::ProgramEnd&) {
        } catch (const host::RunEnd&) {
            ended = false;
        }
        machineSeconds += static_cast<double>(pc::machineTime()) / 1e9;
    }
    fs::current_path(old);
    fs::remove_all(dir);
    if (!ended) state.SkipWithError("the game did not reach its closing screen");
    state.counters["machine_s_per_wall_s"] =
        benchmark::Counter(machineSeconds, benchmark::Counter::kIsRate);
    state.counters["machine_s_per_game"] =
        benchmark::Counter(machineSeconds, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_WholeGameHeadless)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
