// The test pilots: deterministic for a seed, at their own pace, and on the
// reference machine the fight is one a human player wins levels in.
#include "../support/pilot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/difficulty.h"
#include "flow/flow.h"
#include "flow/game_state.h"
#include "host/script.h"
#include "platform/costs.h"
#include "platform/error.h"
#include "platform/machine.h"

namespace {

using host::Nanos;
using testsupport::PilotProfile;
using testsupport::PilotRecord;

constexpr Nanos kSecond = 1'000'000'000;

struct Game {
    PilotRecord record;
    std::vector<host::KeyEvent> keys;  // as the pilot pressed them, at the times it meant
};

// Keeps every key event the pilot hands over.
class KeptPilotHost : public testsupport::PilotHost {
  public:
    using PilotHost::PilotHost;
    Nanos sync(Nanos now, const host::Frame& frame, std::vector<host::KeyEvent>& events) override {
        const std::size_t from = events.size();
        const Nanos next = PilotHost::sync(now, frame, events);
        kept.insert(kept.end(), events.begin() + static_cast<std::ptrdiff_t>(from), events.end());
        return next;
    }
    Nanos wait(Nanos now, Nanos deadline, const host::Frame& frame,
               std::vector<host::KeyEvent>& events) override {
        const std::size_t from = events.size();
        const Nanos t = PilotHost::wait(now, deadline, frame, events);
        kept.insert(kept.end(), events.begin() + static_cast<std::ptrdiff_t>(from), events.end());
        return t;
    }
    std::vector<host::KeyEvent> kept;
};

// One game from start-up to the high score screen (or `until`).
Game fly(const PilotProfile& profile, std::uint32_t seed, const pc::cost::Model& costs, Nanos until,
         int speed = 100) {
    KeptPilotHost host(profile, seed, true);
    pc::MachineConfig config;
    config.costs = costs;
    config.speedPercent = speed;
    config.seed = seed;
    config.seedFixed = true;
    config.until = until;
    pc::resetMachine(host, config);
    game = GameState{};
    EXPECT_THROW(gameStartUp(), host::RunEnd);
    return Game{host.pilot().record(), host.kept};
}

int speedOf(const char* difficulty) {
    return difficultyNamed(difficulty)->speedPercent;
}

bool sameKeys(const std::vector<host::KeyEvent>& a, const std::vector<host::KeyEvent>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const auto& x, const auto& y) {
        return x.time == y.time && x.scan == y.scan && x.extended == y.extended && x.down == y.down;
    });
}

TEST(Pilot, PlaysTheSameGameForTheSameSeed) {
    const Nanos until = 150 * kSecond;
    const Game a = fly(testsupport::kHumanPilot, 3, pc::cost::kReference, until);
    const Game b = fly(testsupport::kHumanPilot, 3, pc::cost::kReference, until);
    const Game c = fly(testsupport::kHumanPilot, 4, pc::cost::kReference, until);
    ASSERT_GT(a.keys.size(), 50u);
    EXPECT_TRUE(sameKeys(a.keys, b.keys));
    EXPECT_EQ(a.record.ctrlPresses, b.record.ctrlPresses);
    EXPECT_EQ(a.record.phaserHits, b.record.phaserHits);
    EXPECT_FALSE(sameKeys(a.keys, c.keys));
}

// It sits through the opening until the game waits for a key, then plays at
// no more than its presses a second (the keyboard's repeats of a held arrow
// are not its presses).
TEST(Pilot, PressesNoFasterThanItsProfile) {
    for (const PilotProfile* p : testsupport::kPilots) {
        SCOPED_TRACE(p->name);
        const Game g = fly(*p, 5, pc::cost::kReference, 200 * kSecond);
        ASSERT_GT(g.record.playStart, 40 * kSecond) << "it pressed into the opening";
        std::vector<Nanos> downs;
        for (const host::KeyEvent& e : g.keys)
            if (e.down && e.time >= g.record.playStart) downs.push_back(e.time);
        ASSERT_GT(downs.size(), 100u);
        const Nanos gap = static_cast<Nanos>(1e9 / p->pressesPerSecond);
        for (std::size_t i = 1; i < downs.size(); ++i)
            ASSERT_GE(downs[i] - downs[i - 1], gap) << "press " << i;
        EXPECT_GT(g.record.ctrlPresses, 0);
        EXPECT_GT(g.record.phaserHits + g.record.photonHits, 0);
    }
}

// A short form of the pace study (tools/pace_study.cpp): on the reference
// machine the human pilot clears level 1 in every one of a few games and the
// expert gets further; on the first estimate's costs the human cleared none.
TEST(Pilot, TheReferenceMachineIsAFightAHumanCanWin) {
    const Nanos until = 20 * 60 * kSecond;
    int humanLevels = 0, expertLevels = 0, firstEstimateCleared = 0;
    for (std::uint32_t seed = 1; seed <= 4; ++seed) {
        const PilotRecord human =
            fly(testsupport::kHumanPilot, seed, pc::cost::kReference, until).record;
        EXPECT_GT(human.cleared[1], 0) << "seed " << seed << ": level 1 not cleared";
        EXPECT_LT(human.cleared[1] - human.playStart, 90 * kSecond) << "seed " << seed;
        humanLevels += human.finalLevel;
        expertLevels +=
            fly(testsupport::kExpertPilot, seed, pc::cost::kReference, until).record.finalLevel;
        firstEstimateCleared +=
            fly(testsupport::kHumanPilot, seed, pc::cost::kFirstEstimate, until).record.cleared[1] >
            0;
    }
    EXPECT_GT(expertLevels, humanLevels);
    EXPECT_EQ(firstEstimateCleared, 0);
}

// The beginner has not found Page Down or the beam, and the practised
// pilot fires while its arrow still moves the ship.
TEST(Pilot, EachPlaysAsItsProfileSays) {
    const auto pressed = [](const Game& g, const char* name) {
        const host::KeyEvent k = *host::keyByName(name);
        return std::count_if(g.keys.begin(), g.keys.end(), [&](const host::KeyEvent& e) {
            return e.down && e.scan == k.scan && e.extended == k.extended;
        });
    };
    // A weapon key going down while an arrow is held.
    const auto overlapping = [](const Game& g) {
        int held = 0, overlaps = 0;
        for (const host::KeyEvent& e : g.keys) {
            const std::string name = host::keyName(e);
            if (name == "Left" || name == "Right") held += e.down ? 1 : -1;
            if (e.down && held > 0 && (name == "LCtrl" || name == "LAlt")) ++overlaps;
        }
        return overlaps;
    };
    int beginnerKeys = 0, humanTransfers = 0, practisedOverlaps = 0, humanOverlaps = 0;
    for (std::uint32_t seed = 1; seed <= 3; ++seed) {
        const Game beginner = fly(testsupport::kBeginnerPilot, seed, pc::cost::kReference,
                                  20 * 60 * kSecond, speedOf("easy"));
        EXPECT_EQ(pressed(beginner, "PgDn") + pressed(beginner, "Space"), 0)
            << "seed " << seed << ": the beginner used Page Down or the beam";
        beginnerKeys += static_cast<int>(beginner.keys.size());
        const Game human = fly(testsupport::kHumanPilot, seed, pc::cost::kReference,
                               20 * 60 * kSecond, speedOf("easy"));
        humanTransfers += static_cast<int>(pressed(human, "PgDn"));
        humanOverlaps += overlapping(human);
        practisedOverlaps += overlapping(
            fly(testsupport::kPractisedPilot, seed, pc::cost::kReference, 20 * 60 * kSecond));
    }
    EXPECT_GT(beginnerKeys, 200);
    EXPECT_GT(humanTransfers, 0) << "the check above would hold for any pilot";
    EXPECT_EQ(humanOverlaps, 0);
    EXPECT_GT(practisedOverlaps, 20);
}

// A short form of the pace study over the difficulties' speeds: at easy the
// beginner gets past level 1 in most games, at hard in fewer; the practised
// pilot outlasts the human at the same pace; at normal even the expert's
// games end.
TEST(Pilot, TheDifficultiesServeThePlayersTheyAreFor) {
    const Nanos until = 30 * 60 * kSecond;
    int easyCleared = 0, hardCleared = 0, humanLevels = 0, practisedLevels = 0, expertEnded = 0;
    constexpr int kSeeds = 6;
    for (std::uint32_t seed = 1; seed <= kSeeds; ++seed) {
        easyCleared +=
            fly(testsupport::kBeginnerPilot, seed, pc::cost::kReference, until, speedOf("easy"))
                .record.cleared[1] > 0;
        hardCleared +=
            fly(testsupport::kBeginnerPilot, seed, pc::cost::kReference, until, speedOf("hard"))
                .record.cleared[1] > 0;
        humanLevels +=
            fly(testsupport::kHumanPilot, seed, pc::cost::kReference, until).record.finalLevel;
        practisedLevels +=
            fly(testsupport::kPractisedPilot, seed, pc::cost::kReference, until).record.finalLevel;
        expertEnded +=
            fly(testsupport::kExpertPilot, seed, pc::cost::kReference, until, speedOf("normal"))
                .record.gameOver;
    }
    EXPECT_GE(easyCleared, kSeeds - 1);
    EXPECT_LT(hardCleared, easyCleared);
    EXPECT_GT(practisedLevels, humanLevels);
    EXPECT_EQ(expertEnded, kSeeds);
}

}  // namespace
