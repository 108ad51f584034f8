// How fast the screen primitives run on the host, in pixels (or characters)
// per second.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>

#include "host/headless/headless_host.h"
#include "platform/draw.h"
#include "platform/machine.h"
#include "platform/screen.h"

namespace {

constexpr int kScreenPixels = 640 * 480;

// The host is static because the reference handed back must outlive this call. The benchmarks here
// share that one host, so each calls this first to start from a reset machine in mode 12.
host::HeadlessHost& freshScreen() {
    static host::HeadlessHost host;
    pc::resetMachine(host);
    pc::setScreenMode(12);
    return host;
}

void BM_FillBoxFullScreen(benchmark::State& state) {
    freshScreen();
    std::int16_t colour = 1;
    for (auto _ : state) {
        pc::fillBox(0, 0, 639, 479, colour);
        // Runs 1 to 15 and back to 1 (15 % 15 + 1), never 0, so no pass paints the colour already
        // there.
        colour = static_cast<std::int16_t>(colour % 15 + 1);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kScreenPixels);
}
BENCHMARK(BM_FillBoxFullScreen);

void BM_FloodFillFullScreen(benchmark::State& state) {
    freshScreen();
    std::int16_t colour = 1;
    for (auto _ : state) {
        pc::floodFill(320, 240, colour, 15);  // no border anywhere: the whole screen
        // Swaps 1 and 2 (3 - 1 = 2, 3 - 2 = 1). Neither is the border colour 15, so one pass's
        // fill never stops the next.
        colour = static_cast<std::int16_t>(3 - colour);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kScreenPixels);
}
BENCHMARK(BM_FloodFillFullScreen);

// The enemy ship's image, 136 x 66, drawn where the game draws it.
void BM_DrawImageShip(benchmark::State& state, pc::Combine combine) {
    freshScreen();
    for (int y = 0; y < 66; ++y) {
        for (int x = 0; x < 136; ++x) {
            pc::setPixel(x, y, static_cast<std::int16_t>((x * 5 + y * 3) % 16));
        }
    }
    pc::ImageBuffer ship(3100);
    // The corners are inclusive: 0 to 135 and 0 to 65 give the 136 x 66 pixels counted below.
    pc::captureImage(0, 0, 135, 65, ship);
    for (auto _ : state) {
        pc::drawImage(481, 130, ship, combine);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 136 * 66);
}
BENCHMARK_CAPTURE(BM_DrawImageShip, replace, pc::Combine::Replace);
BENCHMARK_CAPTURE(BM_DrawImageShip, and, pc::Combine::And);
BENCHMARK_CAPTURE(BM_DrawImageShip, xor, pc::Combine::Xor);

// The outer containment ring.
void BM_CircleRing(benchmark::State& state) {
    freshScreen();
    pc::drawCircle(545, 155, 72, 11, std::nullopt, std::nullopt, 0.5);
    const auto& p = pc::frame().pixels;
    // Only the ring drawn above has colour 11, so this counts its distinct pixels; one that the
    // drawing sets twice counts once.
    const auto pixels = std::count(p.begin(), p.end(), 11);
    for (auto _ : state) {
        pc::drawCircle(545, 155, 72, 11, std::nullopt, std::nullopt, 0.5);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * pixels);
}
BENCHMARK(BM_CircleRing);

// A full row of text in mode 12: characters per second.
void BM_PrintLine(benchmark::State& state) {
    freshScreen();
    const std::string line(80, 'M');
    pc::setTextColor(14);
    for (auto _ : state) {
        // Back to the same place on each pass, so that every pass overwrites one row instead of
        // carrying on from where the last text ended.
        pc::locateCursor(10, 1);
        pc::printText(line, pc::Ending::None);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 80);
}
BENCHMARK(BM_PrintLine);

}  // namespace
