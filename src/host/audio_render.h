#pragma once
// The speaker's sound: renders the tone timeline as a band-limited square
// wave, softened like a small speaker, at 48 kHz mono. Shared by the window's
// audio device and the WAV writer, so both give the same samples.
#include <cstdint>
#include <span>
#include <vector>

#include "host/host.h"

namespace host {

constexpr int kSampleRate = 48000;
constexpr int kFadeSamples = 48;  // 1 ms

// The sample at which machine time t falls: rounded once from the start of
// the run, so tone lengths never accumulate error.
std::int64_t sampleAt(Nanos t);

class AudioRenderer {
  public:
    AudioRenderer();

    // Spans in time order. The last millisecond of a tone depends on whether
    // another follows it directly (a join goes on unbroken, silence gets a
    // fade), so a span should arrive at least kFadeSamples before the samples
    // where it starts are rendered.
    void tone(const ToneSpan& span);
    void cut(Nanos at);
    // Renders the samples [first, first + out.size()) of the run. Successive
    // calls go on from where the last one ended; spans that ended before
    // `first` are let go. Never allocates, so an audio callback may call it.
    void render(std::int64_t first, std::vector<std::int16_t>& out);
    void render(std::int64_t first, std::span<std::int16_t> out);
    // 1 = the normal level (peaks near -10 dBFS), 0 = mute.
    void setVolume(float volume);

  private:
    struct Placed {
        std::int64_t a = 0, b = 0;  // samples [a, b)
        int frequency = 0;          // 0 = silence
    };
    Placed placed(std::size_t i) const;
    bool sounds(std::size_t i) const;
    void renderTone(std::size_t i, std::int64_t from, std::int64_t to, std::int16_t* out);
    void renderSilence(std::int64_t count, std::int16_t* out);

    // spans_[head_] is the first span not yet rendered to its end; the one
    // before it stays, so a tone knows whether it follows another.
    std::vector<ToneSpan> spans_;
    std::size_t head_ = 0;

    float gain_;
    std::uint32_t phase_ = 0;  // of the square wave, a full turn is 2^32
    // The small speaker: a low-pass and a high-pass, one pole each.
    float lowPass_ = 0;
    float highPass_ = 0;
    float highPassIn_ = 0;
};

}  // namespace host
