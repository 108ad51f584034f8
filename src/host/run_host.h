#pragma once
// Between the machine and the real host: adds a script's key events (so a
// script works in any host), saves the snapshots when machine time gets to
// them, and keeps the speaker's output for a sound file.
#include <string>
#include <vector>

#include "host/host.h"
#include "host/script.h"
#include "host/tone_tape.h"

namespace host {

// A screen picture to save when machine time reaches `at`.
struct Snapshot {
    Nanos at = 0;
    std::string path;
};

class RunHost : public Host {
  public:
    RunHost(Host& inner, std::vector<KeyEvent> script, std::vector<Snapshot> snapshots,
            bool keepTones);

    Nanos sync(Nanos now, const Frame& frame, std::vector<KeyEvent>& events) override;
    Nanos wait(Nanos now, Nanos deadline, const Frame& frame,
               std::vector<KeyEvent>& events) override;
    void tone(const ToneSpan& span) override;
    void cut(Nanos at) override;
    // Its own waits stop at each script event and snapshot.
    bool waitsWhole() const override { return inner_.waitsWhole(); }
    Nanos realTimeNow(Nanos now) override { return inner_.realTimeNow(now); }
    void finalFrame(const Frame& frame) override { inner_.finalFrame(frame); }
    bool keysExhausted() const override {
        return script_.next() == kNever && inner_.keysExhausted();
    }

    const std::vector<ToneSpan>& tones() const { return tape_.spans(); }

    // The program ended with its last screen on display, where it stays: the
    // snapshots still to come show that screen.
    void takeRemainingSnapshots(const Frame& frame) { takeSnapshots(kNever, frame); }

    // The run ended at `end` by other means (--until, a script that ran out,
    // a signal): the screen on display is the one of that moment, so the
    // snapshots due at exactly `end` show it. (Those due before it were
    // taken at the syncs, unless the run ended between two of them.)
    void takeSnapshotsAtEnd(Nanos end, const Frame& frame) {
        if (nextSnapshot() == end) takeSnapshots(end, frame);
    }

    // Says on stderr which snapshots the run did not live to see; true when
    // there was one (an output that could not be written).
    bool reportMissedSnapshots(Nanos end) const;

  private:
    Nanos nextSnapshot() const {
        return taken_ < snapshots_.size() ? snapshots_[taken_].at : kNever;
    }
    void takeSnapshots(Nanos now, const Frame& frame);

    Host& inner_;
    ScriptFeed script_;
    std::vector<Snapshot> snapshots_;
    std::size_t taken_ = 0;
    bool keepTones_;
    ToneTape tape_;
};

}  // namespace host
