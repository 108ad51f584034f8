#pragma once
// When a key held down gives a press: as it goes down, 500 ms later, and from
// then on 10.9 times a second until it is let go. Every key held keeps this
// pace of its own, whatever other keys do meanwhile.
#include <vector>

namespace testsupport {

constexpr double kRepeatDelayMs = 500.0;
constexpr double kRepeatPeriodMs = 1000.0 / 10.9;

// The machine times, in milliseconds, of the presses of a key that goes down
// at `downMs` and repeats until `untilMs` (its release, or whatever stops it).
// A repeat due at the very moment of the release still comes.
inline std::vector<double> heldKeyPresses(double downMs, double untilMs) {
    std::vector<double> at{downMs};
    for (int k = 0; downMs + kRepeatDelayMs + k * kRepeatPeriodMs <= untilMs; ++k)
        at.push_back(downMs + kRepeatDelayMs + k * kRepeatPeriodMs);
    return at;
}

}  // namespace testsupport
