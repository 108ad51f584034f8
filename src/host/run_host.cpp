/*
 * Wraps another Host and adds scripted keys and timed snapshots to what it does. Both sync and
 * wait pass the call on, then merge in the script events that are due. The script and the
 * snapshots are each walked forward once in time order, and the earliest entry still to come
 * limits how long the inner host may wait.
 */
#include "host/run_host.h"

#include <algorithm>
#include <cstdio>

#include "host/png.h"
#include "host/render.h"
#include "host/stop_signal.h"

namespace host {

RunHost::RunHost(Host& inner, std::vector<KeyEvent> script, std::vector<Snapshot> snapshots,
                 bool keepTones)
    : inner_(inner), snapshots_(std::move(snapshots)), keepTones_(keepTones) {
    script_.set(std::move(script));
    // takeSnapshots stops at the first one not yet due, so they must be in time order; those with
    // equal times keep the order they were given in.
    std::stable_sort(snapshots_.begin(), snapshots_.end(),
                     [](const Snapshot& a, const Snapshot& b) { return a.at < b.at; });
}

Nanos RunHost::sync(Nanos now, const Frame& frame, std::vector<KeyEvent>& events) {
    actOnStopSignal();
    Nanos next = inner_.sync(now, frame, events);
    script_.take(now, events);
    takeSnapshots(now, frame);
    return std::min({next, script_.next(), nextSnapshot()});
}

Nanos RunHost::wait(Nanos now, Nanos deadline, const Frame& frame, std::vector<KeyEvent>& events) {
    for (;;) {
        takeSnapshots(now, frame);
        const Nanos limit = std::min({deadline, script_.next(), nextSnapshot()});
        const std::size_t before = events.size();
        // Time must not run backwards, even if the inner host returns an earlier one.
        now = std::max(now, inner_.wait(now, limit, frame, events));
        actOnStopSignal();
        // Keys from the inner host are returned at once; script events that are due stay queued
        // for the next call.
        if (events.size() > before) return now;
        script_.take(now, events);
        // A stop made only for a snapshot goes round again, and the top of the loop saves it.
        if (events.size() > before || now >= deadline) return now;
    }
}

void RunHost::tone(const ToneSpan& span) {
    if (keepTones_) tape_.tone(span);
    inner_.tone(span);
}

void RunHost::cut(Nanos at) {
    if (keepTones_) tape_.cut(at);
    inner_.cut(at);
}

bool RunHost::reportMissedSnapshots(Nanos end) const {
    for (std::size_t i = taken_; i < snapshots_.size(); ++i) {
        const Snapshot& s = snapshots_[i];
        // With an end at 500 ms, a snapshot for 600 ms gets the first message and one for 490 ms
        // the second.
        if (s.at > end) {
            std::fprintf(stderr, "marlovex: no snapshot %s: the run ended at %s ms, before %s ms\n",
                         s.path.c_str(), formatMilliseconds(end).c_str(),
                         formatMilliseconds(s.at).c_str());
        } else {
            // The run ended between two looks at the screen.
            std::fprintf(stderr,
                         "marlovex: no snapshot %s: it was due at %s ms, and the run ended at %s "
                         "ms before the screen was looked at again\n",
                         s.path.c_str(), formatMilliseconds(s.at).c_str(),
                         formatMilliseconds(end).c_str());
        }
    }
    return taken_ < snapshots_.size();
}

void RunHost::takeSnapshots(Nanos now, const Frame& frame) {
    // Counted as taken before it is written: one whose writing fails says so
    // itself, and is not reported again as missed.
    while (taken_ < snapshots_.size() && snapshots_[taken_].at <= now) {
        const Snapshot& snapshot = snapshots_[taken_++];
        Image image;
        renderFrame(frame, image);
        writePng(snapshot.path, image);
    }
}

}  // namespace host
