// The keyboard: what the keyboard firmware does with each key (shift state,
// typematic repeat, the Pause key), the key traps and the key queue.
#include "platform/keyboard.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <deque>
#include <vector>

#include "platform/clock.h"
#include "platform/costs.h"
#include "platform/devices.h"
#include "platform/error.h"
#include "platform/keyboard_keys.h"
#include "platform/machine.h"
#include "platform/numbers.h"

namespace pc {

namespace detail {
bool eventsPending = false;
}  // namespace detail

namespace {

using keys::KeyIndex;

// The typematic repeat at the PC keyboard's power-on pace: 500 ms after a
// key goes down, then 10.9 times a second. Every key held repeats on its own,
// each from its own press, and letting one go stops only its repeat: a player
// holding CTRL to fire while steering with the arrows keeps firing, and an
// arrow held while CTRL is pressed keeps moving the ship. (A PC keyboard
// repeats only the key pressed last; with one key held at a time the two are
// the same, repeat for repeat.) Shift, Ctrl and Alt repeat like any key, so a
// held CTRL keeps firing; a lock key repeats too but flips only on its first
// press.
constexpr Nanos kRepeatDelay = 500'000'000;
constexpr Nanos kRepeatPeriodTimes109 = 10'000'000'000;  // 1/10.9 s, kept exact

// A key held down, repeating from its own press.
struct Repeat {
    KeyIndex key = 0;
    Nanos from = 0;            // when it went down
    std::int64_t repeats = 0;  // repeats made so far

    Nanos due() const { return from + kRepeatDelay + repeats * kRepeatPeriodTimes109 / 109; }
};

// The key queue holds 15 keys, like the keyboard buffer; a key typed into a
// full queue is lost.
constexpr std::size_t kKeyQueueSize = 15;

constexpr int kTraps = 25;
constexpr int kFirstUserKey = 15;

enum class TrapState { Off, On, Held };

struct KeyTrap {
    TrapState state = TrapState::Off;
    TrapHandler handler = nullptr;
    bool remembered = false;
    bool queued = false;
    bool marked = false;  // pressed since the last pollEvents
    bool defined = false;
    std::uint8_t shiftFlags = 0;
    std::uint8_t scan = 0;
};

struct Keyboard {
    std::array<KeyTrap, kTraps + 1> traps{};  // numbered 1 to 25
    std::vector<int> marks;                   // marked traps, in the order pressed
    std::deque<int> queue;                    // queued traps, in the order queued
    bool errorHandlerRunning = false;

    std::deque<std::uint16_t> keyQueue;  // keys::keyCode values
    int heldBack = -1;                   // the scan code waitKey(1) kept for next time
    bool rawMode = false;
    std::deque<RawKeyPress> rawQueue;

    std::bitset<256> down;  // physically down, by KeyIndex
    bool leftShift = false, rightShift = false, leftCtrl = false, rightCtrl = false,
         leftAlt = false, rightAlt = false;  // counted as down
    bool capsLock = false, numLock = false, scrollLock = false;

    std::vector<Repeat> repeating;  // the keys that repeat, in the order pressed
    bool paused = false;
    std::uint64_t keyDowns = 0;
};

Keyboard kb;

void refreshAttention() {
    detail::eventsPending =
        !kb.marks.empty() || kb.paused || (!kb.queue.empty() && !kb.errorHandlerRunning);
}

KeyTrap& trap(std::int16_t number, int first = 1) {
    if (number < first || number > kTraps) raiseError(5, "no such key trap");
    return kb.traps[static_cast<std::size_t>(number)];
}

void enqueue(int number) {
    KeyTrap& t = kb.traps[static_cast<std::size_t>(number)];
    if (t.queued || t.handler == nullptr) return;
    t.queued = true;
    kb.queue.push_back(number);
}

void unqueue(int number) {
    kb.traps[static_cast<std::size_t>(number)].queued = false;
    std::erase(kb.queue, number);
}

void mark(int number) {
    KeyTrap& t = kb.traps[static_cast<std::size_t>(number)];
    if (!t.marked) {
        t.marked = true;
        kb.marks.push_back(number);
    }
}

std::uint8_t shiftState() {
    std::uint8_t s = 0;
    if (kb.rightShift) s |= keys::kRightShiftBit;
    if (kb.leftShift) s |= keys::kLeftShiftBit;
    if (kb.leftCtrl || kb.rightCtrl) s |= keys::kCtrlBit;
    if (kb.leftAlt || kb.rightAlt) s |= keys::kAltBit;
    if (kb.numLock) s |= keys::kNumLockBit;
    if (kb.capsLock) s |= keys::kCapsLockBit;
    return s;
}

// A definition naming one Shift names both; Scroll Lock and Insert bits
// take no part.
std::uint8_t comparable(std::uint8_t flags) {
    std::uint8_t shift = (flags & 3) != 0 ? 3 : 0;
    return static_cast<std::uint8_t>((flags & 0xEC) | shift);
}

// F1 to F10 and the keypad arrows (never the grey ones) have traps 1 to 14.
int fixedTrap(KeyIndex key) {
    if (key >= 0x3B && key <= 0x44) return key - 0x3B + 1;
    switch (key) {
        case 0x48:
            return 11;
        case 0x4B:
            return 12;
        case 0x4D:
            return 13;
        case 0x50:
            return 14;
        default:
            return 0;
    }
}

// The trap this press sets off, if any: the trap's key, with the shift state
// as it stood before the key was counted.
bool trapPress(KeyIndex key, std::uint8_t state) {
    if (int fixed = fixedTrap(key)) {
        if (kb.traps[static_cast<std::size_t>(fixed)].state == TrapState::Off) return false;
        mark(fixed);
        return true;
    }
    const std::uint8_t pressed = comparable(state);
    bool trapped = false;
    for (int n = kFirstUserKey; n <= kTraps; ++n) {
        const KeyTrap& t = kb.traps[static_cast<std::size_t>(n)];
        if (t.state == TrapState::Off || !t.defined) continue;
        if (t.scan != (key & 0x7F) || comparable(t.shiftFlags) != pressed) continue;
        mark(n);
        trapped = true;
    }
    return trapped;
}

// Counts a shift key down or up; a lock key flips on its first press only.
void countShift(KeyIndex key, bool isDown, bool repeat) {
    switch (key) {
        case keys::kLeftShift:
            kb.leftShift = isDown;
            break;
        case keys::kRightShift:
            kb.rightShift = isDown;
            break;
        case keys::kLeftCtrl:
            kb.leftCtrl = isDown;
            break;
        case keys::kRightCtrl:
            kb.rightCtrl = isDown;
            break;
        case keys::kLeftAlt:
            kb.leftAlt = isDown;
            break;
        case keys::kRightAlt:
            kb.rightAlt = isDown;
            break;
        case keys::kCapsLock:
            if (isDown && !repeat) kb.capsLock = !kb.capsLock;
            break;
        case keys::kNumLock:
            if (isDown && !repeat) kb.numLock = !kb.numLock;
            break;
        case keys::kScrollLock:
            if (isDown && !repeat) kb.scrollLock = !kb.scrollLock;
            break;
        default:
            break;
    }
}

// One key press: a key going down or one of its typematic repeats.
void press(KeyIndex key, bool repeat) {
    const std::uint8_t state =
        static_cast<std::uint8_t>(shiftState() | (key & keys::kExtended ? keys::kExtendedBit : 0));
    if (!kb.paused) ++kb.keyDowns;
    // The command shell gets every key itself; no trap takes one from it.
    if (!kb.rawMode && trapPress(key, state)) {
        refreshAttention();
        return;
    }
    countShift(key, true, repeat);
    const std::uint16_t code = keys::keyCode(key, shiftState());
    if (kb.rawMode) {
        if (keys::isShiftOrLock(key)) return;
        RawKeyPress p;
        p.scan = key & 0x7F;
        p.extended = (key & keys::kExtended) != 0;
        p.shift = kb.leftShift || kb.rightShift;
        p.ctrl = kb.leftCtrl || kb.rightCtrl;
        p.alt = kb.leftAlt || kb.rightAlt;
        p.capsLock = kb.capsLock;
        p.numLock = kb.numLock;
        p.ascii = static_cast<char>(code & 0xFF);
        kb.rawQueue.push_back(p);
        return;
    }
    if (code != 0 && kb.keyQueue.size() < kKeyQueueSize) kb.keyQueue.push_back(code);
}

// The keys that do not end a pause.
bool keepsPause(KeyIndex key) {
    return keys::isShiftOrLock(key) || key == keys::kInsert ||
           key == (keys::kInsert | keys::kExtended);
}

// The repeat due first; of two due at the same moment, the key pressed first.
Repeat* nextRepeat() {
    Repeat* next = nullptr;
    for (Repeat& r : kb.repeating)
        if (next == nullptr || r.due() < next->due()) next = &r;
    return next;
}

void stopRepeat(KeyIndex key) {
    std::erase_if(kb.repeating, [key](const Repeat& r) { return r.key == key; });
}

// Turns the marks into remembered presses; a trap that is on and has a
// handler is queued.
void takeMarks() {
    for (int n : kb.marks) {
        KeyTrap& t = kb.traps[static_cast<std::size_t>(n)];
        t.marked = false;
        if (t.state == TrapState::Off) continue;
        t.remembered = true;
        if (t.state == TrapState::On) enqueue(n);
    }
    kb.marks.clear();
}

void runFirstQueued() {
    const int n = kb.queue.front();
    kb.queue.pop_front();
    KeyTrap& t = kb.traps[static_cast<std::size_t>(n)];
    t.queued = false;
    t.remembered = false;
    t.state = TrapState::Held;
    refreshAttention();
    // Back from held to on when the handler ends, however it ends; a trap
    // switched off or on again meanwhile keeps what it was set to.
    struct Release {
        KeyTrap& t;
        int n;
        ~Release() {
            if (t.state != TrapState::Held) return;
            t.state = TrapState::On;
            if (t.remembered) enqueue(n);
            refreshAttention();
        }
    } release{t, n};
    t.handler();
}

std::string takeKey() {
    const std::uint16_t code = kb.keyQueue.front();
    kb.keyQueue.pop_front();
    const char ascii = static_cast<char>(code & 0xFF);
    if (ascii != 0) return std::string(1, ascii);
    return std::string{'\0', static_cast<char>(code >> 8)};
}

}  // namespace

void defineKey(std::int16_t number, std::string_view definition) {
    enter(cost::step());
    KeyTrap& t = trap(number, kFirstUserKey);
    if (definition.size() != 2) raiseError(5, "a key definition is two bytes");
    t.defined = true;
    t.shiftFlags = static_cast<std::uint8_t>(definition[0]);
    t.scan = static_cast<std::uint8_t>(definition[1]);
}

bool trapLive(std::int16_t number) {
    return number >= 1 && number <= kTraps &&
           kb.traps[static_cast<std::size_t>(number)].state != TrapState::Off;
}

bool trapHeld(std::int16_t number) {
    return number >= 1 && number <= kTraps &&
           kb.traps[static_cast<std::size_t>(number)].state == TrapState::Held;
}

void setKeyTrap(std::int16_t number, TrapHandler handler) {
    enter(cost::step());
    KeyTrap& t = trap(number);
    t.handler = handler;
    if (handler == nullptr) {
        unqueue(number);
    } else if (t.state == TrapState::On && t.remembered) {
        enqueue(number);
    }
    refreshAttention();
}

void enableKeyTrap(std::int16_t number) {
    enter(cost::step());
    KeyTrap& t = trap(number);
    if (t.state == TrapState::Held && t.remembered) {
        t.state = TrapState::On;
        enqueue(number);
    }
    t.state = TrapState::On;
    refreshAttention();
}

void disableKeyTrap(std::int16_t number) {
    enter(cost::step());
    KeyTrap& t = trap(number);
    t.state = TrapState::Off;
    t.remembered = false;
    unqueue(number);
    if (t.marked) {
        t.marked = false;
        std::erase(kb.marks, static_cast<int>(number));
    }
    refreshAttention();
}

std::string readKey() {
    enter(cost::step());
    if (kb.heldBack >= 0) {
        std::string s(1, static_cast<char>(kb.heldBack));
        kb.heldBack = -1;
        return s;
    }
    if (kb.keyQueue.empty()) return {};
    return takeKey();
}

std::string waitKey(std::int16_t count) {
    if (count < 1) raiseError(5, "waitKey takes at least one character");
    enter(cost::step());
    const auto n = static_cast<std::size_t>(count);
    std::string out;
    while (out.size() < n) {
        if (kb.heldBack >= 0) {
            out += static_cast<char>(kb.heldBack);
            kb.heldBack = -1;
        } else if (!kb.keyQueue.empty()) {
            std::string key = takeKey();
            out += key[0];
            if (key.size() == 2) {
                if (out.size() < n) {
                    out += key[1];
                } else {
                    kb.heldBack = static_cast<std::uint8_t>(key[1]);
                }
            }
        } else {
            waitUntil(host::kNever, true);
        }
    }
    return out;
}

void sleepSeconds(std::int32_t seconds) {
    enter(cost::step());
    if (seconds <= 0 || seconds >= 131072) {
        waitUntil(host::kNever, true);
        return;
    }
    const std::int64_t ticks =
        std::int64_t{18} * seconds + static_cast<std::int64_t>(roundHalfEven(seconds / 5.0));
    waitUntil(detail::tickTime(clockTicks() + ticks), true);
}

void setErrorHandlerRunning(bool running) {
    kb.errorHandlerRunning = running;
    refreshAttention();
}

bool takeRawKeyPress(RawKeyPress& press) {
    if (kb.rawQueue.empty()) return false;
    press = kb.rawQueue.front();
    kb.rawQueue.pop_front();
    return true;
}

void setRawKeyMode(bool on) {
    kb.rawMode = on;
    if (!on) kb.rawQueue.clear();
}

namespace detail {

void resetKeyboard() {
    kb = Keyboard{};
    refreshAttention();
}

void keyEvent(const host::KeyEvent& e) {
    if (e.pause) {
        if (!e.down) return;
        // Pause during a pause is a key like any other: it ends the pause.
        kb.paused = !kb.paused;
        // Pause stops the repeat of every key held now, as on the PC, where
        // it becomes the key pressed last and does not repeat itself: a key
        // held into a pause would otherwise fill the key queue while the game
        // stands. The keys stay down; only a new press repeats again.
        kb.repeating.clear();
        refreshAttention();
        return;
    }
    if (e.scan == 0 || e.scan > 0x7F) return;
    const auto key = static_cast<KeyIndex>(e.scan | (e.extended ? keys::kExtended : 0));
    // The keyboard's own extra shift codes around grey keys are no key.
    if (key == (keys::kLeftShift | keys::kExtended) || key == (keys::kRightShift | keys::kExtended))
        return;
    if (!e.down) {
        kb.down[key] = false;
        stopRepeat(key);
        countShift(key, false, false);
        return;
    }
    if (kb.down[key]) return;  // the host's own repeat: the keyboard makes its own
    kb.down[key] = true;
    kb.repeating.push_back({.key = key, .from = e.time});
    if (kb.paused && !keepsPause(key)) {
        kb.paused = false;  // the key that ends a pause is not a key press
        refreshAttention();
        return;
    }
    press(key, false);
}

Nanos keyboardNextDue() {
    const Repeat* next = nextRepeat();
    return next == nullptr ? host::kNever : next->due();
}

// The repeats of all held keys in time order, as if each key had its own clock.
void keyboardDue(Nanos now) {
    for (Repeat* next = nextRepeat(); next != nullptr && next->due() <= now; next = nextRepeat()) {
        ++next->repeats;
        press(next->key, true);
    }
}

std::uint64_t keyDownCount() {
    return kb.keyDowns;
}

bool paused() {
    return kb.paused;
}

host::KeyboardLights keyboardLights() {
    return {
        .capsLock = kb.capsLock, .numLock = kb.numLock, .paused = kb.paused, .shell = kb.rawMode};
}

void serviceEvents() {
    takeMarks();
    refreshAttention();
    if (kb.paused) holdWhilePaused();
    if (!kb.queue.empty() && !kb.errorHandlerRunning) runFirstQueued();
    refreshAttention();
}

}  // namespace detail
}  // namespace pc
