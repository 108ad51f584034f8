// Placeholder until the speaker lands.
#include "platform/speaker.h"

#include "platform/devices.h"

namespace pc::detail {
void resetSpeaker() {}
}  // namespace pc::detail
