// The page's key table and the window's agree on every key: the same
// physical key is the same PC key in both hosts.
#include "host/web/web_keymap.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>

#include "host/sdl/sdl_keymap.h"

namespace host {
namespace {

// KeyboardEvent.code and SDL's scancode of the same physical key.
const std::pair<const char*, SDL_Scancode> kSameKeys[] = {
    {"Escape", SDL_SCANCODE_ESCAPE},
    {"Digit1", SDL_SCANCODE_1},
    {"Digit0", SDL_SCANCODE_0},
    {"Minus", SDL_SCANCODE_MINUS},
    {"Equal", SDL_SCANCODE_EQUALS},
    {"Backspace", SDL_SCANCODE_BACKSPACE},
    {"Tab", SDL_SCANCODE_TAB},
    {"KeyQ", SDL_SCANCODE_Q},
    {"KeyY", SDL_SCANCODE_Y},
    {"KeyP", SDL_SCANCODE_P},
    {"BracketLeft", SDL_SCANCODE_LEFTBRACKET},
    {"BracketRight", SDL_SCANCODE_RIGHTBRACKET},
    {"Enter", SDL_SCANCODE_RETURN},
    {"ControlLeft", SDL_SCANCODE_LCTRL},
    {"KeyA", SDL_SCANCODE_A},
    {"KeyL", SDL_SCANCODE_L},
    {"Semicolon", SDL_SCANCODE_SEMICOLON},
    {"Quote", SDL_SCANCODE_APOSTROPHE},
    {"Backquote", SDL_SCANCODE_GRAVE},
    {"ShiftLeft", SDL_SCANCODE_LSHIFT},
    {"Backslash", SDL_SCANCODE_BACKSLASH},
    {"KeyZ", SDL_SCANCODE_Z},
    {"KeyM", SDL_SCANCODE_M},
    {"Comma", SDL_SCANCODE_COMMA},
    {"Period", SDL_SCANCODE_PERIOD},
    {"Slash", SDL_SCANCODE_SLASH},
    {"ShiftRight", SDL_SCANCODE_RSHIFT},
    {"NumpadMultiply", SDL_SCANCODE_KP_MULTIPLY},
    {"AltLeft", SDL_SCANCODE_LALT},
    {"Space", SDL_SCANCODE_SPACE},
    {"CapsLock", SDL_SCANCODE_CAPSLOCK},
    {"F1", SDL_SCANCODE_F1},
    {"F2", SDL_SCANCODE_F2},
    {"F10", SDL_SCANCODE_F10},
    {"NumLock", SDL_SCANCODE_NUMLOCKCLEAR},
    {"ScrollLock", SDL_SCANCODE_SCROLLLOCK},
    {"Numpad7", SDL_SCANCODE_KP_7},
    {"Numpad8", SDL_SCANCODE_KP_8},
    {"Numpad9", SDL_SCANCODE_KP_9},
    {"NumpadSubtract", SDL_SCANCODE_KP_MINUS},
    {"Numpad4", SDL_SCANCODE_KP_4},
    {"Numpad5", SDL_SCANCODE_KP_5},
    {"Numpad6", SDL_SCANCODE_KP_6},
    {"NumpadAdd", SDL_SCANCODE_KP_PLUS},
    {"Numpad1", SDL_SCANCODE_KP_1},
    {"Numpad2", SDL_SCANCODE_KP_2},
    {"Numpad3", SDL_SCANCODE_KP_3},
    {"Numpad0", SDL_SCANCODE_KP_0},
    {"NumpadDecimal", SDL_SCANCODE_KP_PERIOD},
    {"IntlBackslash", SDL_SCANCODE_NONUSBACKSLASH},
    {"NumpadEnter", SDL_SCANCODE_KP_ENTER},
    {"ControlRight", SDL_SCANCODE_RCTRL},
    {"NumpadDivide", SDL_SCANCODE_KP_DIVIDE},
    {"PrintScreen", SDL_SCANCODE_PRINTSCREEN},
    {"AltRight", SDL_SCANCODE_RALT},
    {"Home", SDL_SCANCODE_HOME},
    {"ArrowUp", SDL_SCANCODE_UP},
    {"PageUp", SDL_SCANCODE_PAGEUP},
    {"ArrowLeft", SDL_SCANCODE_LEFT},
    {"ArrowRight", SDL_SCANCODE_RIGHT},
    {"End", SDL_SCANCODE_END},
    {"ArrowDown", SDL_SCANCODE_DOWN},
    {"PageDown", SDL_SCANCODE_PAGEDOWN},
    {"Insert", SDL_SCANCODE_INSERT},
    {"Delete", SDL_SCANCODE_DELETE},
    {"Pause", SDL_SCANCODE_PAUSE},
};

// Sends each pair through both hosts' translations, as a press and as a release, and compares the
// resulting events field by field.
TEST(WebKeymap, EveryKeyIsTheWindowsKey) {
    for (const auto& [code, sdl] : kSameKeys) {
        for (bool down : {true, false}) {
            // The time is not zero, so a translation that forgot to pass it on would be noticed.
            const std::optional<KeyEvent> web = webKeyEvent(code, down, 7);
            const std::optional<KeyEvent> window = pcKeyEvent(sdl, down, 7);
            // Either both hosts give an event or neither does. It stops the test on a mismatch,
            // since the lines below read the window's event after asking only whether the page's
            // exists.
            ASSERT_EQ(web.has_value(), window.has_value()) << code << (down ? " down" : " up");
            // Reached for the release of Pause, which gives no event in either host.
            if (!web) continue;
            EXPECT_EQ(web->scan, window->scan) << code;
            // Scan codes alone don't identify a key: left and right Control share 0x1D, and only
            // the extended prefix separates them.
            EXPECT_EQ(web->extended, window->extended) << code;
            EXPECT_EQ(web->down, down) << code;
            EXPECT_EQ(web->pause, window->pause) << code;
            EXPECT_EQ(web->time, 7) << code;
        }
    }
}

// Uses sets to find duplicates: inserting a value that is already there reports false. A code
// listed twice would make a lookup ambiguous, and a position listed twice would make two browser
// keys the same PC key.
TEST(WebKeymap, TheTableHasEachKeyOnceAndEveryPositionOnce) {
    std::set<std::string_view> codes;
    // Scan code and extended flag together, so the arrow keys and the number pad keys that share
    // their scan codes count as different positions.
    std::set<std::pair<int, bool>> positions;
    for (const WebKey& key : webKeys()) {
        EXPECT_TRUE(codes.insert(key.code).second) << key.code;
        // Num Lock and Pause share 0x45; the Pause key is told apart by its flag.
        if (key.code != "Pause") {
            // Pause is left out here, so it is missing from the count at the end of this test as
            // well.
            EXPECT_TRUE(positions.insert({key.scan, key.extended}).second) << key.code;
        }
        // Each entry must also be found by its own code and give an event when pressed.
        EXPECT_TRUE(webKeyEvent(key.code, true, 0).has_value()) << key.code;
    }
    // Every key of the window's table is in the page's.
    std::size_t windowKeys = 0;
    // Walks the whole range of SDL's scancodes and counts those that have a PC key, so a key newly
    // added to the window's table changes the count and has to be added to the page's table too.
    for (int code = 0; code < SDL_NUM_SCANCODES; ++code)
        if (pcKeyFor(static_cast<SDL_Scancode>(code))) ++windowKeys;
    // The window knows the ISO keyboard's key beside Enter by a name of its own.
    EXPECT_EQ(positions.size() + 1, windowKeys);
}

// Codes without a PC key must give no event at all. F11 and F12 are also claimed as page keys,
// which is a separate question from being unknown.
TEST(WebKeymap, PageKeysAndUnknownCodesReachNoGame) {
    // "KeyQQ" starts with the real code "KeyQ", so a lookup that compared only the beginning would
    // be caught.
    for (const char* code : {"F11", "F12", "MetaLeft", "ContextMenu", "", "KeyQQ", "Lang1"}) {
        EXPECT_FALSE(webKeyEvent(code, true, 0).has_value()) << code;
    }
    EXPECT_TRUE(isPageKey("F11"));
    EXPECT_TRUE(isPageKey("F12"));
    // F1 is a PC key in the table, so the page must not keep it for itself.
    EXPECT_FALSE(isPageKey("F1"));
    // Pause goes down once and never comes up.
    EXPECT_TRUE(webKeyEvent("Pause", true, 0)->pause);
    // The input test relies on this: pressing and releasing Pause there gives "down Pause" and
    // nothing more.
    EXPECT_FALSE(webKeyEvent("Pause", false, 0).has_value());
}

}  // namespace
}  // namespace host
