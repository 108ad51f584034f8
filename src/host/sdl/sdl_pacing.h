#pragma once
// How the window's machine time meets real time. Machine time never runs
// ahead of real time by more than a few milliseconds; when it falls far
// behind (a slow host, a suspended laptop) it goes on at real pace from where
// it is instead of racing to catch up.
#include <chrono>
#include <cstdint>

#include "host/host.h"

namespace host {

constexpr Nanos kMillisecond = 1'000'000;

// Real time: the system's monotonic clock, which the game thread and the audio
// thread read alike.
inline Nanos realNow() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

constexpr Nanos kMaxAhead = 4 * kMillisecond;
constexpr Nanos kMaxBehind = 100 * kMillisecond;

class Pacer {
  public:
    // The machine stands at `now` at real time `real`. The first call sets the
    // anchor; a machine more than `maxBehind` behind is re-anchored here.
    void reach(Nanos now, Nanos real, Nanos maxBehind = kMaxBehind);

    bool anchored() const { return anchored_; }
    // Machine time minus real time; machine time at real time r is r + offset.
    Nanos offset() const { return offset_; }
    Nanos machineAt(Nanos real) const { return real + offset_; }
    Nanos realAt(Nanos machine) const { return machine - offset_; }

    // Real time to sleep before the machine may go on from `now`: none while
    // it is at most kMaxAhead ahead; otherwise enough to bring it within 1 ms.
    Nanos sleepBefore(Nanos now, Nanos real) const;

    // The machine time of a key event SDL delivered at real time `real`:
    // after the machine's `now` (at least by a nanosecond), never before the
    // event before it. The machine has already passed the step that brought
    // it to `now`; a key stamped `now` would be taken here, in the middle of
    // a wait, but replayed from the record at that earlier step, before the
    // key handlers the step runs. Stamped later, it is taken at the first step
    // or wait that reaches its time, in the window and in the replay alike.
    Nanos eventTime(Nanos real, Nanos now, Nanos previous) const;

  private:
    bool anchored_ = false;
    Nanos offset_ = 0;
};

// The audio device plays the speaker a fixed delay behind machine time, so
// that a tone is always queued before its first sample is needed.
constexpr Nanos kAudioDelay = 30 * kMillisecond;

// Where each audio buffer starts on the run's sample line. The stream stays
// continuous: the sound card's clock drifts a little from the system's, and
// that is taken up one sample at a time (a sample played twice or left out,
// which no ear hears in a square wave) once the averaged drift passes
// kAudioSlack. Only when it is off by more than kAudioResync (the start, a
// re-anchor, a device that stalled) does it jump.
constexpr Nanos kAudioSlack = 2 * kMillisecond;
constexpr Nanos kAudioResync = 50 * kMillisecond;

class AudioClock {
  public:
    // The first sample of the next buffer of `count` samples, asked for when
    // machine time stands at `machineNow`.
    std::int64_t take(int count, Nanos machineNow);

  private:
    std::int64_t next_ = 0;
    bool started_ = false;
    double drift_ = 0;  // averaged distance from the delay, in samples
};

}  // namespace host
