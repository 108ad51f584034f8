// What the window costs while the game rests and while it plays, beside the
// floor program (bench/floor) in the same run: the CPU of the program and
// of the X server (Xvfb, the window 640 x 480, SDL's software path as on
// any machine without a GPU), and how often the program's main thread
// wakes. Goals: a static screen (the level box, a paused game, the
// instructions page, the name entry) at most 0.3 % of a core for program
// and X server together and at most 5 wake-ups a second; level 1 with an
// idle player under 2 % of a core; the fight at most 0.8 times the floor at
// 30 changes a second. All skip when Xvfb is not installed.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "../tests/support/process.h"
#include "../tests/support/xvfb.h"
#include "window_support.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using benchsupport::cpuSeconds;
using benchsupport::mainThreadSleeps;

// A process's use over a stretch of real time.
struct Usage {
    double process = 0;  // % of a core
    double server = 0;   // the X server's, % of a core
    double wakeups = 0;  // of the main thread, a second
};

struct Sample {
    double process, server;
    long sleeps;
    Clock::time_point at;
};

Sample sample(pid_t pid, pid_t server) {
    return {cpuSeconds(pid), cpuSeconds(server), mainThreadSleeps(pid), Clock::now()};
}

Usage between(const Sample& a, const Sample& b) {
    const double seconds = std::chrono::duration<double>(b.at - a.at).count();
    return {100 * (b.process - a.process) / seconds, 100 * (b.server - a.server) / seconds,
            static_cast<double>(b.sleeps - a.sleeps) / seconds};
}

// The floor program at `changes` a second, measured for `seconds` once it
// has shown its first picture.
Usage floorUsage(const std::string& display, pid_t server, const fs::path& dir, int changes,
                 double seconds) {
    testsupport::Child floor({MARLOVEX_FLOOR, "--changes", std::to_string(changes)},
                             benchsupport::gameEnvironment(display, dir), dir);
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    const Sample a = sample(floor.pid(), server);
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    const Sample b = sample(floor.pid(), server);
    floor.stop();
    return between(a, b);
}

void report(benchmark::State& state, const std::string& name, const std::vector<Usage>& runs) {
    if (runs.empty()) return;
    Usage mean;
    for (const Usage& u : runs) {
        mean.process += u.process / runs.size();
        mean.server += u.server / runs.size();
        mean.wakeups += u.wakeups / runs.size();
    }
    state.counters[name + "_cpu_percent"] = mean.process;
    state.counters[name + "_xvfb_cpu_percent"] = mean.server;
    state.counters[name + "_total_cpu_percent"] = mean.process + mean.server;
    state.counters[name + "_wakeups_per_s"] = mean.wakeups;
}

// A static screen: the game run with `keys` (a script, --skip-opening, seed
// 7), measured from `from` for `seconds` (real time, which is machine time
// in a window); beside it the floor at one change a second.
void BM_WindowStaticScreen(benchmark::State& state, std::string keys, double from, double seconds) {
    testsupport::Xvfb x;
    const std::optional<std::string> display = x.start();
    if (!display) {
        state.SkipWithError("Xvfb is not installed or did not start");
        return;
    }
    const fs::path dir = benchsupport::scratch("marlovex_window_rest_");
    std::ofstream(dir / "keys.txt") << keys;
    std::vector<Usage> game, floor;
    for (auto _ : state) {
        const auto start = Clock::now();
        testsupport::Child program(
            {MARLOVEX_BINARY, "--no-config", "--scale", "1", "--seed", "7", "--skip-opening",
             "--scores", (dir / "scores.dat").string(), "--script", (dir / "keys.txt").string()},
            benchsupport::gameEnvironment(*display, dir), dir);
        std::this_thread::sleep_until(start + std::chrono::duration<double>(from));
        const Sample a = sample(program.pid(), x.pid());
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
        const Sample b = sample(program.pid(), x.pid());
        program.stop();
        game.push_back(between(a, b));
        floor.push_back(floorUsage(*display, x.pid(), dir, 1, seconds));
        state.SetIterationTime(seconds);
    }
    fs::remove_all(dir);
    report(state, "game", game);
    report(state, "floor_1_change_per_s", floor);
}
// The level box stands for 7 s from 0.3 s; a Pause during it holds the game;
// F1 after it shows the instructions page until a key; Esc and y end the
// game, and the name entry waits for its letters.
BENCHMARK_CAPTURE(BM_WindowStaticScreen, level_box, std::string(), 1.5, 5.0)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_WindowStaticScreen, paused, std::string("1000 tap Pause\n"), 2.0, 5.0)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_WindowStaticScreen, instructions, std::string("8000 tap F1\n"), 9.5, 5.0)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_WindowStaticScreen, name_entry, std::string("8000 tap Esc\n8500 tap y\n"),
                  11.0, 5.0)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

// Level 1 with nobody at the keys (--skip-opening, seed 7): the level box,
// then the fight, from 0.5 s to 20.5 s; the fight alone from 8.5 s. Beside
// it the floor at 30 changes a second and at 60.
void BM_WindowLevelOne(benchmark::State& state) {
    testsupport::Xvfb x;
    const std::optional<std::string> display = x.start();
    if (!display) {
        state.SkipWithError("Xvfb is not installed or did not start");
        return;
    }
    const fs::path dir = benchsupport::scratch("marlovex_window_level_");
    std::vector<Usage> level, fight, floor30, floor60;
    for (auto _ : state) {
        const auto start = Clock::now();
        testsupport::Child program({MARLOVEX_BINARY, "--no-config", "--scale", "1", "--seed", "7",
                                    "--skip-opening", "--scores", (dir / "scores.dat").string()},
                                   benchsupport::gameEnvironment(*display, dir), dir);
        const auto at = [&](double s) {
            std::this_thread::sleep_until(start + std::chrono::duration<double>(s));
            return sample(program.pid(), x.pid());
        };
        const Sample a = at(0.5), b = at(8.5), c = at(20.5);
        program.stop();
        level.push_back(between(a, c));
        fight.push_back(between(b, c));
        floor30.push_back(floorUsage(*display, x.pid(), dir, 30, 10));
        floor60.push_back(floorUsage(*display, x.pid(), dir, 60, 10));
        state.SetIterationTime(20);
    }
    fs::remove_all(dir);
    report(state, "level", level);
    report(state, "fight", fight);
    report(state, "floor_30_changes_per_s", floor30);
    report(state, "floor_60_hz", floor60);
    if (!fight.empty() && !floor30.empty()) {
        double f = 0, g = 0;
        for (const Usage& u : fight) g += u.process + u.server;
        for (const Usage& u : floor30) f += u.process + u.server;
        // Goal: at most 0.8.
        state.counters["fight_over_floor_30"] = f > 0 ? g / f : 0;
    }
}
BENCHMARK(BM_WindowLevelOne)->Iterations(3)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace
