#pragma once
// An X server of our own for the window tests and benchmarks: Xvfb on the
// first free display, ended with the object (and with the process that
// started it, should that die first).
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <optional>
#include <string>

#include "process.h"

namespace testsupport {

// -noreset keeps the keyboard's lock state when the last client leaves.
class Xvfb {
  public:
    Xvfb() = default;
    Xvfb(const Xvfb&) = delete;
    Xvfb& operator=(const Xvfb&) = delete;
    ~Xvfb() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }

    // Ends the server at once, as a crash would, with its clients connected.
    void kill() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

    // The display name (":N"), or none when Xvfb is not installed or did not
    // start.
    std::optional<std::string> start() {
        int ready[2];
        if (!onPath("Xvfb") || pipe(ready) != 0) return std::nullopt;
        pid_ = fork();
        if (pid_ == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            close(ready[0]);
            if (!std::freopen("/dev/null", "w", stderr)) _exit(126);
            const std::string fd = std::to_string(ready[1]);
            // -displayfd: Xvfb takes the first free display and writes its
            // number here once it accepts clients.
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-noreset", "-nolisten", "tcp",
                   "-screen", "0", "1024x768x24", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(ready[1]);
        std::string number;
        char c;
        while (pid_ > 0 && read(ready[0], &c, 1) == 1 && c != '\n') number += c;
        close(ready[0]);
        if (pid_ < 0 || number.empty()) return std::nullopt;
        return ":" + number;
    }

    pid_t pid() const { return pid_; }

  private:
    pid_t pid_ = -1;
};

}  // namespace testsupport
