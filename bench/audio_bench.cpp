// How fast the speaker's sound renders: seconds of sound per wall second
// (items_per_second). The window's audio device needs 1; a WAV of a long
// headless run wants far more.
#include <benchmark/benchmark.h>

#include <vector>

#include "host/audio_render.h"
#include "platform/speaker.h"

namespace {

// Ten seconds like a busy stretch of play: bursts of short effect tones over
// the whole range, a legato tune, and the gaps between them.
std::vector<host::ToneSpan> busyTimeline() {
    std::vector<host::ToneSpan> spans;
    host::Nanos t = 0;
    int i = 0;
    while (t < 10'000'000'000) {
        const bool tune = (i / 200) % 2 == 1;
        const std::int64_t units = tune ? 60 : 2 + i % 8;
        const int frequency = tune ? 98 + (i * 7) % 400 : 50 * (1 + (i * 13) % 300);
        const host::Nanos end = t + pc::soundUnitsToNanos(units);
        spans.push_back({t, end, i % 9 == 0 ? 0 : frequency});
        t = end + (i % 25 == 0 ? 20'000'000 : 0);
        ++i;
    }
    return spans;
}

void BM_RenderAudio(benchmark::State& state) {
    const std::vector<host::ToneSpan> spans = busyTimeline();
    constexpr std::int64_t kSeconds = 10;
    constexpr std::int64_t total = kSeconds * host::kSampleRate;
    std::vector<std::int16_t> chunk(1024);  // one audio callback's worth
    for (auto _ : state) {
        host::AudioRenderer renderer;
        for (const host::ToneSpan& s : spans) renderer.tone(s);
        for (std::int64_t first = 0; first < total; first += 1024) {
            renderer.render(first, chunk);
            benchmark::DoNotOptimize(chunk.data());
        }
    }
    state.SetItemsProcessed(state.iterations() * kSeconds);
}
BENCHMARK(BM_RenderAudio)->Unit(benchmark::kMillisecond);

}  // namespace
