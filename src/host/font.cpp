// Placeholder until the fonts land.
#include "host/font.h"

#include <stdexcept>

namespace host {
const Font& font8x16() {
    throw std::logic_error("fonts not built yet");
}
const Font& font8x8() {
    throw std::logic_error("fonts not built yet");
}
}  // namespace host
