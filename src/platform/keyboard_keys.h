#pragma once
// What the keyboard's own firmware knows about keys: which scan codes are the
// shift and lock keys, and the character code each key gives in each shift
// state (US layout, scan code set 1).
#include <cstdint>

namespace pc::keys {

// A key as the keyboard names it: the scan code, plus 128 when it comes
// after the 0xE0 prefix (the grey keys).
using KeyIndex = std::uint8_t;
constexpr KeyIndex kExtended = 0x80;

constexpr KeyIndex kLeftShift = 0x2A;
constexpr KeyIndex kRightShift = 0x36;
constexpr KeyIndex kLeftCtrl = 0x1D;
constexpr KeyIndex kRightCtrl = 0x1D | kExtended;
constexpr KeyIndex kLeftAlt = 0x38;
constexpr KeyIndex kRightAlt = 0x38 | kExtended;
constexpr KeyIndex kCapsLock = 0x3A;
constexpr KeyIndex kNumLock = 0x45;
constexpr KeyIndex kScrollLock = 0x46;
constexpr KeyIndex kInsert = 0x52;  // keypad 0 / Ins; the grey Insert is 0x52 | kExtended

// The shift-state bits, as the keyboard keeps them.
constexpr std::uint8_t kRightShiftBit = 1;
constexpr std::uint8_t kLeftShiftBit = 2;
constexpr std::uint8_t kCtrlBit = 4;
constexpr std::uint8_t kAltBit = 8;
constexpr std::uint8_t kNumLockBit = 32;
constexpr std::uint8_t kCapsLockBit = 64;
constexpr std::uint8_t kExtendedBit = 128;

bool isShiftOrLock(KeyIndex key);  // Shift, Ctrl, Alt, Caps, Num and Scroll Lock

// The code a key press puts in the key queue, with this shift state (the
// bits above): the character in the low byte and the scan code in the high
// byte; a low byte of 0 is an extended code. 0 when the key gives nothing.
std::uint16_t keyCode(KeyIndex key, std::uint8_t shiftState);

}  // namespace pc::keys
