// Placeholder until the sound renderer lands.
#include "host/audio_render.h"

namespace host {
std::int64_t sampleAt(Nanos t) {
    return t * kSampleRate / 1'000'000'000;
}
void AudioRenderer::tone(const ToneSpan& span) {
    spans_.push_back(span);
}
void AudioRenderer::cut(Nanos) {}
void AudioRenderer::render(std::int64_t, std::vector<std::int16_t>& out) {
    out.assign(out.size(), 0);
}
void AudioRenderer::setVolume(float volume) {
    volume_ = volume;
}
}  // namespace host
