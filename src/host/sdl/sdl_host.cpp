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
#include "host/sdl/sdl_display.h"
#include "host/sdl/sdl_geometry.h"
#include "host/sdl/sdl_keymap.h"
#include "host/sdl/sdl_pacing.h"
#include "host/sdl/sdl_window.h"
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

// SDL's own choice of renderer (OpenGL, as a rule) where it runs on a GPU;
// a render driver the player chose (SDL_RENDER_DRIVER) as chosen. Elsewhere
// none (null): where SDL would draw in software anyway (no GPU, OpenGL only
// a software rasteriser such as llvmpipe, or acceleration switched off with
// SDL_FRAMEBUFFER_ACCELERATION=0) the picture goes straight into the
// window's own pixels. Then only the rows that changed are drawn and handed
// to the display, where SDL's software renderer copies the whole window
// twice on every present (once itself, once more the display server).
SDL_Renderer* createRenderer(SDL_Window* window) {
    if (SDL_GetHint(SDL_HINT_RENDER_DRIVER) != nullptr)
        return SDL_CreateRenderer(window, -1, SDL_RENDERER_TARGETTEXTURE);
    if (SDL_GetHintBoolean(SDL_HINT_FRAMEBUFFER_ACCELERATION, SDL_TRUE) && gpuPresent()) {
        SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_TARGETTEXTURE);
        if (renderer != nullptr && !softwareGl(renderer)) return renderer;
        if (renderer != nullptr) SDL_DestroyRenderer(renderer);
    }
    // The window's pixels go to the display as they are: left to itself SDL
    // would hand them to OpenGL again to put them on the screen.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    return nullptr;
}

// The window's own pixels are drawn as 0x00RRGGBB words, the renderer's
// format; a display of another depth gets SDL's software renderer instead.
bool ownPixelsUsable(SDL_Window* window) {
    const SDL_Surface* surface = SDL_GetWindowSurface(window);
    return surface != nullptr && (surface->format->format == SDL_PIXELFORMAT_RGB888 ||
                                  surface->format->format == SDL_PIXELFORMAT_ARGB8888);
}

// A busy game is called back this often (machine time) to pace it and to take
// the keys: a key waits at most this long, half a displayed frame. (With 2 ms
// it was 500 calls a second, and an idle level took twice the CPU.) A game
// that waits is not called back: the wait sleeps in one piece until what is
// due (its end, a picture, a typematic repeat) or until a key, which is taken
// the moment it comes, with the time it was pressed.
constexpr Nanos kSyncInterval = 8 * kMillisecond;
// Closing the sound device waits for its thread to wake (10 to 20 ms): it
// rests only in a wait with that much time to spare.
constexpr Nanos kAudioCloseRoom = 50 * kMillisecond;
// The pads come up at the latest this long after the window, if the game
// has shown nothing by then.
constexpr Nanos kPadsLatest = 1000 * kMillisecond;
// The shell polls its pseudo-terminal at its own pace; only a gap longer than
// this (a suspended laptop) makes machine time stop following real time there.
constexpr Nanos kShellMaxBehind = 1000 * kMillisecond;

}  // namespace

namespace sdl {

SdlHost::SdlHost(const SdlOptions& options) : options_(options) {
    // Only drivers that show something: left to itself SDL falls back to an
    // invisible offscreen window when there is no display. Each system's SDL
    // knows only its own (Windows has "windows"). SDL_VIDEODRIVER in the
    // environment still wins.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11,wayland,KMSDRM,windows");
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
    window_ = SDL_CreateWindow(windowTitle({}, options_.titleNote).c_str(), SDL_WINDOWPOS_CENTERED,
                               SDL_WINDOWPOS_CENTERED, 640 * scale, 480 * scale, flags);
    if (window_ == nullptr) {
        SdlError error("cannot open the window");
        SDL_Quit();
        throw error;
    }
    watchDisplayLoss(window_);
    SDL_SetWindowMinimumSize(window_, 320, 240);
    if (options_.fullscreen) SDL_ShowCursor(SDL_DISABLE);
    // Presents are paced by the host, at the display's refresh rate at most;
    // waiting for the vertical blank here would stall machine time instead.
    renderer_ = createRenderer(window_);
    ownPixels_ = renderer_ == nullptr && ownPixelsUsable(window_);
    if (renderer_ == nullptr && !ownPixels_)
        renderer_ =
            SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE | SDL_RENDERER_TARGETTEXTURE);
    if (renderer_ == nullptr && !ownPixels_) {
        SdlError error("cannot draw in the window");
        SDL_DestroyWindow(window_);
        SDL_Quit();
        throw error;
    }
    // Black until the first frame. Presenting once now also matters: a window
    // resized before its first present is otherwise drawn at its first size.
    if (ownPixels_) {
        SDL_Surface* surface = SDL_GetWindowSurface(window_);
        SDL_FillRect(surface, nullptr, 0);
        SDL_UpdateWindowSurface(window_);
    } else {
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        SDL_RenderClear(renderer_);
        SDL_RenderPresent(renderer_);
    }
    SDL_DisplayMode display{};
    int hz = 60;
    if (SDL_GetCurrentDisplayMode(std::max(0, SDL_GetWindowDisplayIndex(window_)), &display) == 0 &&
        display.refresh_rate > 0)
        hz = display.refresh_rate;
    refreshInterval_ = 1'000'000'000 / hz;
    // Keys are keys here; no input method composes text out of them.
    SDL_StopTextInput();
    padsAt_ = realNow() + kPadsLatest;
}

// Pads plugged in now arrive as added devices at the next pump, like those
// plugged in later. Without the subsystem the keyboard still plays.
void SdlHost::startPads() {
    padsStarted_ = true;
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0)
        std::fprintf(stderr, "marlovex: no gamepads (%s)\n", SDL_GetError());
}

SdlHost::~SdlHost() {
    audio_.reset();
    // The window, its renderer and the pads go with the process.
    if (displayLost()) return;
    for (auto& [id, pad] : pads_) SDL_GameControllerClose(pad.controller);
    dropTextures();
    if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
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
// millisecond on the clock.) Never longer than kLongestRest. True when an
// event ended it.
bool SdlHost::sleep(Nanos real) {
    if (real < kMillisecond) {
        std::this_thread::sleep_for(std::chrono::nanoseconds(std::max<Nanos>(real, 0)));
        return false;
    }
    Nanos ms = std::min(real, kLongestRest) / kMillisecond;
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
    if (!padsStarted_ && real >= padsAt_) startPads();
    deliverDue(now, events);
    Nanos next = now + kSyncInterval;
    return pending_.empty() ? next : std::min(next, pending_.front().time);
}

// What the window's own devices need done by real time `restEnd`, the end
// of the rest ahead: the pads started when their time has come, the sound
// device closed after its second of silence.
void SdlHost::restDevices(Nanos real, Nanos restEnd) {
    if (!padsStarted_ && real >= padsAt_) startPads();
    if (audio_ && pacer_.machineAt(real) >= audio_->restFrom() && restEnd - real >= kAudioCloseRoom)
        audio_->rest();
}

// The real time until which nothing of the window's own is due (from
// `real`), for a wait that would otherwise rest until `restEnd`.
Nanos SdlHost::restUntil(Nanos restEnd, Nanos real) const {
    if (presentDue(*frame_)) restEnd = std::min(restEnd, std::max(nextPresent_, real));
    if (!padsStarted_) restEnd = std::min(restEnd, std::max(padsAt_, real));
    if (audio_) {
        const Nanos from = audio_->restFrom();
        if (from != kNever && pacer_.realAt(from) > real)
            restEnd = std::min(restEnd, pacer_.realAt(from));
    }
    return restEnd;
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
        // A stop (a signal, the display lost) is acted on by the caller.
        if (stopSignal() != 0) return now;
        presentIfDue(frame, real);
        const Nanos end = deadline == kNever ? kNever : pacer_.realAt(deadline);
        restDevices(real, end);
        sleep(restUntil(end, real) - real);
        real = realNow();
    }
}

Nanos SdlHost::realTimeNow(Nanos now) {
    Nanos real = realNow();
    reach(now, real, kShellMaxBehind);
    return std::max(now, pacer_.machineAt(real));
}

// ---- the speaker ----

// The sound device opens with the first tone, not with the window: opening it
// can take a good part of a tenth of a second, and the opening's pictures
// should not wait for it. After a second of silence it rests, and the next
// tone opens it again. Machine time stands still while it opens; it goes on
// from where it was, so that the tone is heard from its start.
void SdlHost::tone(const ToneSpan& span) {
    if (!audioOpened_ && !options_.mute && span.frequency != 0) {
        audioOpened_ = true;
        audio_ = std::make_unique<SdlAudio>(machineMinusReal_, options_.volumePercent / 100.0f);
        reach(span.start, realNow(), 0);
    }
    if (audio_ && audio_->tone(span)) reach(span.start, realNow(), 0);
}

void SdlHost::cut(Nanos at) {
    if (audio_) audio_->cut(at);
}

}  // namespace sdl

std::unique_ptr<Host> makeSdlHost(const SdlOptions& options) {
    return std::make_unique<sdl::SdlHost>(options);
}

}  // namespace host
