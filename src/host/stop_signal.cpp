// The stop noted, the same on every system: the first one wins. A signal
// handler, the console's handler thread on Windows and a library's callback
// may each note one, so the note is a lock-free atomic.
#include "host/stop_signal.h"

#include <atomic>

#include "host/host.h"

namespace host {
namespace {

std::atomic<int> received{0};
static_assert(std::atomic<int>::is_always_lock_free, "a signal handler must not take a lock");

}  // namespace

void stopAsOnSignal(int signal) {
    int none = 0;
    received.compare_exchange_strong(none, signal);
}

int stopSignal() {
    return received.load();
}

void actOnStopSignal() {
    if (const int s = received.load(); s != 0) throw RunEnd{128 + s, "signal"};
}

}  // namespace host
