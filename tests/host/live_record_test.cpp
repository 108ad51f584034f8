// A window takes keys as they come: at whatever sync or wait of the machine
// follows the moment they were pressed, stamped by the window's own rule.
// Its key record must replay headless into the very same game, wherever a
// key happened to land (at the start of a wait, inside a tone, between two
// steps of a busy stretch).
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include "../support/files.h"
#include "app/options.h"
#include "app/run_game.h"
#include "flow/game_state.h"
#include "host/headless/headless_host.h"
#include "host/script.h"
#include "host/sdl/sdl_pacing.h"
#include "host/tone_tape.h"

namespace {

namespace fs = std::filesystem;
using host::KeyEvent;
using host::Nanos;
using testsupport::readFile;

constexpr Nanos kMs = 1'000'000;

// Keys pressed at real moments, taken as the window takes them. Real time
// runs a varying 0 to 4 ms behind machine time (the window never lets the
// machine run further ahead); a key seen at a sync or inside a wait gets the
// window's stamp and is handed to the machine once machine time is there.
class LiveHost : public host::Host {
  public:
    LiveHost(std::vector<KeyEvent> presses, std::uint32_t seed)
        : presses_(presses.begin(), presses.end()), random_(seed) {
        pacer_.reach(0, 0);
    }

    Nanos sync(Nanos now, const host::Frame&, std::vector<KeyEvent>& events) override {
        arrive(now - lag(), now);
        deliverDue(now, events);
        const Nanos next = now + 8 * kMs;
        return pending_.empty() ? next : std::min(next, pending_.front().time);
    }

    Nanos wait(Nanos now, Nanos deadline, const host::Frame&,
               std::vector<KeyEvent>& events) override {
        // The window sleeps until the deadline or the next key, whichever
        // comes first; a key that comes while the machine is ahead is stamped
        // where the machine stands.
        for (;;) {
            arrive(now - lag(), now);
            if (!pending_.empty() && pending_.front().time <= deadline) {
                const Nanos at = std::max(now, pending_.front().time);
                deliverDue(at, events);
                return at;
            }
            if (presses_.empty() || presses_.front().time > deadline) {
                if (deadline == host::kNever) throw host::RunEnd{3, "no more keys"};
                return deadline;
            }
            arrive(presses_.front().time, now);
        }
    }

    void tone(const host::ToneSpan& span) override { tape.tone(span); }
    void cut(Nanos at) override { tape.cut(at); }
    Nanos realTimeNow(Nanos now) override { return now; }
    void finalFrame(const host::Frame&) override {}

    host::ToneTape tape;  // what the speaker played

  private:
    Nanos lag() {
        random_ = random_ * 1664525u + 1013904223u;
        return static_cast<Nanos>(random_ >> 8) % (4 * kMs);
    }
    // Every key pressed by real time `real` comes in now.
    void arrive(Nanos real, Nanos now) {
        while (!presses_.empty() && presses_.front().time <= real) {
            KeyEvent e = presses_.front();
            presses_.pop_front();
            e.time = pacer_.eventTime(e.time, now, last_);
            last_ = e.time;
            pending_.push_back(e);
        }
    }
    void deliverDue(Nanos upTo, std::vector<KeyEvent>& events) {
        while (!pending_.empty() && pending_.front().time <= upTo) {
            events.push_back(pending_.front());
            pending_.pop_front();
        }
    }

    std::deque<KeyEvent> presses_, pending_;
    host::Pacer pacer_;
    Nanos last_ = 0;
    std::uint32_t random_;
};

// A player's hands over a minute of the first level: the weapons, the
// arrows, and now and then Pause and its ending key. Real moments in
// milliseconds from the start.
std::vector<KeyEvent> presses(std::uint32_t seed) {
    static const char* const kKeys[] = {"LCtrl", "LAlt", "LCtrl", "Left", "Right", "LAlt"};
    std::string script;
    std::uint32_t r = seed;
    const auto next = [&](std::uint32_t n) {
        r = r * 22695477u + 1u;
        return (r >> 10) % n;
    };
    for (Nanos at = 1500 * kMs; at < 60'000 * kMs;) {
        const std::string key = next(40) == 0 ? "Pause" : kKeys[next(std::size(kKeys))];
        const Nanos held = (key == "Pause" ? 0 : 30 + next(400)) * kMs;
        script += host::formatMilliseconds(at) + " down " + key + "\n";
        if (key == "Pause") {
            script += host::formatMilliseconds(at + 700 * kMs) + " tap q\n";
            at += 800 * kMs;
            continue;
        }
        script += host::formatMilliseconds(at + held) + " up " + key + "\n";
        at += held + static_cast<Nanos>(next(300) * 97'003);  // not on the millisecond
    }
    return host::parseScript(script);
}

class LiveRecord : public ::testing::TestWithParam<std::uint32_t> {};

TEST_P(LiveRecord, ReplaysHeadlessIntoTheSameGame) {
    const std::uint32_t seed = GetParam();
    const fs::path dir =
        fs::temp_directory_path() / ("marlovex_live_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);

    Options options;
    options.skipOpening = true;
    options.until = 62'000 * kMs;
    pc::MachineConfig config;
    config.seed = seed;
    config.seedFixed = true;
    config.until = *options.until;

    const auto play = [&](host::Host& h, std::vector<KeyEvent> script, const std::string& state,
                          std::vector<KeyEvent>* log) {
        pc::MachineConfig c = config;
        if (log != nullptr) c.keyLog = [log](const KeyEvent& e) { log->push_back(e); };
        Options o = options;
        o.dumpState = (dir / state).string();
        game = GameState{};
        EXPECT_EQ(runGame(h, o, std::move(script), c), 0);
        return readFile(dir / state);
    };
    std::vector<KeyEvent> record;
    LiveHost live(presses(seed), seed);
    const std::string lived = play(live, {}, "live.json", &record);
    ASSERT_GT(record.size(), 100u);
    host::HeadlessHost headless;
    std::vector<KeyEvent> replayed;
    const std::string replay = play(headless, record, "replay.json", &replayed);
    EXPECT_EQ(replay, lived);
    // Every tone at the same machine time: the game took the same path.
    const std::vector<host::ToneSpan>& heard = live.tape.spans();
    const std::vector<host::ToneSpan>& again = headless.tones();
    ASSERT_EQ(again.size(), heard.size());
    for (std::size_t i = 0; i < heard.size(); ++i) {
        ASSERT_EQ(again[i].start, heard[i].start) << "tone " << i;
        ASSERT_EQ(again[i].end, heard[i].end) << "tone " << i;
    }
    // Every key at the very machine time it was taken the first time.
    ASSERT_EQ(replayed.size(), record.size());
    for (std::size_t i = 0; i < record.size(); ++i) {
        ASSERT_EQ(host::formatEvent(replayed[i]), host::formatEvent(record[i])) << "key " << i;
    }
    fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(Seeds, LiveRecord, ::testing::Range(1u, 33u));

}  // namespace
