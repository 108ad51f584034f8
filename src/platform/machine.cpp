#include "platform/machine.h"

#include <algorithm>
#include <thread>
#include <vector>

#include "platform/devices.h"
#include "platform/keyboard.h"

namespace pc {

namespace detail {
Core core;
}  // namespace detail

namespace cost::detail {
Model active = kCurrent;
}  // namespace cost::detail

namespace {

using detail::core;

struct Machine {
    host::Host* host = nullptr;
    MachineConfig config;
    Nanos hostNext = 0;  // when the host asked to be called again
    host::Frame frame;
    std::vector<host::KeyEvent> events;
};

Machine machine;

Nanos scaled(Nanos referenceCost) {
    const int speed = machine.config.speedPercent;
    return speed == 100 ? referenceCost : referenceCost * 100 / speed;
}

// Hands the host's key events to the keyboard, in order, each at the machine
// time it takes effect: its own time, or now when the machine came late.
// Typematic repeats due before an event are produced before it.
void deliver() {
    for (host::KeyEvent& e : machine.events) {
        e.time = std::max(core.now, e.time);
        core.now = e.time;
        detail::keyboardDue(core.now);
        detail::keyEvent(e);
        if (machine.config.keyLog) machine.config.keyLog(e);
    }
    machine.events.clear();
}

}  // namespace

void resetMachine(host::Host& host, const MachineConfig& config) {
    machine.host = &host;
    machine.config = config;
    machine.config.speedPercent = std::max(1, config.speedPercent);
    cost::detail::active = config.costs;
    machine.hostNext = 0;
    machine.frame = host::Frame{};
    machine.events.clear();
    core = detail::Core{};
    detail::resetScreen();
    detail::resetKeyboard();
    detail::resetClock();
    detail::resetSpeaker();
}

host::Host& currentHost() {
    return *machine.host;
}
const MachineConfig& machineConfig() {
    return machine.config;
}
Nanos machineTime() {
    return core.now;
}
host::Frame& frame() {
    return machine.frame;
}

void charge(Nanos referenceCost) {
    core.now += scaled(referenceCost);
    if (core.now >= core.nextSync) syncHost();
}

void enter(Nanos referenceCost) {
    charge(referenceCost);
    pollEvents();
}

void syncHost() {
    if (machine.host == nullptr) return;
    machine.frame.keyboard = detail::keyboardLights();
    machine.hostNext = machine.host->sync(core.now, machine.frame, machine.events);
    deliver();
    detail::keyboardDue(core.now);
    core.nextSync = std::min({machine.hostNext, detail::keyboardNextDue(), machine.config.until});
    if (core.now >= machine.config.until) throw host::RunEnd{0, "until"};
}

namespace detail {

void waitStep(Nanos deadline) {
    // The wait goes in the host's sync intervals, unless the host sleeps
    // through a whole wait itself; then only what the machine owes on its
    // own (the next typematic repeat, the end of the run) cuts it. A host
    // that asks to be called again at once still lets time move.
    const Nanos owed = machine.host->waitsWhole()
                           ? std::min(detail::keyboardNextDue(), machine.config.until)
                           : core.nextSync;
    Nanos limit = std::max(std::min(deadline, owed), core.now + 1);
    machine.frame.keyboard = keyboardLights();
    Nanos t = machine.host->wait(core.now, limit, machine.frame, machine.events);
    core.now = std::max(core.now, t);
    deliver();
    syncHost();
}

void holdWhilePaused() {
    while (paused()) waitStep(host::kNever);
}

}  // namespace detail

bool waitUntil(Nanos deadline, bool endOnKeyDown) {
    const std::uint64_t downs = detail::keyDownCount();
    syncHost();
    for (;;) {
        detail::holdWhilePaused();
        if (endOnKeyDown && detail::keyDownCount() != downs) return true;
        if (core.now >= deadline) return false;
        detail::waitStep(deadline);
    }
}

void followRealTime(std::chrono::nanoseconds pause) {
    std::this_thread::sleep_for(pause);
    waitUntil(machine.host->realTimeNow(core.now), false);
}

}  // namespace pc
