#pragma once
// The browser's keyboard as the PC keyboard: KeyboardEvent.code (the
// physical key, whatever the layout) to PC scan codes, set 1.
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "host/host.h"

namespace host {

struct WebKey {
    std::string_view code;  // KeyboardEvent.code
    std::uint8_t scan = 0;
    bool extended = false;  // sent after the 0xE0 prefix
};

// Every key the PC has, in one table; the page keeps these keys from the
// browser (preventDefault). "Pause" is among them and sends the Pause key.
std::span<const WebKey> webKeys();

// F11 (full screen) belongs to the page and F12 stays the browser's; neither
// reaches the game.
bool isPageKey(std::string_view code);

// The key event the PC keyboard sends when the key `code` goes down or up,
// or none. Pause sends one press (scan 0x45, `pause` set) and nothing on
// release.
std::optional<KeyEvent> webKeyEvent(std::string_view code, bool down, Nanos time);

}  // namespace host
