#pragma once
#include <string>
#include <vector>

#include "host/host.h"

namespace host {

// Writes the speaker's output from machine time 0 to `end` as a 16-bit PCM
// mono WAV at 48 kHz, rendered by AudioRenderer; throws std::runtime_error
// with the reason on failure.
void writeWav(const std::string& path, const std::vector<ToneSpan>& spans, Nanos end);

}  // namespace host
