#pragma once
// The ending of a temporary file's name beside its target: six letters or
// digits, different for every temporary file the process makes. The file is
// created exclusively, which makes the name safe; the randomness only makes
// a clash with another process rare.
#include <string>

namespace host {

// `seed` is the system's randomness (or, without it, its clock and the
// process's number); a count of the names made keeps each call different.
inline std::string temporarySuffix(unsigned long long seed) {
    static constexpr char kChars[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    static unsigned long long counter = 0;
    unsigned long long bits = seed + ++counter * 0x9E3779B97F4A7C15ULL;
    std::string out;
    for (int i = 0; i < 6; ++i) {
        out += kChars[bits % (sizeof kChars - 1)];
        bits /= sizeof kChars - 1;
    }
    return out;
}

}  // namespace host
