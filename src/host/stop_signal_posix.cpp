// Stop signals on a POSIX system: SIGTERM, SIGHUP and SIGINT, noted by their
// handler.
#include <signal.h>

#include <cstring>
#include <initializer_list>

#include "host/stop_signal.h"

namespace host {
namespace {

extern "C" void noteStopSignal(int signal) {
    stopAsOnSignal(signal);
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

}  // namespace host
