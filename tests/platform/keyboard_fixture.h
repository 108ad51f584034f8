#pragma once
// A headless machine with a key script, and trap handlers that log their runs.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "host/headless/headless_host.h"
#include "host/script.h"
#include "platform/costs.h"
#include "platform/keyboard.h"
#include "platform/machine.h"

namespace keys_test {

constexpr pc::Nanos kMs = 1'000'000;

// What each trap's handler did: how many runs, when, and how deep they nested.
struct HandlerLog {
    std::array<int, 26> runs{};
    std::vector<int> order;        // trap numbers in the order their handlers ran
    std::vector<pc::Nanos> times;  // machine time at each run's start
    int depth = 0, deepest = 0;
    std::array<std::function<void()>, 26> body;  // what a handler does while it runs
};
inline HandlerLog handlerLog;

template <int N>
void handler() {
    ++handlerLog.runs[N];
    handlerLog.order.push_back(N);
    handlerLog.times.push_back(pc::machineTime());
    ++handlerLog.depth;
    handlerLog.deepest = std::max(handlerLog.deepest, handlerLog.depth);
    if (handlerLog.body[N]) handlerLog.body[N]();
    --handlerLog.depth;
}

inline pc::TrapHandler handlerFor(int n) {
    switch (n) {
        case 1:
            return handler<1>;
        case 2:
            return handler<2>;
        case 12:
            return handler<12>;
        case 15:
            return handler<15>;
        case 16:
            return handler<16>;
        default:
            return handler<25>;
    }
}

class KeyboardTest : public ::testing::Test {
  protected:
    void SetUp() override { start({}); }

    void start(const pc::MachineConfig& config) {
        handlerLog = HandlerLog{};
        pc::resetMachine(host, config);
    }

    // Replaces the key script; the machine asks the host again at once.
    void script(const std::string& text) {
        host.setScript(host::parseScript(text));
        pc::syncHost();
    }

    // Lets machine time run to `ms` (key events up to then are taken; no
    // handler runs).
    static void runTo(double ms) { pc::waitUntil(static_cast<pc::Nanos>(ms * kMs), false); }

    // The game stepping on (each step polls) until machine time reaches `ms`.
    static void pollTo(double ms) {
        while (pc::machineTime() < static_cast<pc::Nanos>(ms * kMs)) pc::enter(pc::cost::step());
    }

    // Binds and enables a trap the way start-up does: on, then the handler.
    static void arm(int n) {
        pc::enableKeyTrap(static_cast<std::int16_t>(n));
        pc::setKeyTrap(static_cast<std::int16_t>(n), handlerFor(n));
    }

    // Defines user key n as (flags, scan), on and bound.
    static void armUserKey(int n, int flags, int scan) {
        pc::enableKeyTrap(static_cast<std::int16_t>(n));
        pc::defineKey(static_cast<std::int16_t>(n),
                      std::string{static_cast<char>(flags), static_cast<char>(scan)});
        pc::setKeyTrap(static_cast<std::int16_t>(n), handlerFor(n));
    }

    // Everything the key queue holds now.
    static std::vector<std::string> drainKeys() {
        std::vector<std::string> keys;
        for (std::string k = pc::readKey(); !k.empty(); k = pc::readKey()) keys.push_back(k);
        return keys;
    }

    host::HeadlessHost host;
};

}  // namespace keys_test
