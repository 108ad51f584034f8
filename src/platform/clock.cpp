// Placeholder until the clock lands.
#include "platform/clock.h"

#include "platform/devices.h"

namespace pc::detail {
void resetClock() {}
}  // namespace pc::detail
