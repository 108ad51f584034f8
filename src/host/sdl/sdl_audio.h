#pragma once
// The speaker through an SDL audio device: 48 kHz mono, a small buffer, the
// tone timeline rendered a fixed delay behind machine time.
#include <SDL2/SDL_audio.h>

#include <atomic>
#include <cstdint>

#include "host/audio_render.h"
#include "host/host.h"
#include "host/sdl/sdl_pacing.h"

namespace host {

// What the game thread publishes for the audio thread: machine time minus
// real time, or kNotPacing before machine time has met real time.
constexpr Nanos kNotPacing = INT64_MIN;

class SdlAudio {
  public:
    // Opens the default device. Without one it falls back to SDL's silent
    // "dummy" driver, which keeps the same timing, and says so on stderr.
    // `volume` scales the output, 1 = the normal level.
    SdlAudio(const std::atomic<Nanos>& machineMinusReal, float volume);
    ~SdlAudio();
    SdlAudio(const SdlAudio&) = delete;
    SdlAudio& operator=(const SdlAudio&) = delete;

    void tone(const ToneSpan& span);
    void cut(Nanos at);

  private:
    static void SDLCALL callback(void* self, Uint8* stream, int length);
    void fill(std::int16_t* out, int count);
    bool open();

    const std::atomic<Nanos>& machineMinusReal_;
    SDL_AudioDeviceID device_ = 0;
    // Owned by the audio thread while the device runs; the game thread
    // touches it only with the device locked.
    AudioRenderer renderer_;
    AudioClock clock_;
};

}  // namespace host
