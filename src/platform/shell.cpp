// The command shell: the user's shell on a pseudo-terminal, shown live in the
// text screen, with the keyboard going to it, until it exits.
#include "platform/shell.h"

#include <algorithm>
#include <chrono>
#include <string>

#include "platform/costs.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/shell_process.h"
#include "platform/shell_terminal.h"

namespace pc {

namespace {

// How long one pass waits for the shell's output, in real time: keys, the
// window and the screen are served at least this often.
constexpr int kPassMilliseconds = 10;

// At most this much output is shown per pass, so that keys (Ctrl-C for one)
// still get through while a program floods the terminal.
constexpr std::size_t kOutputPerPass = 1 << 16;

// While the shell runs, key presses come to it rather than to the key queue.
class RawKeys {
  public:
    RawKeys() { setRawKeyMode(true); }
    ~RawKeys() { setRawKeyMode(false); }
    RawKeys(const RawKeys&) = delete;
    RawKeys& operator=(const RawKeys&) = delete;
};

// While a real process runs, machine time follows real time. The host says
// where real time stands in machine time; a host that keeps no real clock
// (the headless one runs free) answers with machine time itself, so the real
// time gone by since the shell started counts as well.
class RealTime {
  public:
    RealTime() : machineStart_(machineTime()), realStart_(std::chrono::steady_clock::now()) {}
    Nanos now() const {
        Nanos elapsed = std::chrono::duration_cast<std::chrono::nanoseconds>(
                            std::chrono::steady_clock::now() - realStart_)
                            .count();
        return std::max(currentHost().realTimeNow(machineTime()), machineStart_ + elapsed);
    }

  private:
    Nanos machineStart_;
    std::chrono::steady_clock::time_point realStart_;
};

}  // namespace

void runCommandShell() {
    enter(cost::kStep);
    // The shell starts on the screen as the game left it (the box with its
    // message stays, the prompt comes at the cursor below it).
    Terminal terminal(frame());
    ShellProcess shell(Terminal::kTermName);
    RawKeys keys;
    RealTime clock;
    std::string output, input;
    for (;;) {
        bool alive = shell.running();
        bool open = true;
        output.clear();
        if (alive) {
            open = shell.read(output, kOutputPerPass);
        } else {
            shell.drain(output);
        }
        terminal.output(output);
        RawKeyPress press;
        while (takeRawKeyPress(press)) terminal.key(press);
        input += terminal.takeInput();
        if (alive && open) shell.write(input);
        if (terminal.show(frame())) touchFrame();
        // Ended by the shell's exit, or by a shell that let go of its
        // terminal (it is hung up and reaped on the way out).
        if (!alive || !open) return;
        shell.waitForOutput(kPassMilliseconds);
        // The host presents the screen and delivers keys here; no trap
        // handler runs inside the shell.
        waitUntil(clock.now(), false);
    }
}

}  // namespace pc
