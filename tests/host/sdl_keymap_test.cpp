/*
 * Checks how SDL's physical keys become the keys of a PC keyboard. pcKeyFor looks up a scan code
 * and its extended flag, and pcKeyEvent builds on the same mapping to make an event with a
 * direction and a time. A table pins individual keys, and a walk over SDL's whole scancode range
 * shows that no two keys collide and that the total is right. The remaining tests cover the
 * exceptions: Pause, the keys the window keeps for itself, and keys the PC does not have.
 */
#include "host/sdl/sdl_keymap.h"

#include <SDL2/SDL_keyboard.h>
#include <gtest/gtest.h>

#include <set>
#include <utility>

namespace host {
namespace {

// An SDL scancode names a place on the keyboard, not a character, so the table holds whatever
// layout the user has chosen.
struct KeyCase {
    SDL_Scancode code;
    std::uint8_t scan;
    // Part of the key's identity, standing for the E0 prefix of the PC's scan codes. Left and
    // keypad 4 are both 0x4B, and only this flag separates them.
    bool extended;
};

// The keys the game reads, their left/right and keypad/cursor-block twins,
// the lock keys and a few ordinary keys of each row.
const KeyCase kCases[] = {
    {SDL_SCANCODE_LCTRL, 0x1D, false},
    {SDL_SCANCODE_RCTRL, 0x1D, true},
    {SDL_SCANCODE_LALT, 0x38, false},
    {SDL_SCANCODE_RALT, 0x38, true},
    {SDL_SCANCODE_LSHIFT, 0x2A, false},
    {SDL_SCANCODE_RSHIFT, 0x36, false},
    {SDL_SCANCODE_LEFT, 0x4B, true},
    {SDL_SCANCODE_KP_4, 0x4B, false},
    {SDL_SCANCODE_RIGHT, 0x4D, true},
    {SDL_SCANCODE_KP_6, 0x4D, false},
    {SDL_SCANCODE_UP, 0x48, true},
    {SDL_SCANCODE_KP_8, 0x48, false},
    {SDL_SCANCODE_DOWN, 0x50, true},
    {SDL_SCANCODE_KP_2, 0x50, false},
    {SDL_SCANCODE_PAGEDOWN, 0x51, true},
    {SDL_SCANCODE_KP_3, 0x51, false},
    {SDL_SCANCODE_PAGEUP, 0x49, true},
    {SDL_SCANCODE_KP_9, 0x49, false},
    {SDL_SCANCODE_HOME, 0x47, true},
    {SDL_SCANCODE_KP_7, 0x47, false},
    {SDL_SCANCODE_END, 0x4F, true},
    {SDL_SCANCODE_KP_1, 0x4F, false},
    {SDL_SCANCODE_INSERT, 0x52, true},
    {SDL_SCANCODE_KP_0, 0x52, false},
    {SDL_SCANCODE_DELETE, 0x53, true},
    {SDL_SCANCODE_KP_PERIOD, 0x53, false},
    {SDL_SCANCODE_RETURN, 0x1C, false},
    {SDL_SCANCODE_KP_ENTER, 0x1C, true},
    {SDL_SCANCODE_SLASH, 0x35, false},
    {SDL_SCANCODE_KP_DIVIDE, 0x35, true},
    {SDL_SCANCODE_KP_MULTIPLY, 0x37, false},
    {SDL_SCANCODE_PRINTSCREEN, 0x37, true},
    {SDL_SCANCODE_KP_5, 0x4C, false},
    {SDL_SCANCODE_KP_MINUS, 0x4A, false},
    {SDL_SCANCODE_KP_PLUS, 0x4E, false},
    {SDL_SCANCODE_SPACE, 0x39, false},
    {SDL_SCANCODE_ESCAPE, 0x01, false},
    {SDL_SCANCODE_BACKSPACE, 0x0E, false},
    {SDL_SCANCODE_TAB, 0x0F, false},
    {SDL_SCANCODE_F1, 0x3B, false},
    {SDL_SCANCODE_F2, 0x3C, false},
    {SDL_SCANCODE_F10, 0x44, false},
    {SDL_SCANCODE_CAPSLOCK, 0x3A, false},
    {SDL_SCANCODE_NUMLOCKCLEAR, 0x45, false},
    {SDL_SCANCODE_SCROLLLOCK, 0x46, false},
    {SDL_SCANCODE_1, 0x02, false},
    {SDL_SCANCODE_0, 0x0B, false},
    {SDL_SCANCODE_EQUALS, 0x0D, false},
    {SDL_SCANCODE_Q, 0x10, false},
    {SDL_SCANCODE_P, 0x19, false},
    {SDL_SCANCODE_A, 0x1E, false},
    {SDL_SCANCODE_L, 0x26, false},
    {SDL_SCANCODE_GRAVE, 0x29, false},
    {SDL_SCANCODE_BACKSLASH, 0x2B, false},
    {SDL_SCANCODE_Z, 0x2C, false},
    {SDL_SCANCODE_M, 0x32, false},
    {SDL_SCANCODE_N, 0x31, false},
    {SDL_SCANCODE_Y, 0x15, false},
    {SDL_SCANCODE_NONUSBACKSLASH, 0x56, false},
};

TEST(SdlKeymap, PhysicalKeysGiveTheirPcScanCodes) {
    for (const KeyCase& c : kCases) {
        SCOPED_TRACE(SDL_GetScancodeName(c.code));
        std::optional<PcKey> key = pcKeyFor(c.code);
        // Must stop the test when the key is unknown, as the lines below read through the
        // optional.
        ASSERT_TRUE(key.has_value());
        EXPECT_EQ(key->scan, c.scan);
        EXPECT_EQ(key->extended, c.extended);
        // Press and release carry the same scan code. The direction is in down alone, not in the
        // high bit of the code as on the PC's own wire.
        for (bool down : {true, false}) {
            std::optional<KeyEvent> event = pcKeyEvent(c.code, down, 1234);
            ASSERT_TRUE(event.has_value());
            EXPECT_EQ(event->scan, c.scan);
            EXPECT_EQ(event->extended, c.extended);
            EXPECT_EQ(event->down, down);
            // Matters most for Num Lock, which shares 0x45 with Pause and must not be taken for
            // it.
            EXPECT_FALSE(event->pause);
            // The caller's time has to pass through unchanged.
            EXPECT_EQ(event->time, 1234);
        }
    }
}

// Two physical keys never give the same PC key (the ISO keyboard's # key,
// where the US keyboard has its backslash, is the one exception).
TEST(SdlKeymap, NoTwoKeysShareACode) {
    // Holds the code together with the flag, since the scan code alone is shared by many pairs of
    // keys.
    std::set<std::pair<int, bool>> seen;
    for (int code = 0; code < SDL_NUM_SCANCODES; ++code) {
        if (code == SDL_SCANCODE_NONUSHASH) continue;
        std::optional<PcKey> key = pcKeyFor(static_cast<SDL_Scancode>(code));
        // Most of SDL's scancodes have no PC key, so an empty result is no failure here. A key
        // lost by mistake shows in the count at the end.
        if (!key) continue;
        SCOPED_TRACE(SDL_GetScancodeName(static_cast<SDL_Scancode>(code)));
        // Zero is no key, and 128 and up would run into the bit that marks a release on the PC.
        EXPECT_GE(key->scan, 1);
        EXPECT_LE(key->scan, 127);
        // The insert reports false when the pair is there already, so the trace names the second
        // of two colliding keys.
        EXPECT_TRUE(seen.insert({key->scan, key->extended}).second);
    }
    // The 101-key keyboard less F11, F12 and Pause, and the ISO keyboard's 102nd key.
    EXPECT_EQ(seen.size(), 99u);
}

// The press is marked by pause and is not extended. The release gives no event at all, which
// matches the script parser's refusal of "up Pause".
TEST(SdlKeymap, PauseIsOnePressWithoutRelease) {
    std::optional<KeyEvent> press = pcKeyEvent(SDL_SCANCODE_PAUSE, true, 7);
    ASSERT_TRUE(press.has_value());
    EXPECT_EQ(press->scan, 0x45);
    EXPECT_FALSE(press->extended);
    EXPECT_TRUE(press->pause);
    EXPECT_TRUE(press->down);
    EXPECT_FALSE(pcKeyEvent(SDL_SCANCODE_PAUSE, false, 8).has_value());
}

// Two kinds of key give no event, and isWindowKey tells them apart: true for F11 and F12, which
// the window acts on itself, and false for keys that simply have no PC counterpart.
TEST(SdlKeymap, WindowKeysAndForeignKeysNeverReachThePc) {
    for (SDL_Scancode code : {SDL_SCANCODE_F11, SDL_SCANCODE_F12}) {
        EXPECT_TRUE(isWindowKey(code));
        EXPECT_FALSE(pcKeyEvent(code, true, 0).has_value());
    }
    for (SDL_Scancode code : {SDL_SCANCODE_LGUI, SDL_SCANCODE_RGUI, SDL_SCANCODE_APPLICATION,
                              SDL_SCANCODE_F13, SDL_SCANCODE_VOLUMEUP, SDL_SCANCODE_UNKNOWN}) {
        // SDL_Scancode is a plain enum, so the trace shows the key's number, not its name.
        SCOPED_TRACE(code);
        EXPECT_FALSE(isWindowKey(code));
        EXPECT_FALSE(pcKeyEvent(code, true, 0).has_value());
    }
    // The neighbour of F11 stays an ordinary key, with scan code 0x44 in the table above.
    EXPECT_FALSE(isWindowKey(SDL_SCANCODE_F10));
}

}  // namespace
}  // namespace host
