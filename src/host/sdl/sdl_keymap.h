#pragma once
// The host keyboard as the PC keyboard: SDL scancodes (the USB usage codes of
// the physical keys) to PC scan codes, set 1.
#include <SDL2/SDL_scancode.h>

#include <cstdint>
#include <optional>

#include "host/host.h"

namespace host {

struct PcKey {
    std::uint8_t scan = 0;
    bool extended = false;  // sent after the 0xE0 prefix

    bool operator==(const PcKey&) const = default;
};

// The PC key at this physical position, or none for the keys the period
// 101-key keyboard did not have and for the window's own keys.
std::optional<PcKey> pcKeyFor(SDL_Scancode code);

// F11 (full screen) and F12 (screenshot) belong to the window, never to the game.
bool isWindowKey(SDL_Scancode code);

// The key event the PC keyboard sends when this key goes down or up, or none.
// Pause sends one press (scan 0x45, `pause` set) and nothing on release.
std::optional<KeyEvent> pcKeyEvent(SDL_Scancode code, bool down, Nanos time);

}  // namespace host
