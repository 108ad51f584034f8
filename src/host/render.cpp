// Placeholder until the renderer lands.
#include "host/render.h"

namespace host {
void renderFrame(const Frame&, Image& out) {
    out = Image{};
}
}  // namespace host
