// The test pilots: deterministic for a seed, at their own pace, and on the
// reference machine the fight is one a human player wins levels in.
#include "../support/pilot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "flow/flow.h"
#include "flow/game_state.h"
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
Game fly(const PilotProfile& profile, std::uint32_t seed, const pc::cost::Model& costs,
         Nanos until) {
    KeptPilotHost host(profile, seed, true);
    pc::MachineConfig config;
    config.costs = costs;
    config.seed = seed;
    config.seedFixed = true;
    config.until = until;
    pc::resetMachine(host, config);
    game = GameState{};
    EXPECT_THROW(gameStartUp(), host::RunEnd);
    return Game{host.pilot().record(), host.kept};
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
    for (const PilotProfile* p : {&testsupport::kHumanPilot, &testsupport::kExpertPilot}) {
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

}  // namespace
