/*
 * Checks three things about the headless host: script events come out by machine time, tones are
 * clipped at a cut, and the real time it reports never falls below the machine time passed in.
 * Each test builds its own host. In the script test all calls append to one event vector, so the
 * expected sizes are running totals.
 */
#include "host/headless/headless_host.h"

#include <gtest/gtest.h>

#include "host/frame.h"
#include "host/script.h"

namespace {

TEST(HeadlessHost, DeliversDueEventsAndWaitsForTheNext) {
    host::HeadlessHost h;
    host::Frame frame;
    h.setScript(host::parseScript("10 tap a\n10 tap b"));
    std::vector<host::KeyEvent> events;
    EXPECT_EQ(h.sync(5'000'000, frame, events), 10'000'000);
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(h.wait(5'000'000, 8'000'000, frame, events), 8'000'000);
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(h.wait(8'000'000, host::kNever, frame, events), 10'000'000);
    EXPECT_EQ(events.size(), 2u);  // both keys of that moment
    // The two releases are also due by 60 ms, so the total rises from 2 to 4 and nothing is left
    // to wait for.
    EXPECT_EQ(h.sync(60'000'000, frame, events), host::kNever);
    EXPECT_EQ(events.size(), 4u);
    EXPECT_EQ(h.wait(60'000'000, 70'000'000, frame, events), 70'000'000);
    try {
        h.wait(70'000'000, host::kNever, frame, events);
        FAIL() << "waited for a key that will never come";
    } catch (const host::RunEnd& end) {
        EXPECT_EQ(end.status, 3);
        EXPECT_EQ(end.reason, "script-exhausted");
    }
}

TEST(HeadlessHost, ToneTapeCutsAtTheStop) {
    host::HeadlessHost h;
    h.tone({0, 100, 440});
    h.tone({100, 200, 880});
    h.tone({200, 300, 0});
    // 150 lies inside the second span.
    h.cut(150);
    ASSERT_EQ(h.tones().size(), 2u);
    EXPECT_EQ(h.tones()[1].end, 150);
    EXPECT_EQ(h.tones()[0].end, 100);
}

TEST(HeadlessHost, RealTimeNeverRunsBehindMachineTime) {
    host::HeadlessHost h;
    const host::Nanos a = h.realTimeNow(1000);
    EXPECT_GE(a, 1000);
    EXPECT_GE(h.realTimeNow(a), a);
    // The machine ran on by itself: a new stretch starts from there.
    const host::Nanos later = a + 1'000'000'000'000;
    const host::Nanos b = h.realTimeNow(later);
    EXPECT_GE(b, later);
    EXPECT_LT(b, later + 1'000'000'000'000);
}

}  // namespace
