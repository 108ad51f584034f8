#pragma once
// The page's inputs as PC keys. Three kinds reach the page:
//
// - the keyboard: a physical key (KeyboardEvent.code), through the player's
//   key map as in the window; the PC's Caps Lock and Num Lock follow the
//   browser's, which every key event carries;
// - the page's own controls: the on-screen buttons of a touch screen and the
//   phone's keyboard. Each names the physical key of the PC key it stands
//   for (the phaser button is ControlLeft, a typed "A" is ShiftLeft and
//   KeyA); they are never mapped, since the button says what it does;
// - gamepads: a control of the Gamepad API's standard layout (the same as
//   SDL's game controller), through the map's pad controls as in the window.
//
// The page names each input by a string and hands over its index in
// inputNames(). A PC key held by several inputs at once goes down with the
// first and up with the last, so a finger on the screen's up button and the
// arrow key on a tablet's keyboard do not let go of each other's key.
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "host/host.h"
#include "host/key_map.h"

namespace host {

enum class InputSource { Keyboard = 0, Screen = 1, Pad = 2 };

struct PageInput {
    int index = 0;  // into inputNames()
    bool down = false;
    InputSource source = InputSource::Keyboard;
    int locks = 0;  // keyboard only: bit 0 Caps Lock, bit 1 Num Lock, as the browser has them
};

class WebInput {
  public:
    explicit WebInput(KeyMap keys = {});

    // Every name the page may give, comma-separated in index order: the
    // KeyboardEvent.code of each key of webKeys(), then each pad control's
    // name ("PadA" ...).
    static std::string inputNames();

    // Appends the PC key events (time 0) that this input gives, in order.
    // An index that names nothing of the input's kind gives nothing.
    void take(const PageInput& input, std::vector<KeyEvent>& out);

    // The page lost the keyboard: every PC key that any input holds goes up.
    void releaseAll(std::vector<KeyEvent>& out);

  private:
    void keyboard(const PageInput& input, std::vector<KeyEvent>& out);
    void followLocks(int locks, std::vector<KeyEvent>& out);
    void press(const std::optional<KeyEvent>& pcKey, bool down, std::vector<KeyEvent>& out);

    KeyMap keys_;
    std::vector<std::optional<KeyEvent>> places_;  // the PC key of each of webKeys()
    std::vector<bool> keyHeld_;                    // by the keyboard, by index of webKeys()
    std::vector<bool> screenHeld_;                 // by the page's controls, the same way
    std::array<bool, kPadControls> padHeld_{};
    PcKeyHolders pcHeld_;
    bool capsLock_ = false;  // the PC's locks, as they stand
    bool numLock_ = false;
};

}  // namespace host
