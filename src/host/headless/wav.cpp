// Placeholder until WAV capture lands.
#include "host/headless/wav.h"

#include <stdexcept>

namespace host {
void writeWav(const std::string&, const std::vector<ToneSpan>&, Nanos) {
    throw std::runtime_error("WAV capture not built yet");
}
}  // namespace host
