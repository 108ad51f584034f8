// Placeholder until the command shell lands.
#include "platform/shell.h"

#include "platform/error.h"

namespace pc {
void runCommandShell() {
    raiseError(5, "the command shell is not built yet");
}
}  // namespace pc
