// The clock and the random generator.
#include "platform/clock.h"

#include <bit>
#include <cmath>
#include <deque>

#include "platform/costs.h"
#include "platform/devices.h"
#include "platform/machine.h"

namespace pc {
namespace {

// The clock ticks 18.2 times a second: a tick is 5e9 / 91 ns. Ticks are
// counted from the start of the run and from midnight; a day is 1572480
// ticks.
constexpr std::int64_t kTickNumerator = 5'000'000'000;  // ns per 91 ticks
constexpr std::int64_t kTickDenominator = 91;
constexpr std::int64_t kTicksPerDay = 86400 * kTickDenominator * 1'000'000'000 / kTickNumerator;

// The generator: x' = (a x + c) mod 2^24, a full-period linear congruential
// generator (a = 1 mod 4, c odd); a result is the new state / 2^24, so it
// comes from the high bits.
constexpr std::uint32_t kMultiplier = 0xECE66D;
constexpr std::uint32_t kIncrement = 0x00000B;
constexpr std::uint32_t kStateMask = 0xFFFFFF;

struct Clock {
    std::int64_t ticksAtStart = 0;  // ticks since midnight when the run started
    std::uint32_t state = 0;
    std::deque<float> fed;
};

Clock clk;

// Spreads a seed over the 24 bits, so that near seeds (two readings of the
// clock a tick apart) give unrelated sequences.
std::uint32_t spread(std::uint64_t x) {
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    x ^= x >> 31;
    return static_cast<std::uint32_t>(x >> 40) & kStateMask;
}

}  // namespace

namespace detail {

host::Nanos tickTime(std::int64_t tick) {
    const std::int64_t q = tick / kTickDenominator, r = tick % kTickDenominator;
    return q * kTickNumerator + (r * kTickNumerator + kTickDenominator - 1) / kTickDenominator;
}

std::int64_t tickAt(host::Nanos t) {
    const std::int64_t q = t / kTickNumerator, r = t % kTickNumerator;
    return q * kTickDenominator + r * kTickDenominator / kTickNumerator;
}

void resetClock() {
    const MachineConfig& config = machineConfig();
    clk = Clock{};
    clk.ticksAtStart = static_cast<std::int64_t>(
        std::floor(config.startSecondsOfDay * kTickDenominator * 1e9 / kTickNumerator + 1e-6));
    clk.state = spread(config.seed);
}

}  // namespace detail

std::int64_t clockTicks() {
    return detail::tickAt(machineTime());
}

float timerSeconds() {
    enter(cost::step());
    std::int64_t sinceMidnight = (clk.ticksAtStart + clockTicks()) % kTicksPerDay;
    if (sinceMidnight < 0) sinceMidnight += kTicksPerDay;
    // The time of day in hundredths of a second, as the system clock gives it.
    const std::int64_t hundredths =
        sinceMidnight * kTickNumerator / (kTickDenominator * 10'000'000);
    return static_cast<float>(static_cast<double>(hundredths) / 100.0);
}

float random() {
    enter(cost::step());
    if (!clk.fed.empty()) {
        float v = clk.fed.front();
        clk.fed.pop_front();
        return v;
    }
    clk.state = (clk.state * kMultiplier + kIncrement) & kStateMask;
    return static_cast<float>(clk.state) / 16777216.0f;
}

// With --seed the run's sequence is fixed by that seed alone: the game's own
// seeding from the time of day is then ignored, so a windowed run with a
// seed is as repeatable as a headless one.
void seedRandom(double x) {
    enter(cost::step());
    if (machineConfig().seedFixed) return;
    clk.state = spread(std::bit_cast<std::uint64_t>(x));
}

std::int16_t randomInt(std::int16_t k) {
    return static_cast<std::int16_t>(std::floor(static_cast<double>(random()) * k));
}

void feedRandom(std::vector<float> values) {
    clk.fed.assign(values.begin(), values.end());
}

}  // namespace pc
