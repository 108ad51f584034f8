// The event poll's idle cost, and how much faster than the reference machine
// a headless run goes.
#include <benchmark/benchmark.h>

#include "host/headless/headless_host.h"
#include "platform/clock.h"
#include "platform/costs.h"
#include "platform/draw.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/screen.h"
#include "platform/speaker.h"

namespace {

// pollEvents when nothing happened: the game makes this call between any two
// of its steps. Goal: under 2 ns.
void BM_PollEventsIdle(benchmark::State& state) {
    host::HeadlessHost host;
    pc::resetMachine(host);
    // The game polls between calls the compiler cannot see into, so the flag
    // is read afresh each time.
    for (auto _ : state) {
        benchmark::ClobberMemory();
        pc::pollEvents();
    }
}
BENCHMARK(BM_PollEventsIdle);

// A game step when nothing happened: its cost charged to machine time, and
// the poll.
void BM_GameStepIdle(benchmark::State& state) {
    host::HeadlessHost host;
    pc::resetMachine(host);
    for (auto _ : state) pc::enter(pc::cost::step());
}
BENCHMARK(BM_GameStepIdle);

// One enemy action of play and what surrounds it, in the game's proportions:
// the idle passes of the main loop, the enemy ship moved, its rings, the
// panel printed, a few stars, and every fourth action a five-tone shot.
void enemyAction(int n, const pc::ImageBuffer& ship) {
    for (int pass = 0; pass < 3; ++pass) {
        benchmark::DoNotOptimize(pc::readKey());
        pc::enter(pc::cost::step());  // two steps of the loop
        pc::enter(pc::cost::step());
    }
    const int y = 60 + n % 300;
    pc::drawImage(480, y, ship, pc::Combine::Replace);
    for (int r = 0; r < 3; ++r) pc::drawCircle(548, y + 33, 30 + 6 * r, 14, {}, {}, 0.5);
    pc::drawLine(300, y, 470, y + 20, 4);
    for (int i = 0; i < 20; ++i) pc::setPixel(pc::randomInt(100) * 6, pc::randomInt(68) * 7, 15);
    for (int row = 27; row < 30; ++row) {
        pc::locateCursor(static_cast<std::int16_t>(row), 10);
        pc::printUsing("###.#%", 100.0f + static_cast<float>(n % 100));
    }
    pc::locateCursor(29, 60);
    pc::printUsing("#,###,###", static_cast<std::int32_t>(n * 150));
    if (n % 4 == 0) {
        pc::drawLine(190, 100, 480, y, 4);
        for (int i = 1; i <= 5; ++i) pc::playTone(static_cast<std::int16_t>(400 * i), 0.4f);
        pc::drawLine(190, 100, 480, y, 0);
    }
}

// Machine seconds per wall second, as items_per_second. Goal: 1000 or more.
void BM_HeadlessRatio(benchmark::State& state) {
    host::HeadlessHost host;
    pc::resetMachine(host);
    pc::setScreenMode(12);
    pc::fillBox(0, 0, 135, 65, 9);
    pc::drawCircle(68, 33, 30, 12);
    pc::ImageBuffer ship(3100);
    pc::captureImage(0, 0, 135, 65, ship);
    const pc::Nanos start = pc::machineTime();
    int n = 0;
    for (auto _ : state) enemyAction(n++, ship);
    const double machineSeconds = static_cast<double>(pc::machineTime() - start) / 1e9;
    state.counters["items_per_second"] =
        benchmark::Counter(machineSeconds, benchmark::Counter::kIsRate);
    state.counters["machine_ms_per_action"] = machineSeconds * 1000.0 / n;
}
BENCHMARK(BM_HeadlessRatio);

}  // namespace
