// The console fonts travel with the program on Windows: consolefonts\ in the
// folder of marlovex.exe, as the zip unpacks them.
#include "host/font.h"
#include "host/windows_text.h"

namespace host {

std::string consoleFontDirectory() {
    return programDirectory() + "\\consolefonts";
}

}  // namespace host
