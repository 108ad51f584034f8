#pragma once
// A test pilot: a player who plays the game through the keyboard the way a
// person does, from what the screen and the game's state show, seen a
// reaction time late. Deterministic for a seed.
//
// It presses no faster than its profile allows, knows that each weapon fires
// on every second press (so it presses in pairs), lines up with the enemy to
// hit it, moves out of the enemy's fire when its shield runs low, moves
// phaser power into the shield with Page Down, fires photons while it has
// them and the containment beam once it is powered up. It sits through the
// opening, and when the game is over it types its name.
#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <random>
#include <string_view>
#include <vector>

#include "host/frame.h"
#include "host/headless/headless_host.h"
#include "host/host.h"

namespace testsupport {

using host::Nanos;

struct PilotProfile {
    const char* name;
    Nanos reaction;             // how late the pilot sees the screen
    Nanos jitter;               // reaction +- up to this, evenly
    double pressesPerSecond;    // the fastest it presses keys
    std::int16_t aimOffset;     // the offsetY it lines up at
    std::int16_t aimTolerance;  // how far off it lets it be before it moves
    double photonShare;         // of its shots, how many are photons while it has some
    bool transfers = true;      // it uses Page Down
    bool beam = true;           // it fires the containment beam
    // A player who has learned the keyboard: it fires while an arrow it holds
    // still moves the ship, and it counts the arrows it has pressed but not
    // yet seen move the ship, so it does not overshoot.
    bool overlaps = false;
};

// Someone new to the game: slow to react, few presses, and it has not found
// Page Down or the beam.
inline constexpr PilotProfile kBeginnerPilot{"beginner", 400'000'000, 100'000'000, 3.0,  0,
                                             9,          0.3,         false,       false};
// A person at a human pace: 250 ms to react, at most six presses a second.
// Lines up level with the enemy, roughly.
inline constexpr PilotProfile kHumanPilot{"human", 250'000'000, 60'000'000, 6.0, 0, 9, 0.3};
// The human's pace, played as well as a person can at it: fire and arrows
// overlapping, its own keys in flight allowed for, and it keeps to the
// middle of the phaser band.
inline constexpr PilotProfile kPractisedPilot{"practised", 250'000'000, 60'000'000, 6.0,  0,
                                              7,           0.3,         true,       true, true};
// A fast player: 150 ms, ten presses a second, and it has learned to sit a
// little below the enemy, where both weapons hit and the bolt misses.
inline constexpr PilotProfile kExpertPilot{"expert", 150'000'000, 30'000'000, 10.0, 10, 5, 0.4};

// The pilots a study or a recorded game names, slowest first.
inline constexpr const PilotProfile* kPilots[] = {&kBeginnerPilot, &kHumanPilot, &kPractisedPilot,
                                                  &kExpertPilot};
inline const PilotProfile* pilotNamed(std::string_view name) {
    for (const PilotProfile* p : kPilots)
        if (name == p->name) return p;
    return nullptr;
}
// The pilot's own randomness for a game's seed: a game recorded and the
// study's game of the same seed are the same game.
constexpr std::uint32_t pilotSeed(std::uint32_t seed) {
    return seed * 2654435761u + 17;
}

// What the pilot saw of a game, for the pace study and the soak.
struct PilotRecord {
    static constexpr int kLevels = 64;
    Nanos playStart = -1;                  // the first level start
    Nanos end = 0;                         // machine time when the game ended
    std::int16_t finalLevel = 0;           // the level on which the game ended (or stands)
    std::array<Nanos, kLevels> cleared{};  // [n]: when level n was cleared, or 0
    Nanos inPhaserBand = 0;                // time in play with the ship in the phaser band
    int ctrlPresses = 0;                   // in play
    int altPresses = 0;
    int phaserHits = 0;
    int photonHits = 0;
    bool gameOver = false;  // the high score screen came up
    // The ships it had at each whole minute of play ([0]: at the first level
    // start); the first minutesSeen are filled.
    static constexpr int kMinutes = 64;
    std::array<std::int16_t, kMinutes> shipsAtMinute{};
    int minutesSeen = 0;
};

class Pilot {
  public:
    Pilot(const PilotProfile& profile, std::uint32_t seed);

    // The time of the pilot's next key event or look at the game.
    Nanos next() const;
    // Looks at the game (game state, the screen's mode) and appends every key
    // event due up to `now`, in time order. Call it at least every few ms of
    // machine time.
    void take(Nanos now, const host::Frame& frame, std::vector<host::KeyEvent>& out);

    const PilotRecord& record() const { return record_; }

  private:
    struct Seen {
        Nanos at;
        int mode;
        bool playing;
        std::int16_t playerY, enemyY, level, photons, beamReady, transfersUsed, enemyCloaked;
        float shieldPower, phaserPower;
    };

    void observe(Nanos now, const host::Frame& frame);
    void act(Nanos t);
    void play(Nanos t, const Seen& seen);
    void tap(Nanos t, const char* key, Nanos hold);
    int movesInFlight(Nanos seenAt);
    Nanos pressGap();
    Nanos uniform(Nanos low, Nanos high);
    bool chance(double p);

    PilotProfile profile_;
    std::mt19937 rng_;
    std::deque<Seen> seen_;
    std::multimap<Nanos, host::KeyEvent> pending_;
    Nanos nextAction_ = 0;
    Nanos lastLook_ = -1;
    Nanos keysBusyUntil_ = 0;  // a held arrow
    int pairLeft_ = 0;         // the second press of a pair still to come
    const char* pairKey_ = nullptr;
    std::int16_t lastEnemyY_ = 155;  // where it last saw the enemy (a cloaked one is unseen)
    std::int16_t lastDamage_ = 0, lastLevel_ = 0;
    int nameKeys_ = 0;
    // The arrows it pressed (when, and how far they move the ship), until it
    // has seen them move it.
    std::deque<std::pair<Nanos, int>> moves_;
    std::uint64_t generation_ = 0;  // of the frame, when it last changed
    Nanos stillSince_ = 0;
    PilotRecord record_;
};

// A headless host on which a pilot plays one game. With stopAtGameOver the
// run ends (RunEnd{0, "game over"}) when the high score screen comes up;
// otherwise the pilot types its name and the program runs to its end.
class PilotHost : public host::HeadlessHost {
  public:
    PilotHost(const PilotProfile& profile, std::uint32_t seed, bool stopAtGameOver);

    Nanos sync(Nanos now, const host::Frame& frame, std::vector<host::KeyEvent>& events) override;
    Nanos wait(Nanos now, Nanos deadline, const host::Frame& frame,
               std::vector<host::KeyEvent>& events) override;
    bool keysExhausted() const override { return false; }

    Pilot& pilot() { return pilot_; }

  private:
    Pilot pilot_;
    bool stopAtGameOver_;
};

}  // namespace testsupport
