// Placeholder until the keyboard lands: no traps, no keys.
#include "platform/keyboard.h"

#include "platform/devices.h"

namespace pc {
void pollEvents() {}
namespace detail {
void resetKeyboard() {}
void keyEvent(const host::KeyEvent&) {}
host::Nanos keyboardNextDue() {
    return host::kNever;
}
void keyboardDue(host::Nanos) {}
}  // namespace detail
}  // namespace pc
