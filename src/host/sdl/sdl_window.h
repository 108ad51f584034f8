#pragma once
// The window host's one object, shared by the files that make it up: the
// window and its pacing (sdl_host.cpp), the keys, window events and pads
// (sdl_input.cpp) and the picture (sdl_picture.cpp: through SDL's renderer,
// or drawn straight into the window's own pixels).
#include <SDL2/SDL.h>

#include <array>
#include <atomic>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/frame.h"
#include "host/host.h"
#include "host/key_map.h"
#include "host/render.h"
#include "host/sdl/sdl_audio.h"
#include "host/sdl/sdl_geometry.h"
#include "host/sdl/sdl_host.h"
#include "host/sdl/sdl_pacing.h"
#include "host/sdl/window_scaler.h"
#include "host/window_title.h"

namespace host::sdl {

// A resting window still looks around this often. Nothing else wakes it for
// a stop signal (SDL's wait sleeps through one), and SDL hands over a change
// of keyboard focus only at a pump some 200 ms after it came, so a waiting
// game lets go of its keys and pauses at most this late when the player
// switches away (a key held down wakes it far more often: its repeats).
constexpr Nanos kLongestRest = 1000 * kMillisecond;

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
    bool waitsWhole() const override { return true; }
    void tone(const ToneSpan& span) override;
    void cut(Nanos at) override;
    Nanos realTimeNow(Nanos now) override;
    void finalFrame(const Frame& frame) override;

  private:
    void reach(Nanos now, Nanos real, Nanos maxBehind = kMaxBehind);
    Nanos restUntil(Nanos restEnd, Nanos real) const;
    void restDevices(Nanos real, Nanos restEnd);
    void startPads();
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
    void drawSurface(int first, int count);
    bool showsSomething() const;
    void dropTextures();
    void toggleFullscreen();
    void screenshot() const;
    static bool sleep(Nanos real);

    SdlOptions options_;
    SDL_Window* window_ = nullptr;
    // No GPU to draw with: the window's own pixels, and no renderer.
    bool ownPixels_ = false;
    WindowScaler scaler_;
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
    PcKeyHolders pcHeld_;  // by the host's keys and the pads' controls
    struct Pad {
        SDL_GameController* controller = nullptr;
        std::array<bool, kPadControls> held{};
    };
    std::map<SDL_JoystickID, Pad> pads_;
    KeyboardLights titleLights_;  // what the title says
    bool closed_ = false;
    bool audioOpened_ = false;
    // The pads come up once the game shows something (or a second after
    // the window opened, real time): the first picture does not wait for them.
    bool padsStarted_ = false;
    Nanos padsAt_ = 0;
};

}  // namespace host::sdl
