// Skipping the opening: start-up in mode 1 comes to the first level start
// with the state, the screen, the speaker's settings and the random
// generator a whole run leaves there, in less machine time and without the
// player's key.
#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include "flow/flow.h"
#include "flow/game_state.h"
#include "host/frame.h"
#include "host/headless/headless_host.h"
#include "platform/clock.h"
#include "platform/machine.h"
#include "platform/music.h"
#include "platform/screen.h"
#include "platform/screen_state.h"

namespace {

// The first level start: the level box's yellow border stands on the screen
// while the game waits. Stars may have put out a few of its pixels.
bool levelBoxShown(const host::Frame& frame) {
    if (frame.mode != 12) return false;
    int yellow = 0;
    for (int x = 230; x <= 410; ++x)
        yellow += frame.pixels[static_cast<std::size_t>(200 * frame.width + x)] == 14;
    return yellow > 170;
}

// The player who waits for the whole opening: whenever the game waits for a
// key and none is to come, Space is tapped at once. The run ends at the
// first wait with the level box up.
class FirstLevelStartHost : public host::HeadlessHost {
  public:
    int keysTapped = 0;
    int tonesHeard = 0;

    host::Nanos wait(host::Nanos now, host::Nanos deadline, const host::Frame& frame,
                     std::vector<host::KeyEvent>& events) override {
        if (levelBoxShown(frame)) throw host::RunEnd{0, "first-level-start"};
        if (deadline == host::kNever && keysExhausted()) {
            ++keysTapped;
            setScript({{.time = now, .scan = 0x39, .down = true},
                       {.time = now + 50'000'000, .scan = 0x39, .down = false}});
        }
        return HeadlessHost::wait(now, deadline, frame, events);
    }
    void tone(const host::ToneSpan& span) override {
        ++tonesHeard;
        HeadlessHost::tone(span);
    }
};

// Everything of the machine and the game that the rest of the run builds on.
struct Standing {
    std::vector<std::string> fields;  // "name = value", every game field
    std::vector<std::uint16_t> playerShip, enemyShip, blank;
    host::Frame frame;
    pc::detail::ScreenState screen;
    pc::MusicState music;
    std::vector<float> nextRandom;
    host::Nanos machineTime = 0;
    int keysTapped = 0;
    int tonesHeard = 0;
};

template <typename T>
std::string text(const T& value) {
    std::ostringstream out;
    if constexpr (std::is_same_v<T, std::string>) {
        for (unsigned char c : value) out << static_cast<int>(c) << ' ';
    } else if constexpr (std::is_floating_point_v<T>) {
        out << std::hexfloat << value;
    } else {
        out << value;
    }
    return out.str();
}

Standing runToFirstLevelStart(std::int16_t mode, const pc::MachineConfig& config) {
    FirstLevelStartHost host;
    pc::resetMachine(host, config);
    game = GameState{};
    Standing s;
    try {
        gameStartUp(mode);
        ADD_FAILURE() << "start-up returned";
    } catch (const host::RunEnd& end) {
        EXPECT_EQ(end.reason, "first-level-start") << "mode " << mode;
    }
    forEachGameField(game, [&](const char* name, const auto& value) {
        s.fields.push_back(std::string(name) + " = " + text(value));
    });
    s.playerShip = game.playerShipImage.words;
    s.enemyShip = game.enemyShipImage.words;
    s.blank = game.blankImage.words;
    s.frame = pc::frame();
    s.screen = pc::detail::screenState();
    s.music = pc::musicState();
    s.machineTime = pc::machineTime();
    s.keysTapped = host.keysTapped;
    s.tonesHeard = host.tonesHeard;
    for (int i = 0; i < 32; ++i) s.nextRandom.push_back(pc::random());
    return s;
}

// The pixels where two screens differ, as "x,y: a b", at most a few.
std::string differences(const host::Frame& a, const host::Frame& b) {
    std::string found;
    int n = 0;
    for (std::size_t i = 0; i < a.pixels.size() && i < b.pixels.size(); ++i) {
        if (a.pixels[i] == b.pixels[i]) continue;
        if (++n <= 8)
            found += std::to_string(i % 640) + "," + std::to_string(i / 640) + ": " +
                     std::to_string(a.pixels[i]) + " " + std::to_string(b.pixels[i]) + "; ";
    }
    return std::to_string(n) + " pixels differ: " + found;
}

struct Start {
    const char* label;
    pc::MachineConfig config;
};

void PrintTo(const Start& start, std::ostream* os) {
    *os << start.label;
}

class SkipOpening : public ::testing::TestWithParam<Start> {};

TEST_P(SkipOpening, StandsAtTheFirstLevelStartAsTheWholeOpeningLeavesIt) {
    const Standing whole = runToFirstLevelStart(0, GetParam().config);
    const Standing skipped = runToFirstLevelStart(1, GetParam().config);

    EXPECT_EQ(skipped.fields, whole.fields);
    EXPECT_EQ(skipped.playerShip, whole.playerShip);
    EXPECT_EQ(skipped.enemyShip, whole.enemyShip);
    EXPECT_EQ(skipped.blank, whole.blank);

    EXPECT_EQ(skipped.frame.mode, 12);
    ASSERT_EQ(skipped.frame.pixels.size(), whole.frame.pixels.size());
    EXPECT_TRUE(skipped.frame.pixels == whole.frame.pixels)
        << differences(whole.frame, skipped.frame);
    EXPECT_EQ(skipped.screen.mode, whole.screen.mode);
    EXPECT_EQ(skipped.screen.foreground, whole.screen.foreground);
    EXPECT_EQ(skipped.screen.background, whole.screen.background);
    EXPECT_EQ(skipped.screen.row, whole.screen.row);
    EXPECT_EQ(skipped.screen.column, whole.screen.column);

    EXPECT_EQ(skipped.music.tempo, whole.music.tempo);
    EXPECT_EQ(skipped.music.octave, whole.music.octave);
    EXPECT_EQ(skipped.music.length, whole.music.length);
    EXPECT_EQ(skipped.music.articulation, whole.music.articulation);
    EXPECT_EQ(skipped.music.foreground, whole.music.foreground);

    // The fight draws the random numbers it would have drawn after the show.
    EXPECT_EQ(skipped.nextRandom, whole.nextRandom);

    // What differs: the show's machine time, its tones and the key at its end.
    EXPECT_EQ(whole.keysTapped, 1);
    EXPECT_EQ(skipped.keysTapped, 0);
    EXPECT_GT(whole.tonesHeard, 1000);
    EXPECT_EQ(skipped.tonesHeard, 0);
    EXPECT_LT(skipped.machineTime * 10, whole.machineTime);
}

INSTANTIATE_TEST_SUITE_P(
    Starts, SkipOpening,
    ::testing::Values(Start{"fixed_seed", {.seed = 1, .seedFixed = true}},
                      Start{"seeded_at_noon", {.startSecondsOfDay = 12 * 3600.0}},
                      Start{"seeded_before_midnight", {.startSecondsOfDay = 86399.0}},
                      Start{"fast_machine", {.speedPercent = 400, .startSecondsOfDay = 3600.0}}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
