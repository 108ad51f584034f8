#pragma once
#include <vector>

#include "host/host.h"

namespace host {

// The speaker's output as the machine gave it: spans in time order, each cut
// short where the sound was stopped.
class ToneTape {
  public:
    void tone(const ToneSpan& span);
    void cut(Nanos at);
    const std::vector<ToneSpan>& spans() const { return spans_; }

  private:
    std::vector<ToneSpan> spans_;
};

}  // namespace host
