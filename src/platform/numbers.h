#pragma once
// The game's arithmetic: a real stored into an integer is rounded to the
// nearest integer, halves to the even neighbour; 16-bit values wrap.
#include <cmath>
#include <cstdint>

namespace pc {

inline double roundHalfEven(double x) {
    return std::nearbyint(x);
}  // default rounding mode: to nearest, ties to even

inline std::int16_t toInt16(double x) {
    return static_cast<std::int16_t>(static_cast<std::int32_t>(roundHalfEven(x)));
}
inline std::int32_t toInt32(double x) {
    return static_cast<std::int32_t>(roundHalfEven(x));
}

// 16-bit wrapping arithmetic, as the game's integer variables do it.
inline std::int16_t wrap16(std::int32_t x) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(x));
}

}  // namespace pc
