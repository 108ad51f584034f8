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

// After a second with nothing sounding the device is closed, so that no audio
// thread wakes a hundred times a second to play silence; the next tone opens
// it again.
constexpr Nanos kAudioRestAfter = 1000 * kMillisecond;

class SdlAudio {
  public:
    // Opens the default device. Without one it falls back to SDL's silent
    // "dummy" driver, which keeps the same timing, and says so on stderr.
    // `volume` scales the output, 1 = the normal level.
    SdlAudio(const std::atomic<Nanos>& machineMinusReal, float volume);
    ~SdlAudio();
    SdlAudio(const SdlAudio&) = delete;
    SdlAudio& operator=(const SdlAudio&) = delete;

    // True when the device was resting and opened again for this span.
    bool tone(const ToneSpan& span);
    void cut(Nanos at);

    // The machine time from which the device may rest: a second after the
    // last sound ends; kNever while it rests already.
    Nanos restFrom() const;
    // Closes the device until the next tone. (It takes as long as the audio
    // thread needs to see it, some milliseconds.)
    void rest();

  private:
    static void SDLCALL callback(void* self, Uint8* stream, int length);
    void fill(std::int16_t* out, int count);
    bool start();
    bool openDevice();

    const std::atomic<Nanos>& machineMinusReal_;
    bool started_ = false;  // the audio subsystem is up
    SDL_AudioDeviceID device_ = 0;
    Nanos soundEnd_ = 0;  // machine time at which the last tone so far ends
    // Owned by the audio thread while the device runs; the game thread
    // touches it only with the device locked, or while it rests.
    AudioRenderer renderer_;
    AudioClock clock_;
};

}  // namespace host
