#pragma once
// Between the machine and its devices: what the machine tells each device.
#include "host/host.h"

namespace pc::detail {

// Power-on state of each device (called by resetMachine).
void resetScreen();
void resetKeyboard();
void resetClock();
void resetSpeaker();

// A key went down or up at machine time event.time (the machine's clock
// already stands there). Called by the machine in time order.
void keyEvent(const host::KeyEvent& event);

// The earliest machine time the keyboard needs the machine to call it back
// (the next typematic repeat), or host::kNever.
host::Nanos keyboardNextDue();
// Called when machine time reaches keyboardNextDue().
void keyboardDue(host::Nanos now);

}  // namespace pc::detail
