#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

#include "../support/files.h"
#include "../support/process.h"
#include "host/frame.h"
#include "host/headless/headless_host.h"
#include "platform/error.h"
#include "platform/machine.h"
#include "platform/screen.h"
#include "platform/shell.h"
#include "platform/shell_process.h"
#include "platform/shell_terminal.h"
#include "shell_fixture.h"
#include "shell_session.h"

namespace {

using namespace shelltest;
using testsupport::processGone;

// --- The terminal on its own --------------------------------------------

TEST(ShellTerminal, OutputFollowsTheGameScreenBelowTheBox) {
    host::Frame before = boxScreen();
    host::Frame screen = before;
    pc::Terminal terminal(screen);
    terminal.output("$ echo hello\r\nhello\r\n$ ");
    EXPECT_TRUE(terminal.show(screen));
    for (int row : {1, 2, 3, 4}) EXPECT_TRUE(sameRow(screen, row, before, row)) << row;
    EXPECT_EQ(rowText(screen, 5), "$ echo hello");
    EXPECT_EQ(rowText(screen, 6), "hello");
    EXPECT_EQ(cellAt(screen, 6, 1).attribute, 0x07);
    EXPECT_EQ(screen.cursorRow, 7);
    EXPECT_EQ(screen.cursorColumn, 3);
    EXPECT_FALSE(terminal.show(screen));
}

TEST(ShellTerminal, ScrollsTheBoxAwayUpward) {
    host::Frame before = boxScreen();
    host::Frame screen = before;
    pc::Terminal terminal(screen);
    // From row 5, 21 lines fill the screen and each one more scrolls it.
    for (int i = 1; i <= 22; ++i) terminal.output("line " + std::to_string(i) + "\r\n");
    terminal.show(screen);
    EXPECT_TRUE(sameRow(screen, 1, before, 3));  // the message, colours and all
    EXPECT_TRUE(sameRow(screen, 2, before, 4));
    EXPECT_EQ(rowText(screen, 3), "line 1");
    EXPECT_EQ(rowText(screen, 24), "line 22");
    EXPECT_EQ(rowText(screen, 25), "");
    for (int i = 23; i <= 30; ++i) terminal.output("line " + std::to_string(i) + "\r\n");
    terminal.show(screen);
    for (int row = 1; row <= 25; ++row) {
        EXPECT_EQ(rowText(screen, row).find("EXIT"), std::string::npos) << row;
    }
    EXPECT_EQ(rowText(screen, 1), "line 7");
    EXPECT_EQ(screen.cursorRow, 25);
}

TEST(ShellTerminal, ColoursBecomeTextAttributes) {
    struct Case {
        const char* sgr;
        std::uint8_t attribute;
    };
    const Case cases[] = {
        {"", 0x07},                       // the PC's grey on black where none is asked
        {"\x1b[31m", 0x04},               // ANSI red is the PC's colour 4
        {"\x1b[34;43m", 0x61},            // blue on yellow (brown)
        {"\x1b[1;32m", 0x0A},             // bold is bright
        {"\x1b[1m", 0x0F},                // bold default: white
        {"\x1b[95m", 0x0D},               // bright magenta
        {"\x1b[104m", 0x97},              // bright blue background
        {"\x1b[7m", 0x70},                // reverse video
        {"\x1b[7;31;42m", 0x42},          // reverse swaps the asked colours
        {"\x1b[38;5;9m", 0x0C},           // palette 0-15 are the 16 colours
        {"\x1b[38;5;21m", 0x01},          // (0,0,255): nearest is blue
        {"\x1b[38;5;240m", 0x08},         // grey 88: dark grey
        {"\x1b[38;2;250;250;80m", 0x0E},  // nearest is yellow
        {"\x1b[48;2;0;160;170m", 0x37},   // nearest is cyan
    };
    for (const Case& c : cases) {
        host::Frame screen = boxScreen();
        pc::Terminal terminal(screen);
        terminal.output(std::string("\x1b[H") + c.sgr + "X");
        terminal.show(screen);
        EXPECT_EQ(cellAt(screen, 1, 1).ch, 'X');
        EXPECT_EQ(int{cellAt(screen, 1, 1).attribute}, int{c.attribute})
            << testing::PrintToString(std::string(c.sgr));
    }
}

TEST(ShellTerminal, CharactersBecomeCodePage437) {
    struct Case {
        const char* utf8;
        std::uint8_t first, second;
    };
    const Case cases[] = {
        {"Az", 'A', 'z'},
        {"\u00e9\u00fc", 0x82, 0x81},  // é ü
        {"\u2500\u2588", 0xC4, 0xDB},  // ─ █
        {"\u20ac!", 0xFE, '!'},        // € has no glyph: the small block
        {"\u65e5!", 0xFE, ' '},        // a wide character, and its right half
    };
    for (const Case& c : cases) {
        host::Frame screen = boxScreen();
        pc::Terminal terminal(screen);
        terminal.output(std::string("\x1b[H") + c.utf8);
        terminal.show(screen);
        EXPECT_EQ(int{cellAt(screen, 1, 1).ch}, int{c.first}) << c.utf8;
        EXPECT_EQ(int{cellAt(screen, 1, 2).ch}, int{c.second}) << c.utf8;
    }
}

TEST(ShellTerminal, CursorFollowsTheProgram) {
    host::Frame screen = boxScreen();
    pc::Terminal terminal(screen);
    terminal.output("\x1b[10;42H\x1b[?25l");
    terminal.show(screen);
    EXPECT_EQ(screen.cursorRow, 10);
    EXPECT_EQ(screen.cursorColumn, 42);
    EXPECT_FALSE(screen.cursorVisible);
    // It answers where it stands, in the terminal's own coordinates.
    terminal.output("\x1b[6n");
    EXPECT_EQ(terminal.takeInput(), "\x1b[10;42R");
    EXPECT_EQ(terminal.takeInput(), "");
}

TEST(ShellTerminal, KeysBecomeTheBytesATerminalSends) {
    struct Case {
        const char* name;
        pc::RawKeyPress press;
        const char* bytes;
    };
    auto key = [](std::uint8_t scan, char ascii) {
        pc::RawKeyPress p;
        p.scan = scan;
        p.ascii = ascii;
        return p;
    };
    auto grey = [](std::uint8_t scan) {
        pc::RawKeyPress p;
        p.scan = scan;
        p.extended = true;
        return p;
    };
    auto with = [](pc::RawKeyPress p, bool shift, bool ctrl, bool alt) {
        p.shift = shift;
        p.ctrl = ctrl;
        p.alt = alt;
        return p;
    };
    const Case cases[] = {
        {"a", key(0x1E, 'a'), "a"},
        {"shift A", with(key(0x1E, 'A'), true, false, false), "A"},
        {"digit", key(0x04, '3'), "3"},
        {"Enter", key(0x1C, '\r'), "\r"},
        {"keypad Enter", grey(0x1C), "\r"},
        {"Backspace", key(0x0E, '\b'), "\x7f"},
        {"Tab", key(0x0F, '\t'), "\t"},
        {"Esc", key(0x01, '\x1b'), "\x1b"},
        {"Up", grey(0x48), "\x1b[A"},
        {"Down", grey(0x50), "\x1b[B"},
        {"Right", grey(0x4D), "\x1b[C"},
        {"Left", grey(0x4B), "\x1b[D"},
        {"keypad Left, Num Lock off", key(0x4B, 0), "\x1b[D"},
        {"keypad 4, Num Lock on", key(0x4B, '4'), "4"},
        {"Delete", grey(0x53), "\x1b[3~"},
        {"Ctrl-C", with(key(0x2E, '\x03'), false, true, false), "\x03"},
        {"Ctrl-A, no character", with(key(0x1E, 0), false, true, false), "\x01"},
        {"Ctrl-Z", with(key(0x2C, '\x1a'), false, true, false), "\x1a"},
        {"Ctrl-J", with(key(0x24, '\n'), false, true, false), "\n"},
        {"Ctrl-[", with(key(0x1A, '\x1b'), false, true, false), "\x1b"},
        {"Alt-x", with(key(0x2D, 0), false, false, true), "\x1bx"},
        {"Alt-shift-x", with(key(0x2D, 0), true, false, true), "\x1bX"},
        {"F12 on its own", key(0x58, 0), "\x1b[24~"},
    };
    for (const Case& c : cases) {
        host::Frame screen = boxScreen();
        pc::Terminal terminal(screen);
        terminal.key(c.press);
        EXPECT_EQ(terminal.takeInput(), c.bytes) << c.name;
    }
    // A program that asks for application cursor keys gets them.
    host::Frame screen = boxScreen();
    pc::Terminal terminal(screen);
    terminal.output("\x1b[?1h");
    terminal.key(grey(0x48));
    EXPECT_EQ(terminal.takeInput(), "\x1bOA");
}

// --- The shell process ---------------------------------------------------

using namespace std::chrono_literals;

int openDescriptors() {
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        (void)entry;
        ++count;
    }
    return count;
}

bool noChildLeft() {
    int status;
    return waitpid(-1, &status, WNOHANG) < 0 && errno == ECHILD;
}

// Each case gets its own HOME (no start-up files of the machine's user) and
// its own TMPDIR (so what the shell leaves there can be seen), and $SHELL as
// the case sets it; the environment is put back afterwards.
class ShellProcessTest : public testing::Test {
  protected:
    void SetUp() override {
        for (const char* name : {"SHELL", "HOME", "TMPDIR", "ENV", "ZDOTDIR"}) {
            const char* value = std::getenv(name);
            saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
        }
        char base[] = "/tmp/marlovex-shell-test-XXXXXX";
        root_ = mkdtemp(base);
        home_ = root_ + "/home";
        tmp_ = root_ + "/tmp";
        std::filesystem::create_directory(home_);
        std::filesystem::create_directory(tmp_);
        setenv("HOME", home_.c_str(), 1);
        setenv("TMPDIR", tmp_.c_str(), 1);
        setenv("SHELL", "/bin/sh", 1);
        unsetenv("ENV");
        unsetenv("ZDOTDIR");
        descriptors_ = openDescriptors();
    }
    void TearDown() override {
        for (const auto& [name, value] : saved_) {
            if (value) {
                setenv(name.c_str(), value->c_str(), 1);
            } else {
                unsetenv(name.c_str());
            }
        }
        std::filesystem::remove_all(root_);
    }

    void writeFile(const std::string& path, const std::string& text, mode_t mode = 0644) {
        std::ofstream(path) << text;
        chmod(path.c_str(), mode);
    }
    // Nothing of ours is left: no child, no descriptor, no start-up file.
    void expectNothingLeft() {
        EXPECT_TRUE(noChildLeft());
        EXPECT_EQ(openDescriptors(), descriptors_);
        for (const auto& entry : std::filesystem::directory_iterator(tmp_)) {
            // (fish keeps a runtime directory of its own there)
            if (entry.path().filename().string().rfind("marlovex-", 0) == 0) {
                ADD_FAILURE() << "left behind: " << entry.path();
            }
        }
    }

    std::string root_, home_, tmp_;
    int descriptors_ = 0;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST_F(ShellProcessTest, EveryCaseOfExitLeaves) {
    struct Case {
        const char* shell;
        const char* word;
    };
    const Case cases[] = {
        {"/bin/sh", "EXIT"},
        {"/bin/sh", "Exit"},
        {"/bin/sh", "exit"},
        {"/bin/bash", "EXIT"},
        {"/bin/bash", "eXiT"},
        {"/bin/bash", "exit"},
        // Where they are installed:
        {"/usr/bin/zsh", "EXIT"},
        {"/usr/bin/zsh", "exit"},
        {"/usr/bin/fish", "Exit"},
        {"/usr/bin/fish", "exit"},
    };
    for (const Case& c : cases) {
        if (access(c.shell, X_OK) != 0) continue;
        setenv("SHELL", c.shell, 1);
        {
            Session session;
            EXPECT_EQ(session.shell.path(), c.shell);
            session.type(std::string(c.word) + "\r");
            EXPECT_TRUE(session.runUntilExit()) << c.shell << " " << c.word;
        }
        expectNothingLeft();
    }
}

TEST_F(ShellProcessTest, TheShellRunsHereInA25By80Terminal) {
    Session session;
    session.type("stty size; echo \"term=$TERM\"; echo \"here=$(pwd)\"\r");
    std::string here = std::filesystem::current_path().string();
    EXPECT_TRUE(session.runUntil([&] {
        return session.shows("25 80") && session.shows("term=xterm") &&
               session.shows("here=" + here);
    }));
}

TEST_F(ShellProcessTest, TheUsersOwnStartUpIsStillRead) {
    struct Case {
        const char* shell;
        std::string file;      // the user's start-up file
        const char* variable;  // what points the shell at it, as the user set it
        std::string value;
    };
    const Case cases[] = {
        {"/bin/bash", home_ + "/.bashrc", "ENV", ""},
        {"/bin/sh", home_ + "/.shrc", "ENV", "$HOME/.shrc"},  // expanded as ENV is
        {"/usr/bin/zsh", home_ + "/.zshrc", "ZDOTDIR", ""},
        {"/usr/bin/zsh", home_ + "/zdot/.zshrc", "ZDOTDIR", home_ + "/zdot"},
    };
    for (const Case& c : cases) {
        if (access(c.shell, X_OK) != 0) continue;
        setenv("SHELL", c.shell, 1);
        if (!c.value.empty()) setenv(c.variable, c.value.c_str(), 1);
        std::filesystem::create_directories(std::filesystem::path(c.file).parent_path());
        writeFile(c.file, "users_rc=yes\n");
        {
            Session session;
            // The variable is the user's again for the shells started from this one.
            session.type(std::string("echo \"rc=$users_rc var=${") + c.variable + "-none}\"\r");
            std::string expected = "rc=yes var=" + (c.value.empty() ? "none" : c.value);
            EXPECT_TRUE(session.runUntilShown(expected)) << c.shell << " " << c.file;
        }
        unsetenv(c.variable);
        std::filesystem::remove(c.file);
        expectNothingLeft();
    }
}

TEST_F(ShellProcessTest, StartUpFileIsPrivateAndRemovedAfterwards) {
    {
        Session session;
        ASSERT_EQ(session.shell.startupFiles().size(), 1u);
        const std::string& file = session.shell.startupFiles()[0];
        EXPECT_EQ(file.rfind(tmp_ + "/", 0), 0u) << file;
        struct stat st;
        ASSERT_EQ(stat(file.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600);
        session.type("EXIT\r");
        EXPECT_TRUE(session.runUntilExit());
    }
    expectNothingLeft();
}

TEST_F(ShellProcessTest, AShellStillRunningIsHungUpAndReaped) {
    {
        Session session;
        session.type("echo ready\r");
        EXPECT_TRUE(session.runUntil([&] { return session.shows("ready"); }));
    }
    expectNothingLeft();
}

TEST_F(ShellProcessTest, AShellThatCannotRunGivesWayToTheStandardOne) {
    writeFile(home_ + "/notashell", "not a program\n", 0644);
    setenv("SHELL", (home_ + "/notashell").c_str(), 1);
    {
        Session session;
        EXPECT_EQ(session.shell.path(), "/bin/sh");
        session.type("EXIT\r");
        EXPECT_TRUE(session.runUntilExit());
    }
    expectNothingLeft();
}

// SHELL is taken only as an absolute path to an executable file: a bare or
// relative name would run whatever program of that name lies where the game
// was started.
TEST_F(ShellProcessTest, OnlyAnAbsolutePathToAProgramIsTakenFromShell) {
    const std::string planted = "#!/bin/sh\necho planted > \"$HOME/ran\"\nexec /bin/sh \"$@\"\n";
    std::filesystem::create_directory(root_ + "/sub");
    writeFile(root_ + "/fakeshell", planted, 0755);
    writeFile(root_ + "/sub/fakeshell", planted, 0755);
    const std::filesystem::path here = std::filesystem::current_path();
    std::filesystem::current_path(root_);
    const std::string cases[] = {
        "fakeshell",              // not on PATH, but in the current directory
        "./fakeshell",            // relative, with a slash
        "sub/fakeshell",          //
        root_,                    // a directory
        root_ + "/no-such-shell"  // nothing there
    };
    for (const std::string& shell : cases) {
        setenv("SHELL", shell.c_str(), 1);
        {
            Session session;
            EXPECT_EQ(session.shell.path(), "/bin/sh") << shell;
            session.type("EXIT\r");
            EXPECT_TRUE(session.runUntilExit()) << shell;
        }
        EXPECT_FALSE(std::filesystem::exists(home_ + "/ran"))
            << shell << " ran the planted program";
        std::filesystem::remove(home_ + "/ran");
        expectNothingLeft();
    }
    std::filesystem::current_path(here);
}

// --- runCommandShell: the whole of it, on the headless host -----------------

class CommandShellTest : public ShellProcessTest {
  protected:
    void SetUp() override {
        ShellProcessTest::SetUp();
        // A shell that never leaves ends the run rather than the test.
        pc::resetMachine(host_, {.until = 10'000 * kMs});
        pc::frame() = boxScreen();
        before_ = pc::frame();
    }
    void script(std::vector<std::pair<std::string, pc::Nanos>> typed) {
        std::vector<host::KeyEvent> events;
        for (const auto& [text, at] : typed) {
            auto more = typing(text, at);
            events.insert(events.end(), more.begin(), more.end());
        }
        host_.setScript(events);
    }
    std::string row(int r) const { return rowText(pc::frame(), r); }
    bool boxStillThere() const {
        return sameRow(pc::frame(), 2, before_, 2) && sameRow(pc::frame(), 3, before_, 3) &&
               sameRow(pc::frame(), 4, before_, 4);
    }
    // A row below the box showing what the shell printed (after its prompt,
    // which comes before or after the echo of what was typed ahead).
    bool printed(const std::string& text) const {
        for (int r = 5; r <= host::Frame::kTextRows; ++r) {
            std::string line = row(r);
            if (line.size() >= text.size() &&
                line.compare(line.size() - text.size(), text.size(), text) == 0 &&
                line.find("echo") == std::string::npos) {
                return true;
            }
        }
        return false;
    }

    host::HeadlessHost host_;
    host::Frame before_;
};

TEST_F(CommandShellTest, EchoHelloThenEXIT) {
    script({{"echo hello\r", 20}, {"EXIT\r", 60}});
    pc::runCommandShell();
    EXPECT_TRUE(printed("hello"));
    EXPECT_TRUE(boxStillThere());
    // Machine time followed real time until the script's last key.
    EXPECT_GE(pc::machineTime(), 60 * kMs);
    expectNothingLeft();
}

TEST_F(CommandShellTest, TheShellsOwnWaysOutLeaveToo) {
    for (const char* way : {"exit\r", "^d"}) {
        pc::resetMachine(host_, {.until = 10'000 * kMs});
        pc::frame() = boxScreen();
        script({{way, 20}});
        pc::runCommandShell();
        expectNothingLeft();
    }
}

TEST_F(CommandShellTest, AHeadlessScriptThatRunsOutEndsTheRun) {
    // Nobody will ever type EXIT: the run ends as any wait with no keys left,
    // whether the shell sits quiet or floods its terminal (before --until).
    struct Case {
        const char* typed;
        const char* shown;
    };
    for (const Case& c : {Case{"echo waiting\r", "waiting"}, Case{"yes flood\r", "flood"}}) {
        SCOPED_TRACE(c.typed);
        // A host of its own: machine time follows real time from its start.
        host_ = host::HeadlessHost{};
        pc::resetMachine(host_, {.until = 10'000 * kMs});
        pc::frame() = boxScreen();
        script({{c.typed, 20}});
        try {
            pc::runCommandShell();
            ADD_FAILURE() << "the shell returned";
        } catch (const host::RunEnd& end) {
            EXPECT_EQ(end.status, 3);
            EXPECT_EQ(end.reason, "script-exhausted");
        }
        EXPECT_TRUE(printed(c.shown));
        expectNothingLeft();
    }
}

TEST_F(CommandShellTest, OutputScrollsTheBoxAway) {
    script({{"seq 30\r", 20}, {"EXIT\r", 60}});
    pc::runCommandShell();
    for (int r = 1; r <= host::Frame::kTextRows; ++r) {
        EXPECT_EQ(row(r).find("Type EXIT to Return"), std::string::npos) << r;
    }
    EXPECT_TRUE(printed("30"));
    expectNothingLeft();
}

TEST_F(CommandShellTest, WhatTheShellPrintsAsItLeavesIsShown) {
    writeFile(home_ + "/.shrc", "echo leaving now; exit\n");
    setenv("ENV", (home_ + "/.shrc").c_str(), 1);
    pc::runCommandShell();
    EXPECT_EQ(row(5), "leaving now");
    EXPECT_TRUE(boxStillThere());
    expectNothingLeft();
}

// Whether the process is gone (a zombie waits only for its parent's wait).
// A job the player leaves in the background neither keeps the game waiting
// after EXIT nor outlives the shell: the shell's last output is drained for
// a moment only, and the whole session is hung up, then killed.
TEST_F(CommandShellTest, JobsLeftRunningEndWithTheShell) {
    struct Case {
        const char* label;
        const char* job;  // started from the user's start-up file; $! is its pid
    };
    const Case cases[] = {
        {"a job that writes on",
         "(i=0; while [ $i -lt 2000 ]; do echo bg; sleep 0.01; i=$((i+1)); done; "
         "echo done > \"$HOME/finished\") &"},
        {"a job that floods the terminal", "yes flood &"},
        {"a quiet job", "sleep 1000 &"},
        {"a job that ignores the hang-up", "(trap '' HUP; exec sleep 1000) &"},
        {"a stopped job", "sleep 1000 & kill -STOP $!"},
    };
    for (const Case& c : cases) {
        pc::resetMachine(host_, {.until = 10'000 * kMs});
        pc::frame() = boxScreen();
        writeFile(home_ + "/.shrc",
                  std::string(c.job) + "\necho $! > \"$HOME/job.pid\"\necho started\n");
        setenv("ENV", (home_ + "/.shrc").c_str(), 1);
        // A shell with a stopped job asks for a second EXIT.
        script({{"EXIT\r", 100}, {"EXIT\r", 300}});
        try {
            pc::runCommandShell();
        } catch (const host::RunEnd& end) {
            ADD_FAILURE() << c.label << ": the run ended, " << end.reason;
        }
        const pid_t job = std::atoi(testsupport::readFile(home_ + "/job.pid").c_str());
        ASSERT_GT(job, 1) << c.label;
        EXPECT_TRUE(processGone(job)) << c.label;
        EXPECT_FALSE(std::filesystem::exists(home_ + "/finished"))
            << c.label << ": the game waited for the job to end";
        expectNothingLeft();
    }
}

// --no-shell: the box stays, no process starts, and EXIT still returns.
// The switched-off shell prints through the text screen, so the box is put
// there with the screen's own cursor below it.
void showBoxScreen() {
    pc::setScreenMode(0, 0);
    pc::frame() = boxScreen();
    pc::locateCursor(5, 1);
}

TEST_F(CommandShellTest, SwitchedOffTheBoxStaysAndExitReturns) {
    pc::resetMachine(host_, {.until = 10'000 * kMs, .shellOff = true});
    showBoxScreen();
    writeFile(home_ + "/.shrc", "echo a shell ran > \"$HOME/ran\"\n");
    setenv("ENV", (home_ + "/.shrc").c_str(), 1);
    script({{"ls\r", 20}, {"Exit\r", 200}});
    pc::runCommandShell();
    EXPECT_TRUE(boxStillThere());
    EXPECT_EQ(row(5), "The command shell is switched off.");
    EXPECT_EQ(row(6), "> ls");
    EXPECT_EQ(row(7), "The command shell is switched off.");
    EXPECT_EQ(row(8), "> Exit");
    EXPECT_FALSE(std::filesystem::exists(home_ + "/ran"));
    expectNothingLeft();

    // Nobody types EXIT: a headless run ends as any wait for a key does.
    pc::resetMachine(host_, {.shellOff = true});
    showBoxScreen();
    script({{"exi\r", 20}});
    try {
        pc::runCommandShell();
        ADD_FAILURE() << "returned without EXIT";
    } catch (const host::RunEnd& end) {
        EXPECT_EQ(end.status, 3);
    }
    EXPECT_EQ(row(7), "The command shell is switched off.");
}

TEST_F(CommandShellTest, NoTerminalToBeHadIsError5) {
    // Room for the start-up file and the pipe, none for a pseudo-terminal.
    int first = open("/dev/null", O_RDONLY);
    int second = open("/dev/null", O_RDONLY);
    close(first);
    close(second);
    rlimit saved;
    getrlimit(RLIMIT_NOFILE, &saved);
    rlimit tight = saved;
    tight.rlim_cur = static_cast<rlim_t>(second + 1);
    setrlimit(RLIMIT_NOFILE, &tight);
    std::optional<int> number;
    try {
        pc::runCommandShell();
    } catch (const pc::Error& e) {
        number = e.number;
    }
    setrlimit(RLIMIT_NOFILE, &saved);
    EXPECT_EQ(number, 5);
    EXPECT_TRUE(boxStillThere());
    expectNothingLeft();
}

}  // namespace
