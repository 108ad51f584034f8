/*
 * Checks the WAV writer by writing files to a scratch directory, reading the raw bytes back and
 * decoding them by hand, so the expected layout is stated independently of the writer. Expected
 * lengths come from sampleAt and expected samples from AudioRenderer, which ties the file to the
 * same clock and renderer. The fixture gives each test an empty directory and removes it
 * afterwards. One test drives the speaker through a headless host and compares its recorded spans
 * with the audio.
 */
#include "host/headless/wav.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "host/audio_render.h"
#include "host/headless/headless_host.h"
#include "platform/machine.h"
#include "platform/speaker.h"

namespace {

namespace fs = std::filesystem;
using host::Nanos;
using host::sampleAt;

struct Wav {
    std::vector<unsigned char> bytes;
    std::uint32_t u32(std::size_t at) const {
        // The bytes promote to int, where a top byte of 0x80 or more shifted by 24 would not fit,
        // so that one is widened to unsigned first. Nothing checks bounds: at + 3 must lie inside
        // the file.
        return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 |
               static_cast<std::uint32_t>(bytes[at + 3]) << 24;
    }
    std::uint16_t u16(std::size_t at) const {
        return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
    }
    std::string tag(std::size_t at) const {
        return std::string(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                           bytes.begin() + static_cast<std::ptrdiff_t>(at + 4));
    }
    std::vector<std::int16_t> samples() const {
        // Needs at least the 44 header bytes, since the subtraction is unsigned. A 48-byte file
        // gives 2 samples.
        std::vector<std::int16_t> s((bytes.size() - 44) / 2);
        for (std::size_t i = 0; i < s.size(); ++i)
            s[i] = static_cast<std::int16_t>(u16(44 + 2 * i));
        return s;
    }
};

class WavFile : public ::testing::Test {
  protected:
    void SetUp() override {
        dir = fs::path(::testing::TempDir()) /
              ("marlovex_wav_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
               "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears whatever an interrupted run left, as one test counts the directory's entries.
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    Wav read(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        // A file that can't be opened yields no bytes, so it shows up as a size mismatch.
        return {std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {})};
    }

    fs::path dir;
};

TEST_F(WavFile, HeaderAndLengthFromTimeZeroToTheEnd) {
    const std::vector<host::ToneSpan> spans = {{0, 500'000'000, 440}};
    // A sample lasts about 20,833 ns, so 1 and 10,417 fall on either side of half a sample. The
    // short end after the one-second one also shows that rewriting the same path leaves no old
    // tail.
    for (Nanos end : {Nanos{0}, Nanos{1}, Nanos{10'417}, Nanos{1'000'000'000}, Nanos{2'497'502}}) {
        const fs::path p = dir / "out.wav";
        host::writeWav(p.string(), spans, end);
        const Wav w = read(p);
        const auto samples = static_cast<std::uint32_t>(sampleAt(end));
        // Stops the test on a wrong size, which keeps the header reads below in range.
        ASSERT_EQ(w.bytes.size(), 44 + 2 * samples) << end;
        EXPECT_EQ(w.tag(0), "RIFF");
        // The RIFF size leaves out its own 8 bytes of tag and length: 44 - 8 = 36.
        EXPECT_EQ(w.u32(4), 36 + 2 * samples);
        EXPECT_EQ(w.tag(8), "WAVE");
        EXPECT_EQ(w.tag(12), "fmt ");
        EXPECT_EQ(w.u32(16), 16u);
        EXPECT_EQ(w.u16(20), 1);  // PCM
        EXPECT_EQ(w.u16(22), 1);  // mono
        EXPECT_EQ(w.u32(24), 48'000u);
        // Bytes per second: 48,000 samples of 2 bytes, one channel.
        EXPECT_EQ(w.u32(28), 96'000u);
        EXPECT_EQ(w.u16(32), 2);
        EXPECT_EQ(w.u16(34), 16);
        EXPECT_EQ(w.tag(36), "data");
        EXPECT_EQ(w.u32(40), 2 * samples);
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1)
        << "no temporary file is left behind";
}

TEST_F(WavFile, HoldsTheRenderersSamples) {
    std::vector<host::ToneSpan> spans;
    for (int i = 0; i < 200; ++i) {
        // Each tone sounds for 20 ms, then 10 ms are silent. The last ends at 5.99 s, so the file
        // also has a silent tail.
        const Nanos start = Nanos{i} * 30'000'000;
        spans.push_back({start, start + 20'000'000, 100 + 37 * i});
    }
    const Nanos end = 6'100'000'000;
    host::writeWav((dir / "x.wav").string(), spans, end);
    host::AudioRenderer r;
    for (const host::ToneSpan& s : spans) r.tone(s);
    std::vector<std::int16_t> expected(static_cast<std::size_t>(sampleAt(end)));
    r.render(0, expected);
    EXPECT_TRUE(read(dir / "x.wav").samples() == expected);
}

// The game's tones, through the speaker and the headless host, into a file:
// every tone begins on the sample its machine time falls on, and the file
// ends on the sample of the end of the run.
TEST_F(WavFile, EveryToneOfTheGameStartsOnItsSample) {
    host::HeadlessHost h;
    pc::resetMachine(h);
    pc::charge(10'000'000);  // so the first tone, too, has silence before it
    const int frequencies[] = {440, 880, 1320, 523, 2000, 300, 7000};
    const float ticks[] = {0.1f, 0.2f, 0.3f, 0.4f, 1.0f, 2.0f, 0.1f};
    for (int i = 0; i < 7; ++i) {
        pc::playTone(static_cast<std::int16_t>(frequencies[i]), ticks[i]);
        pc::playTone(0, 2.0f);  // a silence between, so each start can be seen
    }
    pc::playMusic("MFT200MLO2L8CEG");
    pc::waitUntil(pc::machineTime() + 100'000'000, false);
    const Nanos end = pc::machineTime();
    host::writeWav((dir / "game.wav").string(), h.tones(), end);

    const std::vector<std::int16_t> x = read(dir / "game.wav").samples();
    ASSERT_EQ(static_cast<std::int64_t>(x.size()), sampleAt(end));
    const std::vector<host::ToneSpan>& spans = h.tones();
    int sounding = 0;
    for (std::size_t i = 0; i < spans.size(); ++i) {
        const host::ToneSpan& s = spans[i];
        if (s.frequency == 0) continue;
        // A tone that directly follows another has no silent sample before it, so only the first
        // of a joined run is checked.
        if (i > 0 && spans[i - 1].frequency != 0 && spans[i - 1].end == s.start) continue;
        const std::int64_t a = sampleAt(s.start);
        // Guards the x[a - 1] read below.
        ASSERT_GT(a, 0);
        EXPECT_EQ(x[a - 1], 0);
        EXPECT_NE(x[a], 0) << "tone of " << s.frequency << " Hz at sample " << a;
        ++sounding;
    }
    // Without this count, the loop would pass even if no tone had been recorded.
    EXPECT_EQ(sounding, 8);  // the seven tones and the first note of the tune
}

// SetUp creates only dir, so the parent of the target doesn't exist; the writer must throw rather
// than create it.
TEST_F(WavFile, UnwritablePathIsAnErrorAndLeavesNothing) {
    const fs::path p = dir / "missing" / "out.wav";
    EXPECT_THROW(host::writeWav(p.string(), {{0, 1'000'000, 440}}, 1'000'000), std::runtime_error);
    EXPECT_FALSE(fs::exists(dir / "missing"));
}

}  // namespace
