// What the shell's process does the same way on every system.
#include "platform/shell_process.h"

#include <algorithm>

namespace pc {

bool ShellProcess::drain(std::string& into, std::size_t limit) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point now = Clock::now();
    if (!draining_) {
        draining_ = true;
        // Quiet is counted from the first call, so silence from the start also ends the drain
        // after 50 ms.
        drainStart_ = lastOutput_ = now;
        drained_ = 0;
    }
    if (drained_ >= kDrainBytes || now - drainStart_ >= kDrainTime) return false;
    const std::size_t before = into.size();
    // The check above keeps this subtraction from wrapping: at 65536 bytes a call, the fifth call
    // returns before reading.
    const bool open = read(into, std::min(limit, kDrainBytes - drained_));
    drained_ += into.size() - before;
    if (into.size() > before) lastOutput_ = now;
    // False can come with bytes just appended, so the caller must still show them.
    return open && now - lastOutput_ < kDrainQuiet;
}

}  // namespace pc
