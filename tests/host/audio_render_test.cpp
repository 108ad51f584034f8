/*
 * Checks how the audio renderer turns spans of speaker tones, timed in nanoseconds, into 16-bit
 * samples at 48 kHz. The helpers build spans, hand them to a renderer and return the samples,
 * which the tests measure by peak, by the strength of a single frequency or sample by sample.
 * Tones go in by start time, and before the samples they sound in are rendered. The tests cover
 * timing, fades, loudness, harmonics, rendering in pieces, cutting off and volume.
 */
#include "host/audio_render.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <vector>

#include "platform/speaker.h"

namespace {

using host::Nanos;
using host::sampleAt;
using Samples = std::vector<std::int16_t>;

constexpr Nanos kSecond = 1'000'000'000;

// The length is in sound units of about 2.5 ms: 400 units make 47,952 samples, just inside the
// 48,000 that many tests render.
host::ToneSpan span(Nanos start, std::int64_t units, int frequency) {
    return {start, start + pc::soundUnitsToNanos(units), frequency};
}

// Starts at sample 0, so callers pass a renderer that has not rendered anything yet.
Samples render(host::AudioRenderer& r, std::int64_t count) {
    Samples out(static_cast<std::size_t>(count));
    r.render(0, out);
    return out;
}

Samples renderSpans(const std::vector<host::ToneSpan>& spans, std::int64_t count) {
    host::AudioRenderer r;
    for (const host::ToneSpan& s : spans) r.tone(s);
    return render(r, count);
}

// The end is exclusive and nothing checks the bounds. Widening to int lets -32768 count as 32768.
int peak(const Samples& x, std::int64_t from, std::int64_t to) {
    int p = 0;
    for (std::int64_t i = from; i < to; ++i) p = std::max(p, std::abs(int{x[i]}));
    return p;
}

// Full scale, 32768, is 0 dB and half of it about -6 dB. Silence gives minus infinity, which fails
// a lower bound as it should.
double dbfs(int level) {
    return 20 * std::log10(level / 32768.0);
}

// The level of one frequency in a Hann-windowed stretch, in dB.
double levelAt(const Samples& x, std::int64_t from, std::int64_t n, double hz) {
    // The angle the wanted frequency turns through in one sample; the loop is a Goertzel filter
    // tuned to it.
    const double w = 2 * std::numbers::pi * hz / host::kSampleRate;
    double s1 = 0, s2 = 0;
    for (std::int64_t i = 0; i < n; ++i) {
        // Fades the stretch to zero at both ends. Without it the cut edges would smear the strong
        // fundamental over the weak frequencies the tests look for.
        const double hann = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * i / (n - 1));
        const double s0 = x[from + i] * hann + 2 * std::cos(w) * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    const double power = s1 * s1 + s2 * s2 - 2 * std::cos(w) * s1 * s2;
    // The small addend keeps the logarithm finite for silence. The result grows with the length of
    // the stretch, so only levels taken over equal lengths can be compared.
    return 10 * std::log10(power + 1e-9);
}

TEST(SampleAt, RoundsMachineTimeOnceToTheNearestSample) {
    // A sample lasts 20,833.3 ns, so the first half-way point lies between 10,416 and 10,417. For
    // the latest time, a plain 64-bit product with 48,000 would overflow.
    const std::pair<Nanos, std::int64_t> cases[] = {
        {0, 0},
        {10'416, 0},
        {10'417, 1},
        {20'833, 1},
        {31'249, 1},
        {31'250, 2},                          // exactly 1.5 samples: halves up
        {host::kNever, 442'721'857'769'029},  // no overflow, however late
        {kSecond, 48'000},
        {2'497'502, 120},  // one sound unit: 119.88
        {3600 * kSecond, 172'800'000},
    };
    for (const auto& [t, sample] : cases) EXPECT_EQ(sampleAt(t), sample) << t;
}

TEST(AudioRender, SilenceIsExactlyZero) {
    const std::vector<std::vector<host::ToneSpan>> timelines = {
        {}, {span(0, 400, 0)}, {span(1000, 400, 25000)},  // above what the speaker gives out
    };
    for (const auto& spans : timelines) {
        const Samples x = renderSpans(spans, 48'000);
        EXPECT_EQ(peak(x, 0, 48'000), 0);
    }
}

class ToneOnset : public ::testing::TestWithParam<int> {};

TEST_P(ToneOnset, StartsOnItsOwnSampleAndFadesInAndOut) {
    // Falls between two samples, at 5925.93, so the tone has to begin on sample 5926.
    const Nanos t0 = 123'456'789;
    const host::ToneSpan s = span(t0, 100, GetParam());
    const std::int64_t a = sampleAt(s.start), b = sampleAt(s.end);
    const Samples x = renderSpans({s}, b + 2000);
    EXPECT_EQ(peak(x, 0, a), 0);
    // Together with the limit of a tenth below, this asks for a fade whose very first sample is
    // small but not zero.
    EXPECT_NE(x[a], 0) << "the tone begins on sampleAt(start)";
    const int top = peak(x, a, b);
    // No click: the edges against silence are faded.
    EXPECT_LT(std::abs(x[a]), top / 10);
    EXPECT_LT(std::abs(x[b - 1]), top / 10);
    EXPECT_EQ(peak(x, b, b + 2000), 0);
}

INSTANTIATE_TEST_SUITE_P(AudioRender, ToneOnset, ::testing::Values(37, 100, 440, 1000, 4186, 7902));

TEST(AudioRender, BackToBackTonesJoinWithoutADip) {
    const host::ToneSpan first = span(0, 200, 440);
    const host::ToneSpan second = span(first.end, 200, 660);
    // Tones with a gap between them may fade, so the test means something only if they share the
    // same nanosecond.
    ASSERT_EQ(second.start, first.end);
    const std::int64_t join = sampleAt(first.end);
    const Samples x = renderSpans({first, second}, sampleAt(second.end));
    const int top = peak(x, 0, static_cast<std::int64_t>(x.size()));
    // The window is half a millisecond on each side. Fading both tones as against silence would
    // pull its peak down.
    EXPECT_GT(peak(x, join - 24, join + 24), top * 7 / 10);
}

struct LevelCase {
    int frequency;
    double lowDb, highDb;
};

TEST(AudioRender, LevelIsModerateOverTheWholeRange) {
    // As peaks, -13 to -8 dB is about 7,300 to 13,000 of 32,768; the outer frequencies get wider
    // limits.
    const LevelCase cases[] = {
        {440, -13, -8}, {1000, -13, -8}, {37, -20, -4},
        {100, -20, -4}, {4186, -20, -4}, {7902, -20, -4},
    };
    for (const LevelCase& c : cases) {
        const Samples x = renderSpans({span(0, 400, c.frequency)}, 48'000);
        const double db = dbfs(peak(x, 0, 48'000));
        EXPECT_GT(db, c.lowDb) << c.frequency;
        EXPECT_LT(db, c.highDb) << c.frequency;
    }
}

TEST(AudioRender, SquareWaveHasOddHarmonicsOnly) {
    const Samples x = renderSpans({span(0, 400, 1000)}, 48'000);
    // Measures from a quarter of a second in, clear of the opening fade, over 100 whole cycles of
    // 1000 Hz.
    const double fundamental = levelAt(x, 12'000, 4800, 1000);
    // The third harmonic of a square wave has a third of the fundamental's amplitude, which is
    // -9.5 dB.
    EXPECT_NEAR(levelAt(x, 12'000, 4800, 3000) - fundamental, -10, 3);
    EXPECT_LT(levelAt(x, 12'000, 4800, 2000) - fundamental, -50);
}

class NoAliasing : public ::testing::TestWithParam<int> {};

// A square wave drawn naively at 48 kHz folds its harmonics above 24 kHz back
// down as a whistle; none of them may come through.
TEST_P(NoAliasing, FoldedHarmonicsAreInaudible) {
    const int f = GetParam();
    const Samples x = renderSpans({span(0, 400, f)}, 48'000);
    const double fundamental = levelAt(x, 12'000, 9600, f);
    int checked = 0;
    for (int k = 3; k <= 41; k += 2) {
        // Harmonics below 24 kHz belong to the tone and are not folded.
        if (static_cast<double>(k) * f < host::kSampleRate / 2) continue;
        double alias = std::fmod(static_cast<double>(k) * f, host::kSampleRate);
        // With 7902 Hz the fifth harmonic is 39,510 Hz, which folds to 48,000 - 39,510 = 8,490 Hz.
        if (alias > host::kSampleRate / 2) alias = host::kSampleRate - alias;
        bool nearHarmonic = false;
        // A fold within 200 Hz of a multiple of the tone is left out, since a true harmonic there
        // could be taken for it.
        for (int h = 1; h * f < host::kSampleRate / 2; ++h) {
            nearHarmonic = nearHarmonic || std::abs(alias - h * f) < 200;
        }
        if (nearHarmonic || alias < 100) continue;
        EXPECT_LT(levelAt(x, 12'000, 9600, alias) - fundamental, -70) << k << " x " << f;
        ++checked;
    }
    // Guards against the exclusions above leaving almost nothing to test.
    EXPECT_GT(checked, 5);
}

INSTANTIATE_TEST_SUITE_P(AudioRender, NoAliasing, ::testing::Values(3520, 4186, 5274, 7040, 7902));

// The window's audio device renders in small pieces while the game keeps
// adding tones; it must give the very samples of one long render.
TEST(AudioRender, PiecemealRenderingGivesTheSameSamples) {
    std::vector<host::ToneSpan> spans;
    Nanos t = 1'000'000;
    for (int i = 0; i < 3000; ++i) {
        // Lengths run from 2 to 22 units, every seventh span is a rest, and a 3 ms gap follows
        // every eleventh, so joins, rests and fades all occur.
        const std::int64_t units = 2 + i % 21;
        const int frequency = i % 7 == 0 ? 0 : 50 + (i * 373) % 9000;
        spans.push_back(span(t, units, frequency));
        t = spans.back().end + (i % 11 == 0 ? 3'000'000 : 0);
    }
    // Goes 1000 samples past the last span so that the silence after it is compared too.
    const std::int64_t total = sampleAt(t) + 1000;
    const Samples whole = renderSpans(spans, total);

    host::AudioRenderer r;
    Samples pieces;
    Samples chunk;
    std::size_t fed = 0;
    for (std::int64_t first = 0; first < total;) {
        const std::int64_t n = std::min<std::int64_t>(first % 3 ? 512 : 441, total - first);
        // Tones reach the renderer a little ahead of the samples played.
        while (fed < spans.size() && sampleAt(spans[fed].start) <= first + n + 64) {
            r.tone(spans[fed++]);
        }
        chunk.resize(static_cast<std::size_t>(n));
        r.render(first, chunk);
        pieces.insert(pieces.end(), chunk.begin(), chunk.end());
        first += n;
    }
    // The comparison below reads the whole render as far as the pieces reach, so the sizes must
    // agree first.
    ASSERT_EQ(pieces.size(), whole.size());
    const auto diff = std::mismatch(pieces.begin(), pieces.end(), whole.begin());
    EXPECT_EQ(diff.first, pieces.end())
        << "first difference at sample " << diff.first - pieces.begin();
}

TEST(AudioRender, CutEndsTheToneAndDropsWhatFollows) {
    const std::vector<host::ToneSpan> spans = {span(0, 400, 440), span(2 * kSecond, 100, 880)};
    const Samples uncut = renderSpans(spans, 3 * 48'000);
    host::AudioRenderer r;
    for (const host::ToneSpan& s : spans) r.tone(s);
    // Half a second falls inside the first tone, which lasts almost a second, and well before the
    // second tone at two seconds.
    r.cut(kSecond / 2);
    const Samples x = render(r, 3 * 48'000);
    const std::int64_t at = sampleAt(kSecond / 2);
    // Leaves out the last 48 samples, one millisecond, where the fade before the cut may differ.
    EXPECT_TRUE(std::equal(x.begin(), x.begin() + at - 48, uncut.begin()));
    EXPECT_LT(std::abs(x[at - 1]), peak(x, 0, at) / 10) << "faded out before the cut";
    EXPECT_EQ(peak(x, at, 3 * 48'000), 0);
}

TEST(AudioRender, VolumeScalesAndMutes) {
    const std::vector<host::ToneSpan> spans = {span(0, 200, 440)};
    const Samples full = renderSpans(spans, 30'000);
    host::AudioRenderer half;
    half.tone(spans[0]);
    half.setVolume(0.5f);
    const Samples x = render(half, 30'000);
    // Rounding both renders to whole samples can make twice the half differ from the full one by
    // up to 1.5, hence the margin of 2.
    for (std::size_t i = 0; i < x.size(); ++i) ASSERT_LE(std::abs(2 * x[i] - full[i]), 2) << i;
    host::AudioRenderer mute;
    mute.tone(spans[0]);
    mute.setVolume(0);
    EXPECT_EQ(peak(render(mute, 30'000), 0, 30'000), 0);
}

}  // namespace
