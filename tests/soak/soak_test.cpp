// Long games under key storms: every key the game knows, held and tapped, the
// help screen and the command shell among them, on a headless host that
// checks the game's state at every sync. Every second seed is flown by the
// expert test pilot instead, which reaches the high levels (the cloak, the
// containment beam, the power transfers, the enemy's growth from level 7).
// Each seed plays games back to back for its share of machine time, each game
// in a fresh directory and with every output of a run on (the key record,
// snapshots, the sound, the state at the end); a game that runs out of time
// is ended through the quit question. Nothing may crash or fail, the ranges
// of play must hold throughout, every game must leave a valid SCORES.DAT and
// its outputs behind.
//
// MARLOVEX_SOAK_SEEDS and MARLOVEX_SOAK_HOURS (machine hours per seed) make
// the run longer: MARLOVEX_SOAK_SEEDS=50 MARLOVEX_SOAK_HOURS=4.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "../support/files.h"
#include "../support/pilot.h"
#include "../support/process.h"
#include "app/options.h"
#include "app/run_game.h"
#include "flow/flow.h"
#include "flow/game_state.h"
#include "host/headless/headless_host.h"
#include "host/script.h"
#include "platform/costs.h"
#include "platform/error.h"
#include "platform/machine.h"
#include "scores/score_file.h"

namespace {

namespace fs = std::filesystem;
using host::Nanos;
using testsupport::kSanitized;
using testsupport::readFile;

constexpr Nanos kMs = 1'000'000;
constexpr Nanos kSecond = 1000 * kMs;
constexpr Nanos kHour = 3600 * kSecond;

// The share of the test run: six machine hours in the normal build, less
// under the sanitizers, which run the game several times slower.
int soakSeeds() {
    if (const char* s = std::getenv("MARLOVEX_SOAK_SEEDS")) return std::max(1, std::atoi(s));
    return kSanitized ? 2 : 6;
}
Nanos soakLength() {
    if (const char* h = std::getenv("MARLOVEX_SOAK_HOURS"))
        return static_cast<Nanos>(std::max(0.001, std::atof(h)) * static_cast<double>(kHour));
    return kSanitized ? kHour / 4 : kHour;
}

// Every second seed is flown by the expert test pilot, the others by a key
// storm.
bool pilotedSeed(int seed) {
    return seed % 2 == 0;
}

// How long a game may take to end once the storm turns into Esc and "y".
constexpr Nanos kEndingGrace = 10 * 60 * kSecond;

std::string milliseconds(Nanos t) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f ms", static_cast<double>(t) / kMs);
    return text;
}

host::KeyEvent key(const char* name) {
    std::optional<host::KeyEvent> k = host::keyByName(name);
    if (!k) throw std::logic_error(std::string("no key ") + name);
    return *k;
}

// What a player could throw at the game, with how often, and for how long a
// press holds the key (0: a tap of 20 to 120 ms).
struct StormKey {
    const char* name;
    int weight;
    int longestHoldMs;
};
constexpr StormKey kStormKeys[] = {
    {"Left", 30, 1500}, {"Right", 30, 1500},  {"LCtrl", 24, 3000}, {"LAlt", 16, 3000},
    {"Space", 8, 0},    {"PgDn", 6, 0},       {"Up", 3, 800},      {"Down", 3, 800},
    {"RCtrl", 3, 1500}, {"RAlt", 3, 1500},    {"LShift", 2, 1500}, {"RShift", 1, 800},
    {"Enter", 2, 0},    {"Backspace", 2, 0},  {"Tab", 1, 0},       {"a", 2, 0},
    {"n", 2, 0},        {"q", 1, 0},          {"z", 1, 600},       {"7", 1, 0},
    {"Home", 1, 0},     {"KP5", 1, 0},        {"KPEnter", 1, 0},   {"F3", 1, 0},
    {"F1", 1, 0},       {"Esc", 1, 0},        {"Pause", 1, 0},     {"CapsLock", 1, 0},
    {"NumLock", 1, 0},  {"ScrollLock", 1, 0},
};

// Where a soak game's keys come from.
class KeySource {
  public:
    virtual ~KeySource() = default;
    virtual Nanos next() const = 0;
    // Appends every event due up to `now`, in time order.
    virtual void take(Nanos now, const host::Frame& frame, std::vector<host::KeyEvent>& out) = 0;
    virtual Nanos stormEnd() const = 0;
};

// Time is up: ask to quit and say yes, until the program ends (the name
// entry takes the same keys as its characters).
void askToQuit(Nanos t, std::multimap<Nanos, host::KeyEvent>& pending) {
    for (const auto& [at, name] : {std::pair{t, "Esc"}, std::pair{t + 150 * kMs, "y"}}) {
        host::KeyEvent e = key(name);
        e.time = at;
        pending.emplace(at, e);
        e.time = at + 40 * kMs;
        e.down = false;
        pending.emplace(at + 40 * kMs, e);
    }
}

// Generates key events on the fly, as a player hammering the keyboard would,
// part of the time at random and part of the time flying the ship at the
// enemy (so that games reach the later levels). It sees what main() sees: the
// screen's mode (to leave the command shell by typing at it) and the game's
// state (to aim).
class KeyStorm : public KeySource {
  public:
    KeyStorm(std::uint32_t seed, Nanos storming, int shellVisits)
        : rng_(seed), stormEnd_(storming), shellVisitsLeft_(shellVisits) {
        for (const StormKey& k : kStormKeys) weights_.push_back(k.weight);
        nextShellVisit_ = uniform(20 * kSecond, 5 * 60 * kSecond);
    }

    Nanos next() const override {
        const Nanos action = nextAction_;
        return pending_.empty() ? action : std::min(action, pending_.begin()->first);
    }

    // Appends every event due up to `now`, in time order.
    void take(Nanos now, const host::Frame& frame, std::vector<host::KeyEvent>& out) override {
        const int screenMode = frame.mode;
        while (next() <= now) {
            if (!pending_.empty() && pending_.begin()->first <= nextAction_) {
                out.push_back(pending_.begin()->second);
                pending_.erase(pending_.begin());
            } else {
                act(nextAction_, screenMode);
            }
        }
    }

    Nanos stormEnd() const override { return stormEnd_; }
    int shellVisitsLeft() const { return shellVisitsLeft_; }

  private:
    void at(Nanos t, host::KeyEvent e, bool down) {
        e.time = t;
        e.down = down;
        pending_.emplace(t, e);
    }
    void tap(Nanos t, const char* name, Nanos hold = 40 * kMs) {
        host::KeyEvent e = key(name);
        at(t, e, true);
        if (!e.pause) at(t + hold, e, false);
    }
    // A script's lines ("0 type exit"), from t on.
    void script(Nanos t, const char* text) {
        for (host::KeyEvent e : host::parseScript(text)) at(t + e.time, e, e.down);
    }
    // Every key still held goes up now.
    void releaseAll(Nanos t) {
        std::multimap<Nanos, host::KeyEvent> kept;
        for (auto& [when, e] : pending_) kept.emplace(e.down ? when : std::min(when, t), e);
        pending_ = std::move(kept);
    }
    Nanos uniform(Nanos low, Nanos high) {
        return std::uniform_int_distribution<Nanos>(low, high)(rng_);
    }
    bool chance(double p) { return std::bernoulli_distribution(p)(rng_); }

    void act(Nanos t, int screenMode) {
        if (screenMode == 0) {
            // The command shell (or a text screen that any key ends): say
            // something to the shell once it has had time to start, then leave.
            if (textSince_ < 0) textSince_ = t;
            if (t - textSince_ >= 1500 * kMs) {
                script(t, "0 type echo soak\n1000 tap Enter\n1200 type exit\n1700 tap Enter");
                textSince_ = t + 3 * kSecond;  // again only if it did not leave
            }
            nextAction_ = t + 100 * kMs;
            return;
        }
        textSince_ = -1;
        if (t >= stormEnd_) {
            askToQuit(t, pending_);
            nextAction_ = t + 400 * kMs;
            return;
        }
        // F2 only in play: pressed on the high score screen of a game that
        // is over, its return through the level start would end the game a
        // second time and enter the score twice.
        if (shellVisitsLeft_ > 0 && t >= nextShellVisit_ && screenMode == 12) {
            --shellVisitsLeft_;
            nextShellVisit_ = t + uniform(5 * 60 * kSecond, 20 * 60 * kSecond);
            releaseAll(t);
            tap(t, "F2");
            nextAction_ = t + 300 * kMs;
            return;
        }
        if (chance(0.004)) {
            // One arrow held alone, so that it repeats all the way to the edge.
            const Nanos hold = uniform(3 * kSecond, 6 * kSecond);
            tap(t, chance(0.5) ? "Left" : "Right", hold);
            nextAction_ = t + hold + 50 * kMs;
            return;
        }
        if (chance(0.6)) {
            aim(t);
        } else {
            const StormKey& k = kStormKeys[std::discrete_distribution<std::size_t>(
                weights_.begin(), weights_.end())(rng_)];
            const bool hold = k.longestHoldMs > 0 && chance(0.4);
            tap(t, k.name,
                hold ? uniform(150 * kMs, k.longestHoldMs * kMs) : uniform(20, 120) * kMs);
            if (std::string_view(k.name) == "Esc" && chance(0.9))
                tap(t + uniform(100, 600) * kMs, "n");  // no, go on playing
            if (std::string_view(k.name) == "CapsLock" && chance(0.8))
                tap(t + uniform(300, 3000) * kMs, "CapsLock");  // and off again soon
        }
        // Bursts of keys and quiet spells.
        nextAction_ = t + (chance(0.05) ? uniform(400, 4000) : uniform(5, 200)) * kMs;
    }

    // Level with the enemy where both weapons hit (offsetY -7 to 17), then
    // fire; the beam when it is ready.
    void aim(Nanos t) {
        const int offset = game.playerY - game.enemyY;
        if (game.beamReady == 1 && offset > -40 && offset < 20 && chance(0.5)) {
            tap(t, "Space");
        } else if (offset > 14) {
            tap(t, "Left", uniform(20, 200) * kMs);
        } else if (offset < -4) {
            tap(t, "Right", uniform(20, 200) * kMs);
        } else if (game.level > 1 && game.shieldPower < 60 && chance(0.2)) {
            tap(t, "PgDn");
        } else {
            tap(t, game.photons > 0 && chance(0.6) ? "LAlt" : "LCtrl", uniform(20, 80) * kMs);
        }
    }

    std::mt19937 rng_;
    Nanos stormEnd_;
    Nanos nextAction_ = 0;
    Nanos textSince_ = -1;
    Nanos nextShellVisit_ = 0;
    int shellVisitsLeft_;
    std::vector<int> weights_;
    std::multimap<Nanos, host::KeyEvent> pending_;
};

// The expert test pilot, who plays the game as a practised player would and
// so reaches the high levels: the cloak, the containment beam, the power
// transfers and the enemy's growth from level 7. Its game ends by itself;
// one that runs out of time is ended through the quit question.
class PilotKeys : public KeySource {
  public:
    PilotKeys(std::uint32_t seed, Nanos playing)
        : pilot_(testsupport::kExpertPilot, seed), end_(playing) {}

    Nanos next() const override {
        if (!quitting_) return std::min(pilot_.next(), end_);
        return pending_.empty() ? nextQuit_ : std::min(nextQuit_, pending_.begin()->first);
    }
    void take(Nanos now, const host::Frame& frame, std::vector<host::KeyEvent>& out) override {
        if (now < end_) {
            pilot_.take(now, frame, out);
            return;
        }
        if (!quitting_) {
            // The pilot lets go of every key it may hold.
            quitting_ = true;
            nextQuit_ = now + 100 * kMs;
            for (const char* name : {"Left", "Right", "LCtrl", "LAlt", "Space", "PgDn"}) {
                host::KeyEvent e = key(name);
                e.time = now;
                e.down = false;
                out.push_back(e);
            }
        }
        while (next() <= now) {
            if (!pending_.empty() && pending_.begin()->first <= nextQuit_) {
                out.push_back(pending_.begin()->second);
                pending_.erase(pending_.begin());
            } else {
                askToQuit(nextQuit_, pending_);
                nextQuit_ += 400 * kMs;
            }
        }
    }
    Nanos stormEnd() const override { return end_; }
    const testsupport::PilotRecord& record() const { return pilot_.record(); }

  private:
    testsupport::Pilot pilot_;
    Nanos end_;
    bool quitting_ = false;
    Nanos nextQuit_ = 0;
    std::multimap<Nanos, host::KeyEvent> pending_;
};

// A headless host whose keys come from a storm and which checks, at every
// sync, what a player could see go wrong. It looks at no more than main()
// does: the screen, the speaker and the game's state.
class SoakHost : public host::HeadlessHost {
  public:
    explicit SoakHost(KeySource& storm) : storm_(storm) {}

    Nanos sync(Nanos now, const host::Frame& frame, std::vector<host::KeyEvent>& events) override {
        check(now, frame);
        storm_.take(now, frame, events);
        // Look again at least every 20 ms of machine time.
        return std::min(storm_.next(), now + 20 * kMs);
    }

    Nanos wait(Nanos now, Nanos deadline, const host::Frame& frame,
               std::vector<host::KeyEvent>& events) override {
        check(now, frame);
        if (now >= storm_.stormEnd() + kEndingGrace)
            throw host::RunEnd{3, "the game did not end after the storm"};
        const Nanos next = storm_.next();
        if (next > deadline) return std::max(now, deadline);
        const Nanos t = std::max(now, next);
        storm_.take(t, frame, events);
        return t;
    }

    void tone(const host::ToneSpan& span) override {
        if (span.start < lastToneEnd_ || span.end < span.start)
            fault("a tone overlaps the one before it or ends before it starts");
        if (span.frequency != 0 && (span.frequency < 37 || span.frequency > 32767))
            fault("a tone of " + std::to_string(span.frequency) + " Hz");
        lastToneEnd_ = span.end;
    }
    void cut(Nanos at) override { lastToneEnd_ = std::min(lastToneEnd_, at); }
    // The storm never runs out of keys, whatever the script feed says.
    bool keysExhausted() const override { return false; }

    const std::vector<std::string>& faults() const { return faults_; }
    std::int32_t highestScore() const { return score_; }

  private:
    void fault(const std::string& what) {
        if (faults_.size() < 20) faults_.push_back("at " + milliseconds(lastSync_) + ": " + what);
    }

    void check(Nanos now, const host::Frame& frame) {
        lastSync_ = now;
        if (std::isnan(game.shieldPower) || std::isnan(game.phaserPower))
            fault("a power is not a number");
        // The ranges of play hold from the first level start on (the opening
        // shows the ship elsewhere); the high score screen moves the ship to
        // (190, 160), inside them.
        if (game.enemyDamageLimit > 0) {
            if (game.playerY < 44 || game.playerY > 345)
                fault("playerY " + std::to_string(game.playerY));
            if (game.enemyY < 47 || game.enemyY > 343)
                fault("enemyY " + std::to_string(game.enemyY));
            if (game.enemyX < 300 || game.enemyX > 500)
                fault("enemyX " + std::to_string(game.enemyX));
        }
        if (game.score < score_) fault("the score went down to " + std::to_string(game.score));
        if (game.level < level_) fault("the level went down to " + std::to_string(game.level));
        score_ = game.score;
        level_ = game.level;
        if (frame.mode != 0 && frame.mode != 12 && frame.mode != 13)
            fault("screen mode " + std::to_string(frame.mode));
    }

    KeySource& storm_;
    Nanos lastSync_ = 0;
    Nanos lastToneEnd_ = 0;
    std::int32_t score_ = 0;
    std::int16_t level_ = 0;
    std::vector<std::string> faults_;
};

// Works in a fresh directory of its own and goes back when done.
class ScratchDirectory {
  public:
    explicit ScratchDirectory(const std::string& name)
        : old_(fs::current_path()),
          dir_(fs::temp_directory_path() / (name + "_" + std::to_string(::getpid()))) {
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        fs::current_path(dir_);
    }
    ~ScratchDirectory() {
        fs::current_path(old_);
        fs::remove_all(dir_);
    }

  private:
    fs::path old_, dir_;
};

// Sends standard output to /dev/null while it lives.
class QuietStdout {
  public:
    QuietStdout() {
        std::fflush(stdout);
        saved_ = ::dup(1);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::close(null);
    }
    ~QuietStdout() {
        std::fflush(stdout);
        ::dup2(saved_, 1);
        ::close(saved_);
    }
    QuietStdout(const QuietStdout&) = delete;
    QuietStdout& operator=(const QuietStdout&) = delete;

  private:
    int saved_;
};

struct Record {
    std::int64_t points;
    std::string name;
};

// The score file as the game writes it: exactly five records of points and a
// quoted name, CR LF after each, nothing else. Empty when it is not.
std::vector<Record> scoreRecords(const std::string& bytes) {
    std::vector<Record> records;
    std::size_t i = 0;
    while (i < bytes.size()) {
        Record r{0, {}};
        const std::size_t start = i;
        if (bytes[i] == '-') ++i;
        const std::size_t digits = i;
        while (i < bytes.size() && bytes[i] >= '0' && bytes[i] <= '9') ++i;
        if (i == digits || i - digits > 10 || (bytes[digits] == '0' && i - digits > 1)) return {};
        r.points = std::stoll(bytes.substr(start, i - start));
        if (bytes.compare(i, 2, ",\"") != 0) return {};
        const std::size_t close = bytes.find('"', i + 2);
        if (close == std::string::npos) return {};
        r.name = bytes.substr(i + 2, close - i - 2);
        if (bytes.compare(close + 1, 2, "\r\n") != 0) return {};
        i = close + 3;
        records.push_back(r);
    }
    return records.size() == 5 ? records : std::vector<Record>{};
}

// In a fresh directory the table starts as five entries of 0 named with
// eight shade blocks; the game's entry joins them with its eight characters,
// first when its score is above 0, last when it is 0. The storm types names
// of any keys, Ctrl and Shift with them.
void expectValidScoreFile(std::int32_t score, const std::string& where) {
    const std::string bytes = readFile("scores.dat");
    const std::vector<Record> records = scoreRecords(bytes);
    ASSERT_EQ(records.size(), 5u) << where << ": not five records of the game's layout: " << bytes;
    // And the game itself reads it back the same.
    HighScoreTable read{};
    ASSERT_NO_THROW(read = parseScoreRecords(bytes)) << where << ": " << bytes;
    for (std::size_t i = 0; i < records.size(); ++i) {
        EXPECT_EQ(read[i].points, records[i].points) << where << ": record " << i + 1;
        EXPECT_EQ(read[i].name, records[i].name) << where << ": record " << i + 1;
    }
    const std::string shade(8, '\xB1');
    const std::size_t entry = score > 0 ? 0 : 4;
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (i == entry) {
            EXPECT_EQ(records[i].points, score) << where;
            EXPECT_EQ(records[i].name.size(), 8u) << where << ": name '" << records[i].name << "'";
            EXPECT_NE(records[i].name, shade) << where;
        } else {
            EXPECT_EQ(records[i].points, 0) << where << ": record " << i + 1;
            EXPECT_EQ(records[i].name, shade) << where << ": record " << i + 1;
        }
    }
}

// The closing screen: the text screen with its double frame (the error
// screen has none).
bool closingScreenShown(const host::Frame& frame) {
    return frame.mode == 0 && frame.cells[1].ch == 201 && frame.cells[78].ch == 187;
}

// What runGame wrote for the game: the state at the program's end, a PNG for
// every snapshot, the sound of the whole run, and the key record with its
// header and every key the machine took.
void expectOutputs(const Options& outputs, std::size_t keysTaken, const std::string& where) {
    EXPECT_NE(readFile("state.json").find("\"exitReason\": \"program-end\""), std::string::npos)
        << where;
    for (const host::Snapshot& s : outputs.snapshots)
        EXPECT_EQ(readFile(s.path).substr(0, 4), "\x89PNG") << where << ": " << s.path;
    if (!outputs.audioOut.empty()) {
        const std::size_t samples = static_cast<std::size_t>(
            std::llround(static_cast<double>(pc::machineTime()) * 48000 / 1e9));
        const std::string wav = readFile(outputs.audioOut);
        EXPECT_EQ(wav.substr(0, 4), "RIFF") << where;
        EXPECT_NEAR(static_cast<double>(wav.size()), 44.0 + 2.0 * static_cast<double>(samples), 4.0)
            << where;
    }
    const std::string record = readFile("record.txt");
    EXPECT_EQ(host::recordedCostModel(record, 0), pc::cost::kCurrent.version) << where;
    std::vector<host::KeyEvent> replay;
    ASSERT_NO_THROW(replay = host::parseScript(record)) << where;
    EXPECT_EQ(replay.size(), keysTaken) << where;
}

class Soak : public ::testing::TestWithParam<int> {};

TEST_P(Soak, StormedGamesKeepTheirRangesAndEndWithAScoreFile) {
    ::setenv("SHELL", "/bin/sh", 1);
    ::unsetenv("ENV");  // no start-up file for the shell
    const int seed = GetParam();
    // The pilot's games cost little: they get an hour in both builds.
    const Nanos length = pilotedSeed(seed) ? std::max(soakLength(), kHour) : soakLength();
    Nanos played = 0;
    int games = 0, shellVisits = 0;
    // The shell runs in real time: two visits a seed (one under the
    // sanitizers) are enough to see it typed at and left.
    int shellVisitsLeft = kSanitized ? 1 : 2;
    std::set<std::int16_t> levels;
    std::vector<int> pilotGames;  // the level on which each piloted game ended
    while (played < length && games < 1000) {
        const std::string where =
            "seed " + std::to_string(seed) + ", game " + std::to_string(games + 1);
        ScratchDirectory dir("marlovex_soak_" + std::to_string(seed));
        KeyStorm storm(static_cast<std::uint32_t>(seed * 1000 + games), length - played,
                       shellVisitsLeft);
        PilotKeys pilot(static_cast<std::uint32_t>(seed * 1000 + games), length - played);
        const bool piloted = pilotedSeed(seed);
        SoakHost soakHost(piloted ? static_cast<KeySource&>(pilot) : storm);
        pc::MachineConfig config;
        config.seed = static_cast<std::uint32_t>(seed * 7919 + games);
        config.seedFixed = true;
        // One seed starts just before midnight, where the clock starts over.
        config.startSecondsOfDay = seed % 3 == 0 ? 86400.0 - 20.0 : 3600.0 * (seed % 24);
        // Every output a run can make: the key record, snapshots (those the
        // game does not live to see show its last screen), the state at the
        // end, and the sound of each seed's first game.
        std::size_t keysTaken = 0;
        host::ScriptWriter record("record.txt");
        record.comment(host::recordHeader(MARLOVEX_VERSION, config.costs.version));
        config.keyLog = [&](const host::KeyEvent& e) {
            record.write(e);
            ++keysTaken;
        };
        Options outputs;
        outputs.headless = true;
        outputs.dumpState = "state.json";
        for (const Nanos at : {10 * kSecond, 3 * 60 * kSecond, 30 * 60 * kSecond})
            outputs.snapshots.push_back({at, "at" + std::to_string(at / kSecond) + ".png"});
        if (games == 0) outputs.audioOut = "game.wav";
        game = GameState{};
        int status = 0;
        {
            QuietStdout quiet;  // the closing screen a finished program prints
            status = runGame(soakHost, outputs, {}, config);
        }
        record.commit();
        const std::string state = readFile("state.json");
        const std::string ending =
            status == 0 ? "" : "status " + std::to_string(status) + ", " + state;
        ++games;
        played += pc::machineTime();
        shellVisits += shellVisitsLeft - storm.shellVisitsLeft();
        shellVisitsLeft = storm.shellVisitsLeft();
        levels.insert(game.level);
        if (piloted) pilotGames.push_back(game.level);

        for (const std::string& f : soakHost.faults()) ADD_FAILURE() << where << ": " << f;
        ASSERT_EQ(ending, "") << where << " at " << milliseconds(pc::machineTime());
        EXPECT_TRUE(closingScreenShown(pc::frame())) << where << ": not the closing screen";
        expectValidScoreFile(game.score, where);
        expectOutputs(outputs, keysTaken, where);
        if (HasFailure()) return;
    }
    std::printf(
        "seed %d (%s): %d games in %.1f machine minutes, %d shell visits, levels up to %d\n", seed,
        pilotedSeed(seed) ? "expert pilot" : "key storm", games,
        static_cast<double>(played) / (60.0 * kSecond), shellVisits,
        levels.empty() ? 0 : *levels.rbegin());
    // The pilot's games are there to run the high levels under the checks:
    // the beam's power-ups and the cloak from level 4, the enemy's growth from
    // level 7.
    if (pilotedSeed(seed)) {
        ASSERT_FALSE(pilotGames.empty());
        std::printf("seed %d: the pilot's games ended on levels", seed);
        for (int level : pilotGames) std::printf(" %d", level);
        std::printf("\n");
        EXPECT_GE(*std::max_element(pilotGames.begin(), pilotGames.end()), 7)
            << "seed " << seed << ": the expert pilot never got past level 6";
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, Soak, ::testing::Range(1, soakSeeds() + 1));

}  // namespace
