#include "platform/machine.h"

#include <algorithm>
#include <vector>

#include "platform/devices.h"
#include "platform/keyboard.h"

namespace pc {
namespace {

struct Machine {
    host::Host* host = nullptr;
    MachineConfig config;
    Nanos now = 0;
    Nanos nextSync = 0;  // machine time at which syncHost() must run
    host::Frame frame;
    std::vector<host::KeyEvent> events;
};

Machine machine;

void deliver(std::vector<host::KeyEvent>& events, bool& keyDown) {
    for (const host::KeyEvent& e : events) {
        machine.now = std::max(machine.now, e.time);
        detail::keyEvent(e);
        if (e.down) keyDown = true;
    }
    events.clear();
}

}  // namespace

void resetMachine(host::Host& host, const MachineConfig& config) {
    machine.host = &host;
    machine.config = config;
    machine.now = 0;
    machine.nextSync = 0;
    machine.frame = host::Frame{};
    machine.events.clear();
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
    return machine.now;
}
host::Frame& frame() {
    return machine.frame;
}

void charge(Nanos referenceCost) {
    machine.now += referenceCost * 100 / machine.config.speedPercent;
    if (machine.now >= machine.nextSync) syncHost();
}

void syncHost() {
    if (machine.host == nullptr) return;
    if (machine.now >= detail::keyboardNextDue()) detail::keyboardDue(machine.now);
    Nanos next = machine.host->sync(machine.now, machine.frame, machine.events);
    bool keyDown = false;
    deliver(machine.events, keyDown);
    machine.nextSync = std::min({next, detail::keyboardNextDue(), machine.config.until});
    if (machine.now >= machine.config.until) throw host::RunEnd{0, "until"};
}

void enter(Nanos referenceCost) {
    charge(referenceCost);
    pollEvents();
}

bool waitUntil(Nanos deadline, bool endOnKeyDown) {
    for (;;) {
        syncHost();
        if (machine.now >= deadline) return false;
        Nanos limit = std::min({deadline, detail::keyboardNextDue(), machine.config.until});
        Nanos t = machine.host->wait(machine.now, limit, machine.frame, machine.events);
        machine.now = std::max(machine.now, t);
        bool keyDown = false;
        deliver(machine.events, keyDown);
        if (keyDown && endOnKeyDown) return true;
    }
}

}  // namespace pc
