#pragma once
// The 18.2 Hz clock and the random generator.
#include <cstdint>
#include <vector>

namespace pc {

constexpr double kTicksPerSecond = 18.2;

// Seconds since midnight, in whole clock ticks; falls back to 0 at midnight.
float timerSeconds();
// The number of clock ticks since start.
std::int64_t clockTicks();

float random();
void seedRandom(double x);

// floor(random x k): 0 to k - 1.
std::int16_t randomInt(std::int16_t k);

// For tests: the next random() calls return these values, in order, before the
// generator goes on.
void feedRandom(std::vector<float> values);

}  // namespace pc
