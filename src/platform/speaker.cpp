#include "platform/speaker.h"

#include <algorithm>
#include <deque>

#include "platform/costs.h"
#include "platform/devices.h"
#include "platform/error.h"
#include "platform/machine.h"
#include "platform/music.h"
#include "platform/numbers.h"

namespace pc {
namespace {

// The queue holds 32 entries, as the old machine's did (a note with its rest
// after it is two); a tune with more waits, in machine time, until the oldest
// has played. Nothing is ever dropped.
constexpr std::size_t kQueueCapacity = 32;
constexpr std::int64_t kMaxUnits = 65535;
// 1001 sound units are exactly 2.5 s, so the origin of a run can move on by
// whole multiples of them without any rounding.
constexpr std::int64_t kExactUnits = 1001;

// Every entry is placed from where the current run of back-to-back sound
// began, counted in whole sound units, so a run of any length keeps the
// exact pace of its units and never drifts by rounding.
struct Speaker {
    std::deque<Nanos> ends;     // the end of every entry still to finish, oldest first
    Nanos runStart = 0;         // where the current run began
    std::int64_t runUnits = 0;  // its length so far
    MusicState music;
};

Speaker speaker;

Nanos tailEnd() {
    return speaker.runStart + soundUnitsToNanos(speaker.runUnits);
}

void drain() {
    const Nanos now = machineTime();
    while (!speaker.ends.empty() && speaker.ends.front() <= now) speaker.ends.pop_front();
}

void waitForRoom() {
    drain();
    while (speaker.ends.size() >= kQueueCapacity) {
        waitUntil(speaker.ends.front(), false);
        drain();
    }
}

void waitUntilEmpty() {
    if (machineTime() < tailEnd()) waitUntil(tailEnd(), false);
    drain();
}

void append(int frequency, std::int64_t units) {
    const Nanos now = machineTime();
    if (now > tailEnd()) {
        // The queue ran dry before this entry: a new run starts now.
        speaker.runStart = now;
        speaker.runUnits = 0;
    } else {
        const std::int64_t whole = speaker.runUnits / kExactUnits * kExactUnits;
        speaker.runStart += soundUnitsToNanos(whole);
        speaker.runUnits -= whole;
    }
    const Nanos start = tailEnd();
    speaker.runUnits += units;
    const Nanos end = tailEnd();
    speaker.ends.push_back(end);
    currentHost().tone({start, end, frequency});
}

void stopSound() {
    const Nanos now = machineTime();
    speaker.ends.clear();
    speaker.runStart = now;
    speaker.runUnits = 0;
    currentHost().cut(now);
}

}  // namespace

// In the order the old machine took them: the duration first (out of range
// is error 5, exactly 0 stops the sound whatever the frequency), then the
// length in sound units (0 does nothing at all, whatever the frequency), and
// only a tone that is to be queued has its frequency checked, before it waits
// for the sound ahead of it, so a bad one never waits nor disturbs the sound
// that plays.
void playTone(std::int16_t frequency, float duration) {
    enter(cost::step());
    const double ticks = duration;
    if (!(ticks >= 0) || roundHalfEven(ticks) > 65535) raiseError(5, "tone duration out of range");
    if (ticks == 0) {
        stopSound();
        return;
    }
    const auto units = std::min(static_cast<std::int64_t>(roundHalfEven(ticks * 22)), kMaxUnits);
    if (units == 0) return;
    if (frequency < 0 || (frequency >= 1 && frequency <= 36)) {
        raiseError(5, "tone frequency out of range");
    }
    if (speaker.music.foreground) waitUntilEmpty();
    append(frequency, units);
}

// The whole text is read before the first note is queued: a tune with a
// mistake in it plays nothing and changes none of the music state.
void playMusic(std::string_view music) {
    enter(cost::step());
    const std::vector<MusicNote> notes = parseMusic(music, speaker.music);
    for (const MusicNote& note : notes) {
        waitForRoom();
        append(note.frequency, note.units);
    }
    if (speaker.music.foreground) waitUntilEmpty();
}

bool soundPlaying() {
    return machineTime() < tailEnd();
}

const MusicState& musicState() {
    return speaker.music;
}

namespace detail {
void resetSpeaker() {
    speaker = Speaker{};
}
}  // namespace detail

}  // namespace pc
