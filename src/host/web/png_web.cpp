// The browser build has no PNG writer: the page's pictures are the browser's
// screenshots, and the page refuses --snapshot before a run starts.
#include <stdexcept>

#include "host/png.h"

namespace host {

void writePng(const std::string& path, const Image&) {
    throw std::runtime_error("cannot write " + path + ": no PNG writer in the browser");
}

}  // namespace host
