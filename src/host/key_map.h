#pragma once
// The player's key mapper: which PC key a host key or a gamepad control
// gives. Keys on both sides go by the script's key names (host/script.h); a
// host key is the physical key at the place of that PC key. Host-independent:
// the window and the web page both turn their input into PC keys with it.
//
//   --map Z=LCtrl     the Z key fires the phasers
//   --map PadY=Space  the pad's Y button fires the beam
//   --map LAlt=None   left Alt gives the PC nothing
#include <array>
#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "host/host.h"

namespace host {

// A gamepad's controls, in the layout of SDL's game controller (and of the
// browser's standard gamepad): the face buttons by their Xbox names, the
// D-pad, and the left stick and the triggers pushed past their dead zone.
enum class PadControl {
    A,
    B,
    X,
    Y,
    Back,
    Guide,
    Start,
    LeftStickButton,
    RightStickButton,
    LeftShoulder,
    RightShoulder,
    Up,
    Down,
    Left,
    Right,
    StickUp,
    StickDown,
    StickLeft,
    StickRight,
    LeftTrigger,
    RightTrigger,
};
constexpr std::size_t kPadControls = static_cast<std::size_t>(PadControl::RightTrigger) + 1;

// "PadA", "PadUp", "PadStickDown", ...
std::string_view padControlName(PadControl control);

// A mapping that names a key or control we do not know.
struct KeyMapError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class KeyMap {
  public:
    // Every key gives itself; the pad gives the game's keys: the D-pad and
    // the stick up and down move the ship (Left and Right arrow), A left
    // Ctrl, B left Alt, X Space, Y and the right shoulder Page Down, Start
    // Esc, Back F1.
    KeyMap();

    // "HOST=PC": the host key or pad control named on the left gives the PC
    // key named on the right ("None": nothing). A later mapping of the same
    // host key replaces an earlier one. Throws KeyMapError naming the part
    // that is wrong.
    void add(std::string_view mapping);

    // The PC key (time 0, down) that this host key gives, or none. `key` is
    // the PC key at the host key's place.
    std::optional<KeyEvent> key(const KeyEvent& key) const;
    // Whether the player mapped this host key himself.
    bool mapped(const KeyEvent& key) const;
    // The PC key a pad control gives, or none.
    std::optional<KeyEvent> pad(PadControl control) const;

    // Keys as one number each: the scan code, 128 more after the prefix;
    // Pause is 256.
    static constexpr std::size_t kKeyIndices = 257;
    static std::size_t index(const KeyEvent& key);

  private:
    struct Target {
        bool set = false;               // the player's own mapping
        std::optional<KeyEvent> pcKey;  // none: the key gives nothing
    };
    std::array<Target, kKeyIndices> keys_{};
    std::array<std::optional<KeyEvent>, kPadControls> pad_{};
};

// How many inputs hold each PC key (a key, a pad control, a button on the
// screen): the PC key goes down with the first and up with the last, so
// that two of them giving one PC key do not let go of each other's key.
class PcKeyHolders {
  public:
    // Whether this input going down or up changes the PC key's state.
    bool change(const KeyEvent& pcKey, bool down) {
        int& holders = holders_[KeyMap::index(pcKey)];
        return down ? holders++ == 0 : holders > 0 && --holders == 0;
    }

  private:
    std::array<int, KeyMap::kKeyIndices> holders_{};
};

}  // namespace host
