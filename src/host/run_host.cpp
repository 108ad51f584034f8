#include "host/run_host.h"

#include <algorithm>
#include <cstdio>

#include "host/png.h"
#include "host/render.h"

namespace host {

RunHost::RunHost(Host& inner, std::vector<KeyEvent> script, std::vector<Snapshot> snapshots,
                 bool keepTones)
    : inner_(inner), snapshots_(std::move(snapshots)), keepTones_(keepTones) {
    script_.set(std::move(script));
    std::stable_sort(snapshots_.begin(), snapshots_.end(),
                     [](const Snapshot& a, const Snapshot& b) { return a.at < b.at; });
}

Nanos RunHost::sync(Nanos now, const Frame& frame, std::vector<KeyEvent>& events) {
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
        now = std::max(now, inner_.wait(now, limit, frame, events));
        if (events.size() > before) return now;
        script_.take(now, events);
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

void RunHost::reportMissedSnapshots(Nanos end) const {
    for (std::size_t i = taken_; i < snapshots_.size(); ++i)
        std::fprintf(stderr, "marlovex: no snapshot %s: the run ended at %s ms, before %s ms\n",
                     snapshots_[i].path.c_str(), formatMilliseconds(end).c_str(),
                     formatMilliseconds(snapshots_[i].at).c_str());
}

void RunHost::takeSnapshots(Nanos now, const Frame& frame) {
    for (; taken_ < snapshots_.size() && snapshots_[taken_].at <= now; ++taken_) {
        Image image;
        renderFrame(frame, image);
        writePng(snapshots_[taken_].path, image);
    }
}

}  // namespace host
