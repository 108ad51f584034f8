#pragma once
// The headless host: no window, no audio device; machine time runs as fast as
// the CPU allows.
#include <vector>

#include "host/host.h"

namespace host {

class HeadlessHost : public Host {
  public:
    // Key events to deliver, in time order.
    void setScript(std::vector<KeyEvent> events);

    Nanos sync(Nanos now, const Frame& frame, std::vector<KeyEvent>& events) override;
    Nanos wait(Nanos now, Nanos deadline, const Frame& frame,
               std::vector<KeyEvent>& events) override;
    void tone(const ToneSpan& span) override;
    void cut(Nanos at) override;
    Nanos realTimeNow(Nanos now) override;
    void finalFrame(const Frame& frame) override;

    const std::vector<ToneSpan>& tones() const { return tones_; }

  private:
    std::vector<KeyEvent> script_;
    std::size_t next_ = 0;
    std::vector<ToneSpan> tones_;
};

}  // namespace host
