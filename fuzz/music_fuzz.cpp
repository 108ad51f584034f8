// Tunes: any text handed to the music language must give playable notes or
// error 5.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "properties.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string fault = fuzz::checkMusic({reinterpret_cast<const char*>(data), size});
    if (!fault.empty()) {
        std::fprintf(stderr, "music fault: %s\n", fault.c_str());
        std::abort();
    }
    return 0;
}
