#pragma once
// A real shell on the game's terminal, driven as a player drives it: the
// shell tests of every system share it.
#include <chrono>
#include <functional>
#include <string>

#include "host/frame.h"
#include "platform/shell_process.h"
#include "platform/shell_terminal.h"
#include "shell_fixture.h"

namespace shelltest {

struct Session {
    host::Frame screen = boxScreen();
    pc::Terminal terminal{screen};
    pc::ShellProcess shell{pc::Terminal::kTermName};
    std::string shown;  // every byte the terminal was given
    // How long a wait may last in real time: the shell is a real process
    // (and Wine starts one slowly).
    std::chrono::steady_clock::duration limit = std::chrono::seconds(5);

    void type(std::string text) {
        while (!text.empty()) shell.write(text);
    }
    bool shows(const std::string& text) const {
        for (int row = 1; row <= host::Frame::kTextRows; ++row) {
            if (rowText(screen, row).find(text) != std::string::npos) return true;
        }
        return false;
    }
    // Runs the terminal until `done` holds or the shell has gone, for at
    // most `limit`.
    bool runUntil(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < deadline) {
            const bool alive = shell.running();
            bool more = true;
            std::string out;
            if (alive) {
                more = shell.read(out, 1 << 16);
            } else {
                more = shell.drain(out, 1 << 16);
            }
            shown += out;
            terminal.output(out);
            terminal.show(screen);
            std::string answers = terminal.takeInput();
            shell.write(answers);
            if (done()) return true;
            if (!alive && !more) return false;
            shell.waitForOutput(20);
        }
        return false;
    }
    bool runUntilShown(const std::string& text) {
        return runUntil([&] { return shows(text); });
    }
    bool runUntilExit() {
        return runUntil([&] { return !shell.running(); });
    }
};

}  // namespace shelltest
