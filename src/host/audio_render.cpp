#include "host/audio_render.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "host/portable_math.h"

namespace host {
namespace {

// The square wave comes from tables of one period each, summed from the odd
// harmonics below kTopHz: so a tone never has a partial above what 48 kHz can
// hold, and the high notes (4 to 8 kHz) carry no aliased whistle. One table
// serves a quarter of an octave; its harmonics are those of the band's top.
constexpr int kTableBits = 12;
constexpr int kTableSize = 1 << kTableBits;
constexpr int kFracBits = 32 - kTableBits;
constexpr double kLowestHz = 37;
constexpr int kBandsPerOctave = 4;
// Nothing of the speaker's sound above this; a tone at or above it is as good
// as silence.
constexpr double kTopHz = 20000;

// The top of each band: a quarter of an octave above the one below. The
// bands' and the tables' numbers are made with our own mathematics, so that
// the sound is the same on every system.
double bandTop(int band) {
    return kLowestHz *
           portable::exponential(band * (portable::kLn2High + portable::kLn2Low) / kBandsPerOctave);
}
// The first band whose top is at or above `frequency` (the band that holds
// its harmonics), up to the one that holds kTopHz.
int bandFor(double frequency) {
    static const std::vector<double> tops = [] {
        std::vector<double> t;
        for (int band = 0; t.empty() || t.back() < kTopHz; ++band) t.push_back(bandTop(band));
        return t;
    }();
    const auto at = std::lower_bound(tops.begin(), tops.end(), frequency);
    return static_cast<int>(
        std::min(at - tops.begin(), static_cast<std::ptrdiff_t>(tops.size()) - 1));
}
const int kBands = bandFor(kTopHz) + 1;

// A millisecond of fade where a tone starts from silence or ends in it: no
// click, and too short to be heard as a fade.
constexpr std::int64_t kFade = kFadeSamples;

// The small speaker: its cone rolls the highs off above about 6 kHz and
// cannot move the air below about 40 Hz.
const float kLowPass =
    static_cast<float>(1 - portable::exponential(-2 * portable::kPi * 6000 / kSampleRate));
const float kHighPass =
    static_cast<float>(portable::exponential(-2 * portable::kPi * 40 / kSampleRate));

// The normal level: a square of this amplitude peaks near -10 dBFS once the
// speaker has shaped it.
constexpr float kLevel = 0.25f * 32767;

class Tables {
  public:
    Tables() : data_(static_cast<std::size_t>(kBands) * (kTableSize + 1)) {
        std::vector<double> sine(kTableSize);
        for (int i = 0; i < kTableSize; ++i)
            sine[i] = portable::sine(2 * portable::kPi * i / kTableSize);
        std::vector<double> sum(kTableSize);
        for (int band = 0; band < kBands; ++band) {
            const double top = bandTop(band);
            std::fill(sum.begin(), sum.end(), 0.0);
            for (int k = 1; k * top < kTopHz; k += 2) {
                // The partials fade out smoothly towards kTopHz instead of
                // stopping short, which keeps the ringing at the edges low.
                const double w = portable::cosine(portable::kPi / 2 * k * top / kTopHz);
                const double amplitude = 4 / portable::kPi * w * w / k;
                for (int i = 0; i < kTableSize; ++i) {
                    sum[i] += amplitude * sine[(k * i) & (kTableSize - 1)];
                }
            }
            float* t = &data_[static_cast<std::size_t>(band) * (kTableSize + 1)];
            for (int i = 0; i < kTableSize; ++i) t[i] = static_cast<float>(sum[i]);
            t[kTableSize] = t[0];  // so interpolation never wraps
        }
    }

    const float* forFrequency(int frequency) const {
        const int band = std::min(bandFor(frequency), kBands - 1);
        return &data_[static_cast<std::size_t>(band) * (kTableSize + 1)];
    }

  private:
    std::vector<float> data_;
};

const Tables& tables() {
    static const Tables instance;
    return instance;
}

bool audible(int frequency) {
    return frequency >= kLowestHz && frequency < kTopHz;
}

// To the nearest step, halves away from zero (a plain conversion, where
// lrint would be a call per sample).
std::int16_t toSample(float y) {
    const float c = std::clamp(y, -32768.0f, 32767.0f);
    return static_cast<std::int16_t>(static_cast<std::int32_t>(c + (c >= 0 ? 0.5f : -0.5f)));
}

}  // namespace

std::int64_t sampleAt(Nanos t) {
    // t x 48000 / 1e9 = t x 6 / 125000, to the nearest sample, halves up;
    // split so that no machine time, however late, overflows.
    Nanos q = t / 125'000, r = t % 125'000;
    if (r < 0) {
        r += 125'000;
        --q;
    }
    return q * 6 + (r * 6 + 62'500) / 125'000;
}

AudioRenderer::AudioRenderer() : gain_(kLevel) {
    tables();  // built here, on the caller's thread, never in an audio callback
}

void AudioRenderer::tone(const ToneSpan& span) {
    // Let go of what has been played, now and then, keeping the last one.
    if (head_ > 1024 && head_ * 2 > spans_.size()) {
        spans_.erase(spans_.begin(), spans_.begin() + static_cast<std::ptrdiff_t>(head_ - 1));
        head_ = 1;
    }
    spans_.push_back(span);
}

void AudioRenderer::cut(Nanos at) {
    while (spans_.size() > head_ && spans_.back().start >= at) spans_.pop_back();
    if (!spans_.empty() && spans_.back().end > at)
        spans_.back().end = std::max(at, spans_.back().start);
}

void AudioRenderer::setVolume(float volume) {
    gain_ = kLevel * std::max(volume, 0.0f);
}

AudioRenderer::Placed AudioRenderer::placed(std::size_t i) const {
    return {sampleAt(spans_[i].start), sampleAt(spans_[i].end), spans_[i].frequency};
}

bool AudioRenderer::sounds(std::size_t i) const {
    return audible(spans_[i].frequency) && placed(i).b > placed(i).a;
}

void AudioRenderer::render(std::int64_t first, std::vector<std::int16_t>& out) {
    render(first, std::span<std::int16_t>(out));
}

void AudioRenderer::render(std::int64_t first, std::span<std::int16_t> out) {
    std::int64_t s = first;
    const std::int64_t end = first + static_cast<std::int64_t>(out.size());
    std::int16_t* p = out.data();
    while (s < end) {
        if (head_ == spans_.size()) {
            renderSilence(end - s, p);
            break;
        }
        const Placed span = placed(head_);
        if (span.b <= s) {
            ++head_;
            continue;
        }
        if (s < span.a) {
            const std::int64_t n = std::min(span.a, end) - s;
            renderSilence(n, p);
            p += n;
            s += n;
            continue;
        }
        const std::int64_t stop = std::min(span.b, end);
        if (audible(span.frequency)) {
            renderTone(head_, s, stop, p);
        } else {
            renderSilence(stop - s, p);
        }
        p += stop - s;
        s = stop;
    }
}

void AudioRenderer::renderTone(std::size_t i, std::int64_t from, std::int64_t to,
                               std::int16_t* out) {
    const Placed span = placed(i);
    // A tone straight after another goes on in the same phase and through the
    // same speaker; one after silence starts a fresh period on a speaker at
    // rest and fades in, and one followed by silence fades out to nothing by
    // its last sample. The fades shape what leaves the speaker, so no thump
    // of the cone is left over at either edge.
    const bool fadeIn = !(i > 0 && sounds(i - 1) && placed(i - 1).b == span.a);
    const bool fadeOut = !(i + 1 < spans_.size() && sounds(i + 1) && placed(i + 1).a == span.b);
    if (fadeIn && from == span.a) {
        phase_ = 0;
        lowPass_ = highPass_ = highPassIn_ = 0;
    }
    const std::int64_t fade = std::clamp<std::int64_t>((span.b - span.a) / 2, 1, kFade);
    const float perSample = 1.0f / static_cast<float>(fade + 1);
    // Counted in whole samples from the edges, so the fades come out the same
    // however the run is cut into pieces.
    const std::int64_t inFirst = fadeIn ? from - span.a + 1 : fade + 1;
    const std::int64_t outFirst = fadeOut ? span.b - from : fade + 1;
    const std::int64_t inStep = fadeIn ? 1 : 0;
    const std::int64_t outStep = fadeOut ? 1 : 0;

    const float* table = tables().forFrequency(span.frequency);
    const auto step =
        static_cast<std::uint32_t>(std::llround(span.frequency * 4294967296.0 / kSampleRate));
    constexpr float kFrac = 1.0f / (1u << kFracBits);
    const float gain = gain_;

    // Both poles as a multiply and an add on their own state, so the two run
    // side by side.
    const float kKeep = 1.0f - kLowPass;
    std::uint32_t phase = phase_;
    float lp = lowPass_, hp = highPass_, hpIn = highPassIn_;
    const std::int64_t n = to - from;
    // The samples [steadyFrom, steadyTo) are clear of both fades.
    const std::int64_t steadyFrom = fadeIn ? std::max<std::int64_t>(fade - inFirst + 1, 0) : 0;
    const std::int64_t steadyTo = fadeOut ? std::max<std::int64_t>(outFirst - fade, 0) : n;
    for (std::int64_t k = 0; k < n; ++k) {
        phase += step;
        const std::uint32_t idx = phase >> kFracBits;
        const float frac = static_cast<float>(phase & ((1u << kFracBits) - 1)) * kFrac;
        const float v = table[idx] + (table[idx + 1] - table[idx]) * frac;
        lp = kKeep * lp + kLowPass * v;
        hp = kHighPass * hp + kHighPass * (lp - hpIn);
        hpIn = lp;
        float y = hp * gain;
        if (k < steadyFrom || k >= steadyTo) {
            const std::int64_t edge = std::min(inFirst + inStep * k, outFirst - outStep * k);
            if (edge <= fade) y *= static_cast<float>(edge) * perSample;
        }
        out[k] = toSample(y);
    }
    phase_ = phase;
    lowPass_ = lp;
    highPass_ = hp;
    highPassIn_ = hpIn;
}

void AudioRenderer::renderSilence(std::int64_t count, std::int16_t* out) {
    std::fill(out, out + count, std::int16_t{0});
}

}  // namespace host
