#include "host/sdl/sdl_host.h"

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
#include "host/stop_signal.h"
#include "host/window_title.h"

namespace host {

namespace {

// True when the renderer draws through OpenGL on a software rasteriser.
bool softwareGl(SDL_Renderer* renderer) {
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(renderer, &info) != 0 || info.name == nullptr) return false;
    if (std::string_view(info.name).find("opengl") == std::string_view::npos) return false;
    using GetString = const unsigned char* (*)(unsigned int);
    auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    if (getString == nullptr) return false;
    const unsigned char* name = getString(0x1F01);  // GL_RENDERER
    if (name == nullptr) return false;
    const std::string_view gl(reinterpret_cast<const char*>(name));
    return gl.find("llvmpipe") != std::string_view::npos ||
           gl.find("softpipe") != std::string_view::npos ||
           gl.find("Software") != std::string_view::npos;
}

// A GPU shows itself as a render node. Without one, OpenGL can only be a
// software rasteriser, and finding that out costs a tenth of a second at start.
bool gpuPresent() {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", error))
        if (entry.path().filename().string().starts_with("renderD")) return true;
    return false;
}

// SDL's own choice of renderer (OpenGL, as a rule) where it runs on a GPU.
// OpenGL on a software rasteriser (llvmpipe) costs several times the CPU of
// SDL's software renderer for our one scaled texture, so that one is taken
// there, unless the player chose a driver himself.
SDL_Renderer* createRenderer(SDL_Window* window) {
    const bool chosen = SDL_GetHint(SDL_HINT_RENDER_DRIVER) != nullptr;
    if (chosen || gpuPresent()) {
        SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_TARGETTEXTURE);
        if (renderer == nullptr || chosen || !softwareGl(renderer)) return renderer;
        SDL_DestroyRenderer(renderer);
    }
    // Its picture goes to the window as it is: left to itself SDL would hand
    // it to OpenGL again to put it on the screen.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    return SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE | SDL_RENDERER_TARGETTEXTURE);
}

// A busy game is called back this often (machine time) to pace it and to take
// the keys: a key waits at most this long, half a displayed frame, and a
// game that sleeps between calls wakes about 125 times a second (with 2 ms it
// was 500, and an idle level took twice the CPU). A key that comes while the
// game waits is taken at the end of the slice of the wait it came in, with
// the time it was pressed.
constexpr Nanos kSyncInterval = 8 * kMillisecond;
// The shell polls its pseudo-terminal at its own pace; only a gap longer than
// this (a suspended laptop) makes machine time stop following real time there.
constexpr Nanos kShellMaxBehind = 1000 * kMillisecond;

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

struct SdlError : std::runtime_error {
    explicit SdlError(const std::string& what)
        : std::runtime_error("marlovex: " + what + " (" + SDL_GetError() + ")") {}
};

class SdlHost final : public Host {
  public:
    explicit SdlHost(const SdlOptions& options);
    ~SdlHost() override;
    SdlHost(const SdlHost&) = delete;
    SdlHost& operator=(const SdlHost&) = delete;

    Nanos sync(Nanos now, const Frame& frame, std::vector<KeyEvent>& events) override;
    Nanos wait(Nanos now, Nanos deadline, const Frame& frame,
               std::vector<KeyEvent>& events) override;
    void tone(const ToneSpan& span) override;
    void cut(Nanos at) override;
    Nanos realTimeNow(Nanos now) override;
    void finalFrame(const Frame& frame) override;

  private:
    void reach(Nanos now, Nanos real, Nanos maxBehind = kMaxBehind);
    void pump(Nanos now);
    void key(const SDL_KeyboardEvent& event, Nanos now, Nanos real);
    void press(const std::optional<KeyEvent>& pcKey, bool down, Nanos now, Nanos real);
    void queue(KeyEvent event, Nanos now, Nanos real);
    void releaseHeld(Nanos now, Nanos real);
    void pauseForFocus(Nanos now, Nanos real);
    void showLights(const Frame& frame);
    void padAdded(int device);
    void padRemoved(SDL_JoystickID id, Nanos now, Nanos real);
    void padControl(SDL_JoystickID id, PadControl control, bool down, Nanos now, Nanos real);
    void padAxis(SDL_JoystickID id, int axis, int value, Nanos now, Nanos real);
    void deliverDue(Nanos upTo, std::vector<KeyEvent>& events);
    bool presentDue(const Frame& frame) const;
    void presentIfDue(const Frame& frame, Nanos real);
    void present(const Frame& frame);
    void draw();
    void dropTextures();
    void toggleFullscreen();
    void screenshot() const;
    static bool sleep(Nanos real);

    SdlOptions options_;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* picture_ = nullptr;    // the rendered frame, one texel a pixel
    SDL_Texture* prescaled_ = nullptr;  // the frame at whole multiples
    Size prescaledSize_;
    FrameRenderer shown_;           // what is on display
    const Frame* frame_ = nullptr;  // the machine's screen, as last handed over
    bool needsDraw_ = false;

    bool presentedAny_ = false;
    std::uint64_t presentedGeneration_ = 0;
    Nanos nextPresent_ = 0;  // real time
    Nanos refreshInterval_ = 0;

    Pacer pacer_;
    std::atomic<Nanos> machineMinusReal_{kNotPacing};
    std::unique_ptr<SdlAudio> audio_;

    std::deque<KeyEvent> pending_;  // stamped, not yet due
    Nanos lastEventTime_ = 0;
    std::array<bool, SDL_NUM_SCANCODES> held_{};
    // How many host keys and pad controls hold each PC key down: it goes
    // down with the first and up with the last.
    std::array<int, KeyMap::kKeyIndices> pcHeld_{};
    struct Pad {
        SDL_GameController* controller = nullptr;
        std::array<bool, kPadControls> held{};
    };
    std::map<SDL_JoystickID, Pad> pads_;
    KeyboardLights titleLights_;  // what the title says
    bool closed_ = false;
    bool audioOpened_ = false;
};

SdlHost::SdlHost(const SdlOptions& options) : options_(options) {
    // Only drivers that show something: left to itself SDL falls back to an
    // invisible offscreen window when there is no display. SDL_VIDEODRIVER in
    // the environment still wins.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11,wayland,KMSDRM");
    // SIGINT and SIGTERM are the program's (stop_signal.h): SDL's own
    // handlers would make them a closed window, seen only when the events
    // are next looked at.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::string reason = SDL_GetError();
        SDL_Quit();
        throw std::runtime_error("marlovex: no display (" + reason + "); run with --headless");
    }
    SDL_Rect usable{0, 0, 640, 480};
    SDL_GetDisplayUsableBounds(0, &usable);
    const int scale = windowScale(options_.scale, {usable.w, usable.h});
    if (scale < options_.scale)
        std::fprintf(stderr, "marlovex: --scale %d does not fit the screen (%d x %d); using %d\n",
                     options_.scale, usable.w, usable.h, scale);
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options_.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    window_ = SDL_CreateWindow("MARLOVEX", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               640 * scale, 480 * scale, flags);
    if (window_ == nullptr) {
        SdlError error("cannot open the window");
        SDL_Quit();
        throw error;
    }
    SDL_SetWindowMinimumSize(window_, 320, 240);
    if (options_.fullscreen) SDL_ShowCursor(SDL_DISABLE);
    // Presents are paced by the host, at the display's refresh rate at most;
    // waiting for the vertical blank here would stall machine time instead.
    renderer_ = createRenderer(window_);
    if (renderer_ == nullptr) {
        SdlError error("cannot draw in the window");
        SDL_DestroyWindow(window_);
        SDL_Quit();
        throw error;
    }
    // Black until the first frame. Presenting once now also matters: a window
    // resized before its first present is otherwise drawn at its first size.
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    SDL_RenderPresent(renderer_);
    SDL_DisplayMode display{};
    int hz = 60;
    if (SDL_GetCurrentDisplayMode(std::max(0, SDL_GetWindowDisplayIndex(window_)), &display) == 0 &&
        display.refresh_rate > 0)
        hz = display.refresh_rate;
    refreshInterval_ = 1'000'000'000 / hz;
    // Keys are keys here; no input method composes text out of them.
    SDL_StopTextInput();
    // Pads plugged in now arrive as added devices at the first pump, like
    // those plugged in later. Without the subsystem the keyboard still plays.
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0)
        std::fprintf(stderr, "marlovex: no gamepads (%s)\n", SDL_GetError());
}

SdlHost::~SdlHost() {
    audio_.reset();
    for (auto& [id, pad] : pads_) SDL_GameControllerClose(pad.controller);
    dropTextures();
    SDL_DestroyRenderer(renderer_);
    SDL_DestroyWindow(window_);
    SDL_Quit();
}

// ---- pacing ----

void SdlHost::reach(Nanos now, Nanos real, Nanos maxBehind) {
    pacer_.reach(now, real, maxBehind);
    machineMinusReal_.store(pacer_.offset(), std::memory_order_release);
}

// For `real`, or until the first event: a key is taken as it comes, not at
// the end of the rest. (Waiting on the display's connection is one poll of
// its socket; the whole milliseconds are slept on it, the rest of a
// millisecond on the clock.) Never much longer than a quarter second: SDL
// holds back a change of keyboard focus for a moment and hands it over only
// at a later pump, and a waiting game should still let go of its keys when
// the player switches away. True when an event ended it.
bool SdlHost::sleep(Nanos real) {
    if (real < kMillisecond) {
        std::this_thread::sleep_for(std::chrono::nanoseconds(std::max<Nanos>(real, 0)));
        return false;
    }
    Nanos ms = std::min<Nanos>(real / kMillisecond, 250);
    return SDL_WaitEventTimeout(nullptr, static_cast<int>(ms)) == 1;
}

// The display is looked at once a call: after the sleep when the machine is
// ahead of real time, at once when it is not.
Nanos SdlHost::sync(Nanos now, const Frame& frame, std::vector<KeyEvent>& events) {
    frame_ = &frame;
    showLights(frame);
    Nanos real = realNow();
    reach(now, real);
    for (Nanos rest; (rest = pacer_.sleepBefore(now, real)) > 0;) {
        presentIfDue(frame, real);
        if (presentDue(frame)) rest = std::min(rest, std::max<Nanos>(nextPresent_ - real, 0));
        const bool woken = sleep(rest);
        real = realNow();
        if (woken) break;
    }
    pump(now);
    presentIfDue(frame, real);
    deliverDue(now, events);
    Nanos next = now + kSyncInterval;
    return pending_.empty() ? next : std::min(next, pending_.front().time);
}

Nanos SdlHost::wait(Nanos now, Nanos deadline, const Frame& frame, std::vector<KeyEvent>& events) {
    frame_ = &frame;
    showLights(frame);
    Nanos real = realNow();
    reach(now, real);
    auto reached = [&] {
        return deadline != kNever && pacer_.machineAt(real) >= deadline - kMillisecond;
    };
    // The display is looked at after each sleep, and before going back when
    // there was none.
    for (bool look = reached();; look = true) {
        if (look) pump(now);
        if (!pending_.empty() && pending_.front().time <= deadline) {
            Nanos at = std::max(now, pending_.front().time);
            deliverDue(at, events);
            return at;
        }
        if (reached()) return deadline;
        presentIfDue(frame, real);
        Nanos rest = deadline == kNever ? kNever : pacer_.realAt(deadline) - real;
        if (presentDue(frame)) rest = std::min(rest, std::max<Nanos>(nextPresent_ - real, 0));
        sleep(rest);
        real = realNow();
    }
}

Nanos SdlHost::realTimeNow(Nanos now) {
    Nanos real = realNow();
    reach(now, real, kShellMaxBehind);
    return std::max(now, pacer_.machineAt(real));
}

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
    int& holders = pcHeld_[KeyMap::index(event)];
    if (down ? holders++ == 0 : holders > 0 && --holders == 0) queue(event, now, real);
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
    SDL_SetWindowTitle(window_, windowTitle(lights).c_str());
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

// ---- the picture ----

bool SdlHost::presentDue(const Frame& frame) const {
    return !presentedAny_ || frame.generation != presentedGeneration_;
}

void SdlHost::presentIfDue(const Frame& frame, Nanos real) {
    if (!presentDue(frame) || real < nextPresent_) return;
    const bool first = !presentedAny_;
    present(frame);
    // Keeps the long-run rate at the refresh rate even though the checks come
    // at the machine's pace, and never two presents closer than half a frame.
    // The first picture is as a rule the black of a mode just set: the one
    // after it goes up without waiting.
    nextPresent_ =
        first ? real : std::max(nextPresent_ + refreshInterval_, real + refreshInterval_ / 2);
}

void SdlHost::present(const Frame& frame) {
    const FrameRenderer::Rows rows = shown_.update(frame);
    const Image& image = shown_.image();
    presentedAny_ = true;
    presentedGeneration_ = frame.generation;
    int w = 0, h = 0;
    if (picture_ != nullptr) SDL_QueryTexture(picture_, nullptr, nullptr, &w, &h);
    if (w != image.width || h != image.height) {
        dropTextures();  // draw() makes the texture anew from the whole picture
    } else if (rows.count > 0) {
        const SDL_Rect changed{0, rows.first, image.width, rows.count};
        SDL_UpdateTexture(picture_, &changed,
                          &image.rgb[static_cast<std::size_t>(rows.first) * image.width],
                          image.width * 4);
    } else if (!needsDraw_) {
        return;  // the same picture as on display
    }
    draw();
}

void SdlHost::draw() {
    needsDraw_ = false;
    const Image& image = shown_.image();
    Size picture{image.width, image.height};
    if (picture.width <= 0 || picture.height <= 0) return;  // nothing shown yet
    if (picture_ == nullptr) {
        // 0x00RRGGBB in a 32-bit word, as the renderer writes it.
        picture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                     picture.width, picture.height);
        if (picture_ == nullptr) throw SdlError("cannot draw in the window");
        SDL_UpdateTexture(picture_, nullptr, image.rgb.data(), image.width * 4);
    }
    Size output;
    SDL_GetRendererOutputSize(renderer_, &output.width, &output.height);
    Placement place = placeScreen(output, picture, options_.integerScaling);
    const SDL_Rect dst{place.x, place.y, place.width, place.height};
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    // The black around the picture; a picture that fills the window covers
    // every pixel of the last one.
    const bool border =
        place.x > 0 || place.y > 0 || place.width < output.width || place.height < output.height;
    if (place.prescaleX == 1 && place.prescaleY == 1) {
        // No whole multiple to make first: the picture goes to the window as
        // it is, without the extra copy.
        SDL_SetTextureScaleMode(picture_,
                                place.linear ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
        if (border) SDL_RenderClear(renderer_);
        SDL_RenderCopy(renderer_, picture_, nullptr, &dst);
        SDL_RenderPresent(renderer_);
        return;
    }
    SDL_SetTextureScaleMode(picture_, SDL_ScaleModeNearest);
    Size prescaled{picture.width * place.prescaleX, picture.height * place.prescaleY};
    if (prescaled_ != nullptr && !(prescaled == prescaledSize_)) {
        SDL_DestroyTexture(prescaled_);
        prescaled_ = nullptr;
    }
    if (prescaled_ == nullptr) {
        prescaled_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_TARGET,
                                       prescaled.width, prescaled.height);
        if (prescaled_ == nullptr) throw SdlError("cannot draw in the window");
        prescaledSize_ = prescaled;
    }
    SDL_SetTextureScaleMode(prescaled_, place.linear ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
    SDL_SetRenderTarget(renderer_, prescaled_);
    SDL_RenderCopy(renderer_, picture_, nullptr, nullptr);
    SDL_SetRenderTarget(renderer_, nullptr);
    if (border) SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, prescaled_, nullptr, &dst);
    SDL_RenderPresent(renderer_);
}

void SdlHost::dropTextures() {
    if (picture_ != nullptr) SDL_DestroyTexture(picture_);
    if (prescaled_ != nullptr) SDL_DestroyTexture(prescaled_);
    picture_ = prescaled_ = nullptr;
}

void SdlHost::finalFrame(const Frame& frame) {
    frame_ = &frame;
    present(frame);
    SDL_Event event;
    // Woken now and then to see whether a stop signal came.
    while (stopSignal() == 0) {
        if (!SDL_WaitEventTimeout(&event, 100)) continue;
        switch (event.type) {
            case SDL_QUIT:
                return;
            case SDL_KEYDOWN:
                if (event.key.repeat) break;
                if (event.key.keysym.scancode == SDL_SCANCODE_F11) {
                    toggleFullscreen();
                } else if (event.key.keysym.scancode == SDL_SCANCODE_F12) {
                    screenshot();
                } else {
                    return;
                }
                break;
            case SDL_WINDOWEVENT:
                draw();
                break;
            case SDL_RENDER_DEVICE_RESET:
                dropTextures();
                draw();
                break;
            default:
                break;
        }
    }
}

void SdlHost::toggleFullscreen() {
    bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) ==
                SDL_WINDOW_FULLSCREEN_DESKTOP;
    SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    SDL_ShowCursor(full ? SDL_ENABLE : SDL_DISABLE);
    needsDraw_ = true;
}

// The screen as it stands, at its own size, into the current directory.
void SdlHost::screenshot() const {
    if (frame_ == nullptr) return;  // before the machine has shown anything
    std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    std::string name = std::string("marlovex-") + stamp + ".png";
    for (int n = 2; std::filesystem::exists(name); ++n)
        name = std::string("marlovex-") + stamp + "-" + std::to_string(n) + ".png";
    try {
        Image image;
        renderFrame(*frame_, image);
        writePng(name, image);
        std::fprintf(stderr, "marlovex: screenshot %s\n", name.c_str());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "marlovex: no screenshot: %s\n", e.what());
    }
}

// ---- the speaker ----

// The sound device opens with the first tone, not with the window: opening it
// can take a good part of a tenth of a second, and the opening's pictures
// should not wait for it. Machine time stands still meanwhile; it goes on
// from where it was, so that the tone is heard from its start.
void SdlHost::tone(const ToneSpan& span) {
    if (!audioOpened_ && !options_.mute) {
        audioOpened_ = true;
        audio_ = std::make_unique<SdlAudio>(machineMinusReal_, options_.volumePercent / 100.0f);
        reach(span.start, realNow(), 0);
    }
    if (audio_) audio_->tone(span);
}

void SdlHost::cut(Nanos at) {
    if (audio_) audio_->cut(at);
}

}  // namespace

std::unique_ptr<Host> makeSdlHost(const SdlOptions& options) {
    return std::make_unique<SdlHost>(options);
}

}  // namespace host
