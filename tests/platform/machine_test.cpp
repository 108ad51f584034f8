#include <gtest/gtest.h>

#include "host/headless/headless_host.h"
#include "platform/costs.h"
#include "platform/machine.h"

namespace {

TEST(Machine, ChargesScaleWithSpeed) {
    host::HeadlessHost host;
    pc::resetMachine(host, {.speedPercent = 200});
    pc::charge(pc::cost::kStep * 10);
    EXPECT_EQ(pc::machineTime(), pc::cost::kStep * 5);
}

TEST(Machine, WaitJumpsToTheDeadline) {
    host::HeadlessHost host;
    pc::resetMachine(host);
    EXPECT_FALSE(pc::waitUntil(1'000'000, true));
    EXPECT_EQ(pc::machineTime(), 1'000'000);
}

}  // namespace
