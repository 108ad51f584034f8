// What the keyboard shows the host: its lock lights, a pause holding the
// machine, the command shell having the keys.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "host/frame.h"
#include "host/headless/headless_host.h"
#include "keyboard_fixture.h"

namespace keys_test {
namespace {

// The headless host, noting what it was shown of the keyboard at each call.
class LightsHost : public host::HeadlessHost {
  public:
    pc::Nanos sync(pc::Nanos now, const host::Frame& frame,
                   std::vector<host::KeyEvent>& events) override {
        seen.emplace_back(now, frame.keyboard);
        return HeadlessHost::sync(now, frame, events);
    }
    pc::Nanos wait(pc::Nanos now, pc::Nanos deadline, const host::Frame& frame,
                   std::vector<host::KeyEvent>& events) override {
        seen.emplace_back(now, frame.keyboard);
        return HeadlessHost::wait(now, deadline, frame, events);
    }
    // The last thing shown by machine time `ms`.
    host::KeyboardLights at(double ms) const {
        host::KeyboardLights lights;
        for (const auto& [t, l] : seen)
            if (t <= static_cast<pc::Nanos>(ms * kMs)) lights = l;
        return lights;
    }
    std::vector<std::pair<pc::Nanos, host::KeyboardLights>> seen;
};

struct LightsCase {
    double ms;
    host::KeyboardLights lights;
};

TEST(KeyboardLights, FollowTheLockKeysThePauseAndTheShell) {
    LightsHost watch;
    pc::resetMachine(watch, {});
    watch.setScript(host::parseScript(
        "10 tap CapsLock\n100 tap NumLock\n200 tap CapsLock\n300 down Pause\n400 tap x\n"
        "500 tap NumLock\n"));
    while (pc::machineTime() < 600 * kMs) pc::enter(pc::cost::step());
    const LightsCase cases[] = {
        {5, {}},
        {90, {.capsLock = true}},
        {190, {.capsLock = true, .numLock = true}},
        {290, {.numLock = true}},
        {390, {.numLock = true, .paused = true}},
        {490, {.numLock = true}},
        {590, {}},
    };
    for (const LightsCase& c : cases) {
        SCOPED_TRACE(c.ms);
        EXPECT_EQ(watch.at(c.ms), c.lights);
    }
    pc::setRawKeyMode(true);
    pc::syncHost();
    EXPECT_EQ(watch.seen.back().second, (host::KeyboardLights{.shell = true}));
    pc::setRawKeyMode(false);
    pc::syncHost();
    EXPECT_EQ(watch.seen.back().second, host::KeyboardLights{});
}

}  // namespace
}  // namespace keys_test
