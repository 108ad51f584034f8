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

}  // namespace pc
