// Placeholder until the screen lands.
#include "platform/screen.h"

#include "platform/devices.h"

namespace pc::detail {
void resetScreen() {}
}  // namespace pc::detail
