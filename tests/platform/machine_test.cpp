#include <gtest/gtest.h>

#include <algorithm>

#include "host/headless/headless_host.h"
#include "host/script.h"
#include "platform/costs.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/speaker.h"

namespace {

constexpr pc::Nanos kMs = 1'000'000;

TEST(Machine, ChargesScaleWithSpeed) {
    host::HeadlessHost host;
    for (int speed : {50, 100, 200, 400}) {
        pc::resetMachine(host, {.speedPercent = speed});
        pc::charge(pc::cost::step() * 8);
        pc::enter(pc::cost::step());
        pc::pollEvents();  // the poll alone takes no time
        EXPECT_EQ(pc::machineTime(), pc::cost::step() * 9 * 100 / speed) << speed;
    }
}

TEST(Machine, WaitJumpsToTheDeadline) {
    host::HeadlessHost host;
    pc::resetMachine(host);
    EXPECT_FALSE(pc::waitUntil(1'000'000, true));
    EXPECT_EQ(pc::machineTime(), 1'000'000);
}

TEST(Machine, UntilEndsTheRunWhenMachineTimeGetsThere) {
    host::HeadlessHost host;
    pc::resetMachine(host, {.until = 30 * kMs});
    try {
        for (;;) pc::enter(pc::cost::step());
    } catch (const host::RunEnd& end) {
        EXPECT_EQ(end.status, 0);
        EXPECT_EQ(end.reason, "until");
    }
    EXPECT_GE(pc::machineTime(), 30 * kMs);
    EXPECT_LT(pc::machineTime(), 30 * kMs + pc::cost::step());
    pc::resetMachine(host, {.until = 30 * kMs});
    EXPECT_THROW(pc::waitUntil(host::kNever, true), host::RunEnd);
    EXPECT_EQ(pc::machineTime(), 30 * kMs);
}

TEST(Machine, KeyEventsTakeEffectAtTheFirstStepThatReachesThem) {
    host::HeadlessHost host;
    std::vector<host::KeyEvent> seen;
    pc::resetMachine(host, {.keyLog = [&](const host::KeyEvent& e) { seen.push_back(e); }});
    host.setScript(host::parseScript("1 down a\n1.000001 up a"));
    while (pc::machineTime() < 2 * kMs) pc::enter(pc::cost::step());
    ASSERT_EQ(seen.size(), 2u);
    const pc::Nanos scripted[] = {1 * kMs, 1 * kMs + 1000};
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(seen[i].time % pc::cost::step(), 0) << "not taken at a step";
        EXPECT_GE(seen[i].time, scripted[i]);
        EXPECT_LT(seen[i].time - pc::cost::step(), scripted[i]);
    }
    EXPECT_EQ(pc::readKey(), "a");
}

// A run is a function of its inputs: the same script gives the same key
// times and the same machine time, whatever else the host does meanwhile.
TEST(Machine, SameScriptSameRun) {
    auto run = [] {
        host::HeadlessHost host;
        std::vector<pc::Nanos> times;
        pc::resetMachine(host,
                         {.keyLog = [&](const host::KeyEvent& e) { times.push_back(e.time); }});
        host.setScript(host::parseScript("3 down Left\n900 up Left\n950 type go"));
        std::string keys;
        try {
            for (;;) {
                keys += pc::readKey();
                pc::charge(pc::cost::pixel() * 37);
                if (keys.size() > 4) keys += pc::waitKey(1);
            }
        } catch (const host::RunEnd&) {
        }
        times.push_back(pc::machineTime());
        return std::pair{times, keys};
    };
    auto first = run();
    EXPECT_EQ(first, run());
    EXPECT_NE(first.second.find("go"), std::string::npos);
}

// However the host lets a wait go (in the stretches its sync asks for, or
// whole, as the window does), the run is the same: a key held through long
// waits repeats at its own times, every key takes effect when it came, and
// the run ends when --until says.
TEST(Machine, AHostThatWaitsWholeGivesTheSameRun) {
    struct WholeWaits : host::HeadlessHost {
        bool waitsWhole() const override { return true; }
    };
    auto run = [](host::HeadlessHost& host) {
        std::vector<std::pair<std::string, pc::Nanos>> keys;
        pc::resetMachine(host, {.until = 6'000'000'000});
        host.setScript(
            host::parseScript("100 down Right\n2500 up Right\n3000 tap a\n4200 down b\n5900 up b"));
        try {
            for (;;) {
                for (std::string k; !(k = pc::readKey()).empty();)
                    keys.emplace_back(k, pc::machineTime());
                pc::sleepSeconds(1);
                pc::playTone(440, 3);  // waits for the tone before it
            }
        } catch (const host::RunEnd& end) {
            keys.emplace_back(end.reason, pc::machineTime());
        }
        return keys;
    };
    host::HeadlessHost inStretches;
    WholeWaits whole;
    const auto cut = run(inStretches);
    EXPECT_EQ(cut, run(whole));
    // Right and b repeated while held, through the waits.
    EXPECT_GT(std::count_if(cut.begin(), cut.end(), [](const auto& k) { return k.first == "b"; }),
              10);
    EXPECT_EQ(cut.back(), (std::pair<std::string, pc::Nanos>{"until", 6'000'000'000}));
}

}  // namespace
