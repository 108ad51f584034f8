// SCORES.DAT is the one file the game reads back: any bytes on the disk must
// give a table or the error screen's number, and any table the game writes
// must read back as it was.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "properties.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string fault = fuzz::checkScoreFile({reinterpret_cast<const char*>(data), size});
    if (!fault.empty()) {
        std::fprintf(stderr, "score file fault: %s\n", fault.c_str());
        std::abort();
    }
    return 0;
}
