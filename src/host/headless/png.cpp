// Placeholder until PNG capture lands.
#include "host/headless/png.h"

#include <stdexcept>

namespace host {
void writePng(const std::string&, const Image&) {
    throw std::runtime_error("PNG capture not built yet");
}
}  // namespace host
