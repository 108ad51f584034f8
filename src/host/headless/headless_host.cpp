#include "host/headless/headless_host.h"

#include <algorithm>

namespace host {

void HeadlessHost::setScript(std::vector<KeyEvent> events) {
    script_ = std::move(events);
    next_ = 0;
}

Nanos HeadlessHost::sync(Nanos now, const Frame&, std::vector<KeyEvent>& events) {
    while (next_ < script_.size() && script_[next_].time <= now) events.push_back(script_[next_++]);
    return next_ < script_.size() ? script_[next_].time : kNever;
}

Nanos HeadlessHost::wait(Nanos now, Nanos deadline, const Frame&, std::vector<KeyEvent>& events) {
    if (next_ < script_.size() && script_[next_].time <= deadline) {
        Nanos t = std::max(now, script_[next_].time);
        events.push_back(script_[next_++]);
        return t;
    }
    if (deadline == kNever) throw RunEnd{3, "script-exhausted"};
    return deadline;
}

void HeadlessHost::tone(const ToneSpan& span) {
    tones_.push_back(span);
}

void HeadlessHost::cut(Nanos at) {
    while (!tones_.empty() && tones_.back().start >= at) tones_.pop_back();
    if (!tones_.empty() && tones_.back().end > at) tones_.back().end = at;
}

Nanos HeadlessHost::realTimeNow(Nanos now) {
    return now;
}

void HeadlessHost::finalFrame(const Frame&) {}

}  // namespace host
