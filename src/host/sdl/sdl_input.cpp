// The window host's keys, window events and gamepads.
#include <SDL2/SDL.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <clocale>
#include <cstdio>
#include <ctime>
#include <deque>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>

#include "host/frame.h"
#include "host/png.h"
#include "host/render.h"
#include "host/script.h"
#include "host/sdl/sdl_audio.h"
#include "host/sdl/sdl_geometry.h"
#include "host/sdl/sdl_keymap.h"
#include "host/sdl/sdl_pacing.h"
#include "host/sdl/sdl_window.h"
#include "host/stop_signal.h"
#include "host/window_title.h"

namespace host::sdl {

namespace {

// A stick or trigger counts as pushed past half its travel, and as let go
// again once back within a third: a dead zone around the middle that a worn
// stick's drift stays in, and no flutter at the edge.
constexpr int kAxisPress = 16384;
constexpr int kAxisRelease = 10923;

// The pad's buttons in SDL's order.
constexpr PadControl kPadButtons[] = {
    PadControl::A,
    PadControl::B,
    PadControl::X,
    PadControl::Y,
    PadControl::Back,
    PadControl::Guide,
    PadControl::Start,
    PadControl::LeftStickButton,
    PadControl::RightStickButton,
    PadControl::LeftShoulder,
    PadControl::RightShoulder,
    PadControl::Up,
    PadControl::Down,
    PadControl::Left,
    PadControl::Right,
};

}  // namespace

// ---- keys and window events ----

void SdlHost::pump(Nanos now) {
    Nanos real = realNow();
    // SDL stamps events in its own 32-bit milliseconds; their age puts them
    // on our clock.
    Uint32 ticks = SDL_GetTicks();
    // Wraps like the ticks; an event SDL took in during this very pump is a
    // little younger than `ticks`.
    const auto at = [&](Uint32 timestamp) {
        auto age = static_cast<std::int32_t>(ticks - timestamp);
        return real - std::max(age, 0) * kMillisecond;
    };
    SDL_Event event;
    // One look at the display connection for the whole batch (each poll
    // would look again).
    SDL_PumpEvents();
    while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
        switch (event.type) {
            case SDL_QUIT:
                closed_ = true;
                break;
            case SDL_KEYDOWN:
            case SDL_KEYUP:
                key(event.key, now, at(event.key.timestamp));
                break;
            case SDL_CONTROLLERDEVICEADDED:
                padAdded(event.cdevice.which);
                break;
            case SDL_CONTROLLERDEVICEREMOVED:
                padRemoved(event.cdevice.which, now, at(event.cdevice.timestamp));
                break;
            case SDL_CONTROLLERBUTTONDOWN:
            case SDL_CONTROLLERBUTTONUP:
                if (event.cbutton.button < std::size(kPadButtons))
                    padControl(event.cbutton.which, kPadButtons[event.cbutton.button],
                               event.type == SDL_CONTROLLERBUTTONDOWN, now,
                               at(event.cbutton.timestamp));
                break;
            case SDL_CONTROLLERAXISMOTION:
                padAxis(event.caxis.which, event.caxis.axis, event.caxis.value, now,
                        at(event.caxis.timestamp));
                break;
            case SDL_WINDOWEVENT:
                switch (event.window.event) {
                    case SDL_WINDOWEVENT_FOCUS_LOST:
                        releaseHeld(now, real);
                        if (options_.pauseOnFocusLoss) pauseForFocus(now, real);
                        break;
                    case SDL_WINDOWEVENT_EXPOSED:
                    case SDL_WINDOWEVENT_SIZE_CHANGED:
                    case SDL_WINDOWEVENT_RESTORED:
                        needsDraw_ = true;
                        break;
                    default:
                        break;
                }
                break;
            case SDL_RENDER_TARGETS_RESET:
                needsDraw_ = true;
                break;
            case SDL_RENDER_DEVICE_RESET:
                dropTextures();
                needsDraw_ = true;
                break;
            default:
                break;
        }
    }
    if (needsDraw_ && presentedAny_) draw();
    if (closed_) throw RunEnd{0, "window-closed"};
}

void SdlHost::key(const SDL_KeyboardEvent& event, Nanos now, Nanos real) {
    // The PC makes its own typematic repeat, of every key held.
    if (event.repeat) return;
    SDL_Scancode code = event.keysym.scancode;
    bool down = event.type == SDL_KEYDOWN;
    // The PC key at this place; F11 and F12 are the window's unless the
    // player mapped them to a key of the game.
    std::optional<KeyEvent> place = pcKeyEvent(code, true, 0);
    if (code == SDL_SCANCODE_F11) place = keyByName("F11");
    if (code == SDL_SCANCODE_F12) place = keyByName("F12");
    if (!place) return;
    if (isWindowKey(code) && !options_.keys.mapped(*place)) {
        if (down && code == SDL_SCANCODE_F11) toggleFullscreen();
        if (down && code == SDL_SCANCODE_F12) screenshot();
        return;
    }
    // A key that went down before the window had it is not the PC's to release.
    if (down == held_[code]) return;
    held_[code] = down;
    press(options_.keys.key(*place), down, now, real);
}

// One host key or pad control going down or up, as the PC key it gives.
// Pause sends its one press and has no release.
void SdlHost::press(const std::optional<KeyEvent>& pcKey, bool down, Nanos now, Nanos real) {
    if (!pcKey) return;
    KeyEvent event = *pcKey;
    event.down = down;
    if (event.pause) {
        if (down) queue(event, now, real);
        return;
    }
    if (pcHeld_.change(event, down)) queue(event, now, real);
}

void SdlHost::queue(KeyEvent event, Nanos now, Nanos real) {
    event.time = pacer_.eventTime(real, now, lastEventTime_);
    lastEventTime_ = event.time;
    pending_.push_back(event);
}

void SdlHost::releaseHeld(Nanos now, Nanos real) {
    for (int code = 0; code < SDL_NUM_SCANCODES; ++code) {
        if (!held_[code]) continue;
        SDL_Keysym keysym{};
        keysym.scancode = static_cast<SDL_Scancode>(code);
        SDL_KeyboardEvent up{};
        up.type = SDL_KEYUP;
        up.keysym = keysym;
        key(up, now, real);
    }
    for (auto& [id, pad] : pads_)
        for (std::size_t c = 0; c < kPadControls; ++c)
            if (pad.held[c]) padControl(id, static_cast<PadControl>(c), false, now, real);
}

// The player went to another window: the game waits for him, as if he had
// pressed Pause, unless it waits already or the command shell has the keys
// (a Pause there would hold the shell, which runs on).
void SdlHost::pauseForFocus(Nanos now, Nanos real) {
    if (frame_ == nullptr || frame_->keyboard.paused || frame_->keyboard.shell) return;
    for (const KeyEvent& e : pending_)
        if (e.pause) return;  // one on its way already
    press(keyByName("Pause"), true, now, real);
}

void SdlHost::showLights(const Frame& frame) {
    const KeyboardLights& lights = frame.keyboard;
    if (lights.capsLock == titleLights_.capsLock && lights.numLock == titleLights_.numLock) return;
    titleLights_ = lights;
    // X takes a UTF-8 title for what it is only in a UTF-8 locale; the
    // program's own stays "C", so that no number is ever written otherwise.
    const std::string ctype = std::setlocale(LC_CTYPE, nullptr);
    const bool utf8 = std::setlocale(LC_CTYPE, "C.UTF-8") != nullptr;
    SDL_SetWindowTitle(window_, windowTitle(lights, options_.titleNote).c_str());
    if (utf8) std::setlocale(LC_CTYPE, ctype.c_str());
}

// ---- gamepads ----

void SdlHost::padAdded(int device) {
    SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(device);
    if (id < 0 || pads_.contains(id)) return;
    if (SDL_GameController* controller = SDL_GameControllerOpen(device))
        pads_[SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller))].controller =
            controller;
}

// A pad pulled out lets go of everything it held.
void SdlHost::padRemoved(SDL_JoystickID id, Nanos now, Nanos real) {
    auto it = pads_.find(id);
    if (it == pads_.end()) return;
    for (std::size_t c = 0; c < kPadControls; ++c)
        if (it->second.held[c]) padControl(id, static_cast<PadControl>(c), false, now, real);
    SDL_GameControllerClose(it->second.controller);
    pads_.erase(it);
}

void SdlHost::padControl(SDL_JoystickID id, PadControl control, bool down, Nanos now, Nanos real) {
    auto it = pads_.find(id);
    if (it == pads_.end()) return;
    bool& held = it->second.held[static_cast<std::size_t>(control)];
    if (held == down) return;
    held = down;
    press(options_.keys.pad(control), down, now, real);
}

// A stick's axis is two controls, one each way; a trigger is one.
void SdlHost::padAxis(SDL_JoystickID id, int axis, int value, Nanos now, Nanos real) {
    auto it = pads_.find(id);
    if (it == pads_.end()) return;
    const auto push = [&](PadControl control, int travel) {
        const bool held = it->second.held[static_cast<std::size_t>(control)];
        if (!held && travel >= kAxisPress) padControl(id, control, true, now, real);
        if (held && travel < kAxisRelease) padControl(id, control, false, now, real);
    };
    switch (axis) {
        case SDL_CONTROLLER_AXIS_LEFTX:
            push(PadControl::StickLeft, -value);
            push(PadControl::StickRight, value);
            break;
        case SDL_CONTROLLER_AXIS_LEFTY:
            push(PadControl::StickUp, -value);
            push(PadControl::StickDown, value);
            break;
        case SDL_CONTROLLER_AXIS_TRIGGERLEFT:
            push(PadControl::LeftTrigger, value);
            break;
        case SDL_CONTROLLER_AXIS_TRIGGERRIGHT:
            push(PadControl::RightTrigger, value);
            break;
        default:
            break;
    }
}

void SdlHost::deliverDue(Nanos upTo, std::vector<KeyEvent>& events) {
    while (!pending_.empty() && pending_.front().time <= upTo) {
        events.push_back(pending_.front());
        pending_.pop_front();
    }
}

}  // namespace host::sdl
