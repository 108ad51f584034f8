#include "host/sdl/sdl_pacing.h"

#include <algorithm>
#include <cstdlib>

#include "host/audio_render.h"

namespace host {

void Pacer::reach(Nanos now, Nanos real, Nanos maxBehind) {
    if (!anchored_ || machineAt(real) - now > maxBehind) {
        offset_ = now - real;
        anchored_ = true;
    }
}

Nanos Pacer::sleepBefore(Nanos now, Nanos real) const {
    Nanos ahead = now - machineAt(real);
    return ahead > kMaxAhead ? ahead - kMillisecond : 0;
}

Nanos Pacer::eventTime(Nanos real, Nanos now, Nanos previous) const {
    return std::max({machineAt(real), now, previous});
}

std::int64_t audioFirstSample(std::int64_t continuing, bool started, Nanos machineNow) {
    std::int64_t target = sampleAt(machineNow - kAudioDelay);
    std::int64_t slack = std::int64_t{kSampleRate} * kAudioSlack / 1'000'000'000;
    if (started && std::llabs(continuing - target) <= slack) return continuing;
    return target;
}

}  // namespace host
