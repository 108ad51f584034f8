/*
 * Keeps tones in a list that a cut trims from its back, dropping later spans whole.
 */
#include "host/tone_tape.h"

namespace host {

void ToneTape::tone(const ToneSpan& span) {
    spans_.push_back(span);
}

void ToneTape::cut(Nanos at) {
    while (!spans_.empty() && spans_.back().start >= at) spans_.pop_back();
    if (!spans_.empty() && spans_.back().end > at) spans_.back().end = at;
}

}  // namespace host
