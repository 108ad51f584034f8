/*
 * Turns a key and the shift flags into one 16-bit code: the character in the low byte, and the
 * scan code or an extended code in the high byte. A zero low byte makes takeKey() return NUL and
 * the high byte, and a code that is zero altogether never enters the key queue. keyCode() tries
 * shift and lock keys, function keys, the keypad and the other grey keys in turn, and leaves the
 * rest to a table built at compile time. It keeps no state between calls, so the caller passes the
 * shift state in.
 */
#include "platform/keyboard_keys.h"

#include <array>

namespace pc::keys {
namespace {

// One key's codes in its four states; 0 = the key gives nothing there.
struct Codes {
    std::uint16_t normal = 0, shift = 0, ctrl = 0, alt = 0;
};

// The cast through an unsigned byte keeps a negative char from spilling ones into the scan byte.
// 'a' on 0x1E gives 0x1E61.
constexpr std::uint16_t ch(std::uint8_t scan, char c) {
    return static_cast<std::uint16_t>(scan << 8 | static_cast<std::uint8_t>(c));
}
// ext(0) equals "no key", so a zero in the tables needs no test of its own here.
constexpr std::uint16_t ext(std::uint8_t code) {
    return static_cast<std::uint16_t>(code << 8);
}

// The main block, scan codes 0x01 to 0x39, without the prefix.
constexpr std::array<Codes, 0x3A> mainBlock() {
    std::array<Codes, 0x3A> t{};
    // The digit row: Alt gives 120..131, Ctrl only on 2, 6 and -.
    const char* digits = "1234567890-=";
    const char* shifted = "!@#$%^&*()_+";
    for (int i = 0; i < 12; ++i) {
        auto scan = static_cast<std::uint8_t>(0x02 + i);
        t[scan] = {ch(scan, digits[i]), ch(scan, shifted[i]), 0,
                   ext(static_cast<std::uint8_t>(120 + i))};
    }
    // These three must follow the loop, which writes whole entries and would set their Ctrl codes
    // back to 0.
    t[0x03].ctrl = ext(0x03);  // Ctrl-2 is the NUL character
    t[0x07].ctrl = ch(0x07, 0x1E);
    t[0x0C].ctrl = ch(0x0C, 0x1F);
    // Letters: Ctrl gives 1..26, Alt the bare scan code.
    const char* rows[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
    const std::uint8_t rowStart[] = {0x10, 0x1E, 0x2C};
    for (int r = 0; r < 3; ++r) {
        for (int i = 0; rows[r][i] != 0; ++i) {
            auto scan = static_cast<std::uint8_t>(rowStart[r] + i);
            char c = rows[r][i];
            // For q, on 0x10, this gives 0x1071, 0x1051, 0x1011 (17, the 17th letter) and 0x1000.
            t[scan] = {ch(scan, c), ch(scan, static_cast<char>(c - 'a' + 'A')),
                       ch(scan, static_cast<char>(c - 'a' + 1)), ext(scan)};
        }
    }
    t[0x1A] = {ch(0x1A, '['), ch(0x1A, '{'), ch(0x1A, 0x1B), 0};
    t[0x1B] = {ch(0x1B, ']'), ch(0x1B, '}'), ch(0x1B, 0x1D), 0};
    t[0x27] = {ch(0x27, ';'), ch(0x27, ':'), 0, 0};
    t[0x28] = {ch(0x28, '\''), ch(0x28, '"'), 0, 0};
    t[0x29] = {ch(0x29, '`'), ch(0x29, '~'), 0, 0};
    t[0x2B] = {ch(0x2B, '\\'), ch(0x2B, '|'), ch(0x2B, 0x1C), 0};
    t[0x33] = {ch(0x33, ','), ch(0x33, '<'), 0, 0};
    t[0x34] = {ch(0x34, '.'), ch(0x34, '>'), 0, 0};
    t[0x35] = {ch(0x35, '/'), ch(0x35, '?'), 0, 0};
    t[0x01] = {ch(0x01, 27), ch(0x01, 27), ch(0x01, 27), 0};
    t[0x0E] = {ch(0x0E, 8), ch(0x0E, 8), ch(0x0E, 127), 0};
    t[0x0F] = {ch(0x0F, 9), ext(0x0F), 0, 0};
    t[0x1C] = {ch(0x1C, 13), ch(0x1C, 13), ch(0x1C, 10), 0};
    t[0x37] = {ch(0x37, '*'), ch(0x37, '*'), 0, 0};
    t[0x39] = {ch(0x39, ' '), ch(0x39, ' '), ch(0x39, ' '), ch(0x39, ' ')};
    return t;
}
constexpr std::array<Codes, 0x3A> kMainBlock = mainBlock();

// The ranges must match the rows in mainBlock(), as Caps Lock acts on these keys alone.
bool isLetter(KeyIndex key) {
    return (key >= 0x10 && key <= 0x19) || (key >= 0x1E && key <= 0x26) ||
           (key >= 0x2C && key <= 0x32);
}

// The keypad's cursor block, 0x47 to 0x53: the digit with Num Lock (and
// Shift undoing it), the cursor code without, its Ctrl code; the grey keys
// of the same scan codes always give the cursor code and have Alt codes.
struct PadKey {
    char digit;
    std::uint8_t cursor, ctrl, greyAlt;
};
// Indexed by scan code less 0x47, so the order is fixed and keys without a cursor code still need
// their place.
constexpr PadKey kPad[] = {
    {'7', 71, 119, 151}, {'8', 72, 141, 152}, {'9', 73, 132, 153}, {'-', 0, 0, 0},
    {'4', 75, 115, 155}, {'5', 0, 143, 0},    {'6', 77, 116, 157}, {'+', 0, 0, 0},
    {'1', 79, 117, 159}, {'2', 80, 145, 160}, {'3', 81, 118, 161}, {'0', 82, 146, 162},
    {'.', 83, 147, 163},
};

// Alt outranks Ctrl, and Ctrl outranks Shift. A 0 in the chosen state is final: Ctrl+Alt+[ gives
// nothing, not the Ctrl code.
std::uint16_t pick(const Codes& c, bool shift, bool ctrl, bool alt) {
    if (alt) return c.alt;
    if (ctrl) return c.ctrl;
    return shift ? c.shift : c.normal;
}

}  // namespace

bool isShiftOrLock(KeyIndex key) {
    switch (key) {
        case kLeftShift:
        case kRightShift:
        case kLeftCtrl:
        case kRightCtrl:
        case kLeftAlt:
        case kRightAlt:
        case kCapsLock:
        case kNumLock:
        case kScrollLock:
            return true;
        default:
            return false;
    }
}

std::uint16_t keyCode(KeyIndex key, std::uint8_t state) {
    const bool shift = (state & (kLeftShiftBit | kRightShiftBit)) != 0;
    const bool ctrl = (state & kCtrlBit) != 0;
    const bool alt = (state & kAltBit) != 0;
    const bool grey = (key & kExtended) != 0;
    const std::uint8_t scan = key & 0x7F;
    if (isShiftOrLock(key)) return 0;

    // Shift-F3 has i = 2 and gives 86 in the high byte.
    if (scan >= 0x3B && scan <= 0x44 && !grey) {  // F1..F10
        const int i = scan - 0x3B;
        return ext(static_cast<std::uint8_t>(alt     ? 104 + i
                                             : ctrl  ? 94 + i
                                             : shift ? 84 + i
                                                     : scan));
    }
    if ((scan == 0x57 || scan == 0x58) && !grey) {  // F11, F12
        const int i = scan - 0x57;
        return ext(static_cast<std::uint8_t>(alt     ? 139 + i
                                             : ctrl  ? 137 + i
                                             : shift ? 135 + i
                                                     : 133 + i));
    }
    if (scan >= 0x47 && scan <= 0x53) {
        const PadKey& p = kPad[scan - 0x47];
        if (grey) {
            // Without this test a prefixed 0x4C with Ctrl would give 143, the plain keypad 5's
            // code.
            if (p.cursor == 0) return 0;
            return ext(alt ? p.greyAlt : ctrl ? p.ctrl : p.cursor);
        }
        if (scan == 0x4A || scan == 0x4E) return alt || ctrl ? 0 : ch(scan, p.digit);
        if (alt) return 0;  // Alt with the keypad enters a character code; not kept
        if (ctrl) return ext(p.ctrl);
        const bool numLock = (state & kNumLockBit) != 0;
        // Num Lock and Shift cancel each other: with one of them keypad 7 gives 0x4737, with both
        // or neither 0x4700.
        if (numLock != shift) return ch(scan, p.digit);
        return p.cursor ? ext(p.cursor) : 0;
    }
    // Grey keys must not reach the main table, where a prefixed 0x37 would come out as '*'.
    if (grey) {
        switch (scan) {
            case 0x1C:  // keypad Enter
                return alt ? ext(0xA6) : ch(scan, ctrl ? 10 : 13);
            case 0x35:  // keypad /
                return alt ? ext(0xA4) : ctrl ? ext(0x95) : ch(scan, '/');
            default:
                return 0;
        }
    }
    // Scan codes run up to 0x7F but the table ends at 0x39, so this guards the index.
    if (scan >= kMainBlock.size()) return 0;
    const bool capsLock = (state & kCapsLockBit) != 0;
    // For letters Shift undoes Caps Lock, so both together give 'a'; the digit row follows Shift
    // alone.
    return pick(kMainBlock[scan], isLetter(key) ? shift != capsLock : shift, ctrl, alt);
}

}  // namespace pc::keys
