// The console fonts where console-data installs them.
#include "host/font.h"

namespace host {

std::string consoleFontDirectory() {
    return "/usr/share/consolefonts";
}

}  // namespace host
