#pragma once
// The speaker's sound: renders the tone timeline as a band-limited square
// wave, softened like a small speaker, at 48 kHz mono. Shared by the window's
// audio device and the WAV writer, so both give the same samples.
#include <cstdint>
#include <deque>
#include <vector>

#include "host/host.h"

namespace host {

constexpr int kSampleRate = 48000;

// The sample at which machine time t falls: rounded once from the start of
// the run, so tone lengths never accumulate error.
std::int64_t sampleAt(Nanos t);

class AudioRenderer {
  public:
    void tone(const ToneSpan& span);  // spans in time order
    void cut(Nanos at);
    // Renders the samples [first, first + out.size()) of the run.
    void render(std::int64_t first, std::vector<std::int16_t>& out);
    void setVolume(float volume);  // 0 = mute

  private:
    std::deque<ToneSpan> spans_;
    float volume_ = 0.25f;
    double phase_ = 0;
    double lowPass_ = 0;
};

}  // namespace host
