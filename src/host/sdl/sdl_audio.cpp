#include "host/sdl/sdl_audio.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdio>
#include <span>
#include <string>

namespace host {
namespace {

// 512 samples are 10.7 ms: small enough that the fixed delay stays short,
// large enough that a busy desktop does not starve the device.
constexpr int kBufferSamples = 512;

}  // namespace

SdlAudio::SdlAudio(const std::atomic<Nanos>& machineMinusReal, float volume)
    : machineMinusReal_(machineMinusReal) {
    renderer_.setVolume(volume);
    if (start()) return;
    std::string reason = SDL_GetError();
    SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
    if (start()) {
        std::fprintf(stderr, "marlovex: no audio device (%s); playing on without sound\n",
                     reason.c_str());
        return;
    }
    std::fprintf(stderr, "marlovex: no audio (%s, then %s); playing on without sound\n",
                 reason.c_str(), SDL_GetError());
}

bool SdlAudio::start() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    started_ = true;
    if (openDevice()) return true;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    started_ = false;
    return false;
}

bool SdlAudio::openDevice() {
    SDL_AudioSpec want{};
    want.freq = kSampleRate;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = kBufferSamples;
    want.callback = &SdlAudio::callback;
    want.userdata = this;
    SDL_AudioSpec have{};
    // No changes allowed: SDL converts to whatever the device wants, so the
    // callback always renders 48 kHz mono.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device_ == 0) return false;
    // The device's clock starts anew: its first buffer goes where machine
    // time stands, the fixed delay behind.
    clock_ = AudioClock{};
    SDL_PauseAudioDevice(device_, 0);
    return true;
}

SdlAudio::~SdlAudio() {
    if (device_ != 0) SDL_CloseAudioDevice(device_);
    if (started_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool SdlAudio::tone(const ToneSpan& span) {
    if (!started_) return false;
    if (span.frequency != 0) soundEnd_ = std::max(soundEnd_, span.end);
    if (device_ == 0) {
        renderer_.tone(span);
        return span.frequency != 0 && openDevice();
    }
    SDL_LockAudioDevice(device_);
    renderer_.tone(span);
    SDL_UnlockAudioDevice(device_);
    return false;
}

void SdlAudio::cut(Nanos at) {
    if (!started_) return;
    soundEnd_ = std::min(soundEnd_, at);
    if (device_ == 0) {
        renderer_.cut(at);
        return;
    }
    SDL_LockAudioDevice(device_);
    renderer_.cut(at);
    SDL_UnlockAudioDevice(device_);
}

Nanos SdlAudio::restFrom() const {
    return device_ == 0 ? kNever : soundEnd_ + kAudioRestAfter;
}

void SdlAudio::rest() {
    if (device_ == 0) return;
    SDL_CloseAudioDevice(device_);
    device_ = 0;
}

void SDLCALL SdlAudio::callback(void* self, Uint8* stream, int length) {
    static_cast<SdlAudio*>(self)->fill(reinterpret_cast<std::int16_t*>(stream),
                                       length / static_cast<int>(sizeof(std::int16_t)));
}

void SdlAudio::fill(std::int16_t* out, int count) {
    Nanos offset = machineMinusReal_.load(std::memory_order_acquire);
    if (offset == kNotPacing) {
        std::fill(out, out + count, 0);
        return;
    }
    std::int64_t first = clock_.take(count, realNow() + offset);
    // The run's first samples lie before machine time 0: silence.
    int silent = static_cast<int>(std::clamp<std::int64_t>(-first, 0, count));
    std::fill(out, out + silent, 0);
    if (silent == count) return;
    renderer_.render(first + silent, std::span<std::int16_t>(
                                         out + silent, static_cast<std::size_t>(count - silent)));
}

}  // namespace host
