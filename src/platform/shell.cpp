// The command shell: the user's shell on a pseudo-terminal, shown live in the
// text screen, with the keyboard going to it, until it exits.
#include "platform/shell.h"

#if MARLOVEX_NO_SHELL_PROCESS

#include "platform/screen.h"
#include "platform/shell_line.h"

namespace pc {

// The browser has no command interpreter to start: the box stays, a line
// says so, and EXIT returns as it would from the shell.
void runCommandShell() {
    runLineShell(cp437("No command shell in the browser."));
}

}  // namespace pc

#else

#include <optional>
#include <string>

#include "platform/costs.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/screen.h"
#include "platform/shell_line.h"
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

// A headless run whose script has run out would wait for ever on a shell
// that does not leave by itself, since nobody will type EXIT: it ends, as any
// wait for a key with no keys left does, once the shell has been quiet this
// long (real time, which machine time follows here)...
constexpr Nanos kQuietBeforeExhausted = 2'000'000'000;
// ...or has run this long after the last key, quiet or not: a program that
// floods the terminal is never quiet.
constexpr Nanos kRunBeforeExhausted = 5'000'000'000;

}  // namespace

void runCommandShell() {
    enter(cost::step());
    // Switched off, the screen is the same and so is the way back: EXIT (in
    // any case) and Enter; no process runs.
    if (machineConfig().shellOff) {
        runLineShell(cp437("The command shell is switched off."));
        return;
    }
    // The shell starts on the screen as the game left it (the box with its
    // message stays, the prompt comes at the cursor below it).
    Terminal terminal(frame());
    ShellProcess shell(Terminal::kTermName);
    RawKeys keys;
    std::string output, input;
    Nanos lastOutput = machineTime();
    std::optional<Nanos> keysEnded;
    for (;;) {
        bool alive = shell.running();
        bool open = true;
        output.clear();
        if (alive) {
            open = shell.read(output, kOutputPerPass);
        } else {
            // What it wrote before it went, bounded in time and bytes; the
            // passes go on meanwhile, so the window stays alive.
            open = shell.drain(output, kOutputPerPass);
        }
        terminal.output(output);
        RawKeyPress press;
        while (takeRawKeyPress(press)) terminal.key(press);
        input += terminal.takeInput();
        if (alive && open) shell.write(input);
        if (terminal.show(frame())) touchFrame();
        // Ended once the shell has exited and its last output is shown, or
        // by a shell that let go of its terminal (its session is hung up and
        // it is reaped on the way out).
        if (!open) return;
        if (!alive) input.clear();
        if (!output.empty()) lastOutput = machineTime();
        if (currentHost().keysExhausted()) {
            if (!keysEnded) keysEnded = machineTime();
            if (machineTime() - lastOutput > kQuietBeforeExhausted ||
                machineTime() - *keysEnded > kRunBeforeExhausted)
                throw host::RunEnd{3, "script-exhausted"};
        }
        shell.waitForOutput(kPassMilliseconds);
        // Machine time follows real time while a real process runs. The
        // host presents the screen and delivers keys here; no trap handler
        // runs inside the shell.
        waitUntil(currentHost().realTimeNow(machineTime()), false);
    }
}

}  // namespace pc

#endif
