#pragma once
// The PC speaker: a queue of tones in sound units of 1/22 clock tick, and the
// music macro language.
#include <cstdint>
#include <string_view>

namespace pc {

// Frequency in Hz (0 = silence, 37..32767), duration in clock ticks.
void playTone(std::int16_t frequency, float duration);
void playMusic(std::string_view music);

// True while the sound queue holds something that has not finished playing.
bool soundPlaying();

// A sound unit is 1/22 of a clock tick of 1/18.2 s: 1/400.4 s. The machine
// time that `units` sound units take, to the nearest nanosecond.
constexpr std::int64_t soundUnitsToNanos(std::int64_t units) {
    return (units * 10'000'000'000 + 2002) / 4004;
}

}  // namespace pc
