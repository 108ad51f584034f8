#pragma once
// One step of game code: an assignment, a test, a pass of a loop. Each costs
// its time on the reference machine and is a point at which a hot-key handler
// may run.
#include "platform/costs.h"
#include "platform/machine.h"

inline void gameStep() {
    pc::enter(pc::cost::step());
}
