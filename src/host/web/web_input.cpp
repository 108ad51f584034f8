#include "host/web/web_input.h"

#include <utility>

#include "host/web/web_keymap.h"

namespace host {
namespace {

constexpr KeyEvent kCapsLock{.scan = 0x3A};
constexpr KeyEvent kNumLock{.scan = 0x45};

bool sameKey(const std::optional<KeyEvent>& a, const KeyEvent& b) {
    return a && a->scan == b.scan && a->extended == b.extended && a->pause == b.pause;
}

}  // namespace

WebInput::WebInput(KeyMap keys)
    : keys_(std::move(keys)),
      keyHeld_(webKeys().size(), false),
      screenHeld_(webKeys().size(), false) {
    places_.reserve(webKeys().size());
    for (const WebKey& key : webKeys()) places_.push_back(webKeyEvent(key.code, true, 0));
}

std::string WebInput::inputNames() {
    std::string names;
    for (const WebKey& key : webKeys()) {
        if (!names.empty()) names += ',';
        names += key.code;
    }
    for (std::size_t c = 0; c < kPadControls; ++c) {
        names += ',';
        names += padControlName(static_cast<PadControl>(c));
    }
    return names;
}

void WebInput::take(const PageInput& input, std::vector<KeyEvent>& out) {
    const int keyCount = static_cast<int>(webKeys().size());
    switch (input.source) {
        case InputSource::Keyboard:
            if (input.index >= 0 && input.index < keyCount) keyboard(input, out);
            break;
        case InputSource::Screen: {
            if (input.index < 0 || input.index >= keyCount) break;
            const auto i = static_cast<std::size_t>(input.index);
            const std::optional<KeyEvent>& pc = places_[i];
            if (pc && !pc->pause) {
                if (screenHeld_[i] == input.down) break;
                screenHeld_[i] = input.down;
            }
            press(pc, input.down, out);
            break;
        }
        case InputSource::Pad: {
            const int control = input.index - keyCount;
            if (control < 0 || control >= static_cast<int>(kPadControls)) break;
            bool& held = padHeld_[static_cast<std::size_t>(control)];
            if (held == input.down) break;
            held = input.down;
            press(keys_.pad(static_cast<PadControl>(control)), input.down, out);
            break;
        }
    }
}

void WebInput::keyboard(const PageInput& input, std::vector<KeyEvent>& out) {
    const auto i = static_cast<std::size_t>(input.index);
    const std::optional<KeyEvent>& place = places_[i];
    if (!place) return;
    if (!place->pause) {
        // A key that went down before the page had it is not the PC's to release.
        if (keyHeld_[i] == input.down) return;
        keyHeld_[i] = input.down;
    } else if (!input.down) {
        return;  // Pause has no release
    }
    if (!sameKey(place, kCapsLock) && !sameKey(place, kNumLock)) followLocks(input.locks, out);
    press(keys_.key(*place), input.down, out);
}

// The PC's Caps Lock and Num Lock follow the browser's: a tap of the lock key
// first for each one that differs (they may have changed while the page did
// not have the keyboard). Only while the player's lock key is the PC's: one
// he mapped to another key switches the browser's light and nothing of the
// PC's.
void WebInput::followLocks(int locks, std::vector<KeyEvent>& out) {
    const auto follow = [&](const KeyEvent& lock, bool browser, bool pc) {
        if (browser == pc || !sameKey(keys_.key(lock), lock)) return;
        press(lock, true, out);
        press(lock, false, out);
    };
    follow(kCapsLock, (locks & 1) != 0, capsLock_);
    follow(kNumLock, (locks & 2) != 0, numLock_);
}

// One input going down or up, as the PC key it gives. Pause sends its one
// press and has no release.
void WebInput::press(const std::optional<KeyEvent>& pcKey, bool down, std::vector<KeyEvent>& out) {
    if (!pcKey) return;
    KeyEvent event = *pcKey;
    event.time = 0;
    event.down = down;
    if (event.pause) {
        if (down) out.push_back(event);
        return;
    }
    if (!pcHeld_.change(event, down)) return;
    out.push_back(event);
    if (down && sameKey(event, kCapsLock)) capsLock_ = !capsLock_;
    if (down && sameKey(event, kNumLock)) numLock_ = !numLock_;
}

void WebInput::releaseAll(std::vector<KeyEvent>& out) {
    for (std::size_t i = 0; i < webKeys().size(); ++i) {
        const std::optional<KeyEvent>& place = places_[i];
        if (keyHeld_[i]) press(keys_.key(*place), false, out);
        if (screenHeld_[i]) press(place, false, out);
        keyHeld_[i] = screenHeld_[i] = false;
    }
    for (std::size_t c = 0; c < kPadControls; ++c) {
        if (padHeld_[c]) press(keys_.pad(static_cast<PadControl>(c)), false, out);
        padHeld_[c] = false;
    }
}

}  // namespace host
