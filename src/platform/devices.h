#pragma once
// Between the machine and its devices: what the machine tells each device,
// and the few words of machine state every step reads.
#include <cstdint>

#include "host/frame.h"
#include "host/host.h"

namespace pc::detail {

// Read and written on every step, so they sit together.
struct Core {
    host::Nanos now = 0;       // machine time
    host::Nanos nextSync = 0;  // machine time at which the host must be asked again
};
extern Core core;

// Power-on state of each device (called by resetMachine).
void resetScreen();
void resetKeyboard();
void resetClock();
void resetSpeaker();

// A key went down or up; event.time is the machine time at which it takes
// effect (the machine's clock already stands there). Called in time order.
void keyEvent(const host::KeyEvent& event);

// The earliest machine time at which the keyboard itself produces a key press
// (the next typematic repeat), or host::kNever.
host::Nanos keyboardNextDue();
// Produces every typematic repeat due up to `now`.
void keyboardDue(host::Nanos now);

// The clock's ticks on the machine-time line: tick k of the run falls at
// tickTime(k); tickAt(t) is the number of ticks that have fallen by t.
host::Nanos tickTime(std::int64_t tick);
std::int64_t tickAt(host::Nanos t);

// Key-downs taken so far (trapped, ordinary and repeats; not the Pause key
// nor the key that ends a pause). A wait that ends on a key compares it.
std::uint64_t keyDownCount();

// The keyboard is suspended by the Pause key.
bool paused();

// The lock lights, the pause and the shell's hold on the keys, for the host.
host::KeyboardLights keyboardLights();

// One round of waiting: bring the host up to date, then let machine time run
// to `deadline` or the first key event, whichever comes first.
void waitStep(host::Nanos deadline);

// Blocks while the Pause key holds the machine (machine time runs on).
void holdWhilePaused();

}  // namespace pc::detail
