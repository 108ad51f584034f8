#pragma once
// What a host is to the period PC: a source of key events stamped in machine
// time, a place to show the screen and play the speaker, and the one that
// decides how machine time meets real time. A host never sees game state.
#include <cstdint>
#include <string>
#include <vector>

namespace host {

using Nanos = std::int64_t;
constexpr Nanos kNever = INT64_MAX;

struct Frame;  // host/frame.h

// A physical key going down or up, as the PC keyboard sends it (scan code
// set 1). The Pause key arrives as one down event with scan 0x45 and
// `pause` set; it has no release.
struct KeyEvent {
    Nanos time = 0;         // machine time at which it happens
    std::uint8_t scan = 0;  // 1..127
    bool extended = false;  // came after the 0xE0 prefix (grey keys)
    bool down = true;
    bool pause = false;
};

// One stretch of the speaker's output on the machine-time line: a square
// wave of `frequency` Hz (0 = silence) from `start` to `end`.
struct ToneSpan {
    Nanos start = 0;
    Nanos end = 0;
    int frequency = 0;
};

// Thrown by a host to end the run: the script ran out while the game waited
// for a key, --until was reached, the window was closed. main() catches it.
struct RunEnd {
    int status = 0;
    std::string reason;  // "until", "script-exhausted", "window-closed", ...
};

class Host {
  public:
    virtual ~Host() = default;

    // Machine time has reached `now`. Append every key event due up to `now`
    // (in time order), present a frame if one is due, and in a window keep
    // machine time from running ahead of real time. Returns the machine time
    // at which the platform must call again (next script event, next frame).
    virtual Nanos sync(Nanos now, const Frame& frame, std::vector<KeyEvent>& events) = 0;

    // The game has nothing to do until `deadline` (kNever: until a key
    // arrives). Returns the machine time at which the wait ends: the time of
    // the first key event appended, or the deadline. A headless host with no
    // events left and no deadline throws RunEnd{3, "script-exhausted"}.
    virtual Nanos wait(Nanos now, Nanos deadline, const Frame& frame,
                       std::vector<KeyEvent>& events) = 0;

    // Whether a wait may go to its end in one call, whatever sync last
    // asked: a host whose wait itself sleeps until something of its own is
    // due (a picture, its sound device) and wakes the moment a key comes.
    // Otherwise the machine waits in the stretches sync asks for.
    virtual bool waitsWhole() const { return false; }

    // The speaker: spans arrive in time order and never overlap; a span may be
    // cut short by a later cut(at) (the sound was stopped at `at`).
    virtual void tone(const ToneSpan& span) = 0;
    virtual void cut(Nanos at) = 0;

    // While a real process (the command shell) runs, machine time follows real
    // time, in a headless run too. Returns the machine time that corresponds to
    // real time now, never less than `now`.
    virtual Nanos realTimeNow(Nanos now) = 0;

    // No key event will ever come again: a headless script has run out. (A
    // real keyboard never runs out.)
    virtual bool keysExhausted() const { return false; }

    // The program has ended with this screen on display (the closing screen or
    // the error screen). A window keeps it shown until a key or close.
    virtual void finalFrame(const Frame& frame) = 0;
};

}  // namespace host
