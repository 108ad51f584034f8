/*
 * One offset maps real time to machine time for pacing and key stamps, while audio buffers are
 * steered to trail machine time by a fixed delay.
 */
#include "host/sdl/sdl_pacing.h"

#include <algorithm>
#include <cstdlib>

#include "host/audio_render.h"

namespace host {

void Pacer::reach(Nanos now, Nanos real, Nanos maxBehind) {
    // Once anchored, only lag moves the offset: 120 ms behind with a 100 ms limit lowers it by 120
    // ms.
    if (!anchored_ || machineAt(real) - now > maxBehind) {
        offset_ = now - real;
        anchored_ = true;
    }
}

Nanos Pacer::sleepBefore(Nanos now, Nanos real) const {
    Nanos ahead = now - machineAt(real);
    // 5 ms ahead sleeps 4 ms; exactly 4 ms ahead sleeps none.
    return ahead > kMaxAhead ? ahead - kMillisecond : 0;
}

Nanos Pacer::eventTime(Nanos real, Nanos now, Nanos previous) const {
    return std::max({machineAt(real), now + 1, previous});
}

std::int64_t AudioClock::take(int count, Nanos machineNow) {
    constexpr auto samples = [](Nanos t) { return double(t) * kSampleRate / 1e9; };
    std::int64_t target = sampleAt(machineNow - kAudioDelay);
    std::int64_t off = next_ - target;
    if (!started_ || std::llabs(off) > samples(kAudioResync)) {
        next_ = target;
        drift_ = 0;
        started_ = true;
    } else {
        // Averaged over some 16 buffers, so the jitter of the audio thread's
        // wake-ups does not count as drift.
        drift_ += (double(off) - drift_) / 16;
        if (drift_ > samples(kAudioSlack)) {
            next_ -= 1;
            // The average gives up the same sample, or it would keep asking for a correction
            // already made.
            drift_ -= 1;
        } else if (drift_ < -samples(kAudioSlack)) {
            next_ += 1;
            drift_ += 1;
        }
    }
    std::int64_t first = next_;
    next_ += count;
    return first;
}

}  // namespace host
