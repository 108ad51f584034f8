#include <cstdio>

#include "host/headless/headless_host.h"
#include "platform/machine.h"

int main() {
    host::HeadlessHost host;
    pc::resetMachine(host);
    std::printf("marlovex %s\n", MARLOVEX_VERSION);
    return 0;
}
