/*
 * Runs the machine without sleeping or drawing: frames are ignored, keys come from script_ and
 * sound goes to tape_. sync and wait both draw on script_, and wait jumps machine time straight to
 * the next event or the deadline.
 */
#include "host/headless/headless_host.h"

#include <algorithm>

namespace host {

void HeadlessHost::setScript(std::vector<KeyEvent> events) {
    script_.set(std::move(events));
}

Nanos HeadlessHost::sync(Nanos now, const Frame&, std::vector<KeyEvent>& events) {
    script_.take(now, events);
    return script_.next();
}

Nanos HeadlessHost::wait(Nanos now, Nanos deadline, const Frame&, std::vector<KeyEvent>& events) {
    const Nanos next = script_.next();
    // When both are kNever the first test holds, so the second is what lets an endless wait reach
    // the throw.
    if (next <= deadline && next != kNever) {
        const Nanos t = std::max(now, next);
        script_.take(t, events);
        return t;
    }
    if (deadline == kNever) throw RunEnd{3, "script-exhausted"};
    return std::max(now, deadline);
}

void HeadlessHost::tone(const ToneSpan& span) {
    tape_.tone(span);
}

void HeadlessHost::cut(Nanos at) {
    tape_.cut(at);
}

Nanos HeadlessHost::realTimeNow(Nanos now) {
    const auto real = std::chrono::steady_clock::now();
    // Anchored at 1000 with 50 ns elapsed, the answer is 1050; a later `now` up to 1050 keeps the
    // anchors, 1051 sets new ones.
    if (!following_ || now > lastAnswer_) {
        following_ = true;
        machineAnchor_ = now;
        realAnchor_ = real;
    }
    const Nanos elapsed =
        std::chrono::duration_cast<std::chrono::nanoseconds>(real - realAnchor_).count();
    lastAnswer_ = std::max(now, machineAnchor_ + elapsed);
    return lastAnswer_;
}

void HeadlessHost::finalFrame(const Frame&) {}

}  // namespace host
