#pragma once
// The headless host: no window, no audio device; machine time runs as fast as
// the CPU allows. Key events come from a script; the speaker's output is kept
// as a list of tone spans.
#include <chrono>
#include <vector>

#include "host/host.h"
#include "host/script.h"
#include "host/tone_tape.h"

namespace host {

class HeadlessHost : public Host {
  public:
    // Key events to deliver, in time order.
    void setScript(std::vector<KeyEvent> events);

    Nanos sync(Nanos now, const Frame& frame, std::vector<KeyEvent>& events) override;
    // With no deadline and no script event left the run is over: throws
    // RunEnd{3, "script-exhausted"}.
    Nanos wait(Nanos now, Nanos deadline, const Frame& frame,
               std::vector<KeyEvent>& events) override;
    void tone(const ToneSpan& span) override;
    void cut(Nanos at) override;
    // Machine time follows real time from the first call of a run of calls
    // (the command shell); when machine time has moved on by itself since the
    // last answer, a new run starts there.
    Nanos realTimeNow(Nanos now) override;
    void finalFrame(const Frame& frame) override;
    bool keysExhausted() const override { return script_.next() == kNever; }

    const std::vector<ToneSpan>& tones() const { return tape_.spans(); }

  private:
    ScriptFeed script_;
    ToneTape tape_;
    bool following_ = false;
    Nanos lastAnswer_ = 0;
    Nanos machineAnchor_ = 0;
    std::chrono::steady_clock::time_point realAnchor_;
};

}  // namespace host
