// Key scripts come from the user's files (--script): any bytes must give
// events or a clear error.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "properties.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string fault = fuzz::checkScript({reinterpret_cast<const char*>(data), size});
    if (!fault.empty()) {
        std::fprintf(stderr, "script fault: %s\n", fault.c_str());
        std::abort();
    }
    return 0;
}
