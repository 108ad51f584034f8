#include "host/stop_signal.h"

#include <signal.h>

#include <cstring>

#include "host/host.h"

namespace host {
namespace {

volatile sig_atomic_t received = 0;

extern "C" void noteStopSignal(int signal) {
    if (received == 0) received = signal;
}

}  // namespace

void installStopSignals() {
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = noteStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int s : {SIGTERM, SIGHUP, SIGINT}) {
        // A signal ignored by whoever started us (nohup) stays ignored.
        struct sigaction old;
        if (sigaction(s, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
        sigaction(s, &action, nullptr);
    }
}

void stopAsOnSignal(int signal) {
    noteStopSignal(signal);
}

int stopSignal() {
    return received;
}

void actOnStopSignal() {
    if (const int s = received; s != 0) throw RunEnd{128 + s, "signal"};
}

}  // namespace host
