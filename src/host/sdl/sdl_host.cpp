// Placeholder until the window host lands.
#include "host/sdl/sdl_host.h"

#include <stdexcept>

namespace host {
std::unique_ptr<Host> makeSdlHost(const SdlOptions&) {
    throw std::runtime_error("marlovex: the window is not built yet; run with --headless");
}
}  // namespace host
