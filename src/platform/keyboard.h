#pragma once
// The keyboard: key traps with their handlers, the event poll that runs them,
// the key queue and the waits for keys. Works in PC scan codes (set 1).
#include <cstdint>
#include <string>
#include <string_view>

namespace pc {

using TrapHandler = void (*)();

// Trap 15..25: `definition` is two bytes, the shift-flag byte and the scan
// code; anything else is error 5.
void defineKey(std::int16_t trap, std::string_view definition);
void setKeyTrap(std::int16_t trap, TrapHandler handler);
void enableKeyTrap(std::int16_t trap);
void disableKeyTrap(std::int16_t trap);
// Whether a press of the trap's key counts now: the trap is on, or held by
// its running handler (a press then is remembered). No step, no poll: for
// the tools and tests that watch the game's pace.
bool trapLive(std::int16_t trap);
// Whether the trap is held: its handler is running.
bool trapHeld(std::int16_t trap);

namespace detail {
// Raised by the key side when the poll has work: a trap press marked, the
// Pause key down, or a trap handler queued (and allowed to start).
extern bool eventsPending;
void serviceEvents();
}  // namespace detail

// Runs at most one queued handler; honours the Pause key. One test of a flag
// when nothing happened. It takes no machine time itself: a game step is
// charged by enter(cost::step()), which polls too.
inline void pollEvents() {
    if (detail::eventsPending) detail::serviceEvents();
}

// "" when the key queue is empty; one character; or NUL and the scan code.
std::string readKey();
std::string waitKey(std::int16_t count);
void sleepSeconds(std::int32_t seconds);

// While the error handler runs no trap handler starts.
void setErrorHandlerRunning(bool running);

// For the command shell: takes the next raw key event (a key press after the
// shift state is applied) instead of the key queue. Returns false when none is
// waiting at the current machine time.
struct RawKeyPress {
    std::uint8_t scan = 0;
    bool extended = false;
    bool shift = false, ctrl = false, alt = false, capsLock = false, numLock = false;
    char ascii = 0;  // the character the key gives with this shift state, 0 for none
};
bool takeRawKeyPress(RawKeyPress& press);
void setRawKeyMode(bool on);  // while on, ordinary keys go to takeRawKeyPress, not the key queue

// Raw key mode for as long as it lives (the command shell's keys).
class RawKeys {
  public:
    RawKeys() { setRawKeyMode(true); }
    ~RawKeys() { setRawKeyMode(false); }
    RawKeys(const RawKeys&) = delete;
    RawKeys& operator=(const RawKeys&) = delete;
};

}  // namespace pc
