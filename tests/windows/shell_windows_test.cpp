// The command shell on Windows: cmd.exe over pipes (as under Wine, whose
// pseudo console does not carry the shell's output), shown in the terminal,
// with the line typed kept and shown here and EXIT in any case returning.
#include <windows.h>
// After windows.h:
#include <tlhelp32.h>

#include <chrono>
#include <cwchar>
#include <functional>
#include <string>

#include "../platform/shell_fixture.h"
#include "../platform/shell_session.h"
#include "host/headless/headless_host.h"
#include "platform/machine.h"
#include "platform/screen.h"
#include "platform/shell.h"
#include "platform/shell_process.h"
#include "platform/shell_terminal.h"

namespace {

using namespace shelltest;
using namespace std::chrono_literals;

// The shell on the terminal; Wine starts it slowly.
struct WineSession : Session {
    WineSession() { limit = 20s; }
};

// The prompt is a folder's name and '>': the shell is ready for a line.
bool prompted(const Session& s) {
    return s.shown.find('>') != std::string::npos;
}

TEST(WindowsShell, IsTheSystemsCommandInterpreter) {
    WineSession s;
    ASSERT_TRUE(s.runUntil([&] { return prompted(s); })) << s.shown;
    std::string path = s.shell.path();
    for (char& c : path) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_TRUE(path.ends_with("\\cmd.exe")) << s.shell.path();
    EXPECT_GT(s.shell.pid(), 0);
    EXPECT_TRUE(s.shell.startupFiles().empty());
}

TEST(WindowsShell, EchoesTheLineTypedAndPrintsWhatTheCommandSays) {
    WineSession s;
    ASSERT_TRUE(s.runUntil([&] { return prompted(s); })) << s.shown;
    s.type("echo marlovex-was-here\r");
    ASSERT_TRUE(s.runUntil([&] {
        int rows = 0;
        for (int row = 5; row <= host::Frame::kTextRows; ++row)
            rows += rowText(s.screen, row).find("marlovex-was-here") != std::string::npos;
        return rows >= 2;
    })) << s.shown;
    // The line as typed, after the prompt, then the command's own line, once
    // each: the shell's echo of the line (where it has one) is not shown a
    // second time.
    int typed = 0, printed = 0;
    for (int row = 5; row <= host::Frame::kTextRows; ++row) {
        const std::string line = rowText(s.screen, row);
        typed += line.find(">echo marlovex-was-here") != std::string::npos;
        printed += line == "marlovex-was-here";
    }
    EXPECT_EQ(typed, 1) << s.shown;
    EXPECT_EQ(printed, 1) << s.shown;
    s.type("exit\r");
    EXPECT_TRUE(s.runUntilExit()) << s.shown;
}

TEST(WindowsShell, BackspaceTakesBackWhatWasTyped) {
    WineSession s;
    ASSERT_TRUE(s.runUntil([&] { return prompted(s); })) << s.shown;
    s.type(
        "echo abX\x7f"
        "c\r");
    ASSERT_TRUE(s.runUntilShown("abc")) << s.shown;
    EXPECT_FALSE(s.shows("abX")) << s.shown;
    s.type("exit\r");
    EXPECT_TRUE(s.runUntilExit()) << s.shown;
}

// Lines typed before the shell has answered the one before all reach it, in
// order (Wine's cmd.exe keeps only the first line of what it reads at once).
TEST(WindowsShell, LinesTypedAheadAllReachTheShell) {
    WineSession s;
    ASSERT_TRUE(s.runUntil([&] { return prompted(s); })) << s.shown;
    s.type("echo first-line\recho second-line\rEXIT\r");
    EXPECT_TRUE(s.runUntilExit()) << s.shown;
    // A command's own line starts a line, or follows the prompt of a line
    // typed ahead; the typed lines themselves follow "echo ".
    const auto printed = [&](const std::string& text) {
        for (std::size_t at = s.shown.find(text + "\r"); at != std::string::npos;
             at = s.shown.find(text + "\r", at + 1))
            if (at > 0 && (s.shown[at - 1] == '\n' || s.shown[at - 1] == '>')) return at;
        return std::string::npos;
    };
    const std::size_t first = printed("first-line");
    const std::size_t second = printed("second-line");
    EXPECT_NE(first, std::string::npos) << s.shown;
    EXPECT_NE(second, std::string::npos) << s.shown;
    EXPECT_LT(first, second) << s.shown;
}

TEST(WindowsShell, ExitInAnyCaseLeaves) {
    for (const char* exit : {"EXIT\r", "exit\r", "Exit\r", "eXiT\r"}) {
        SCOPED_TRACE(exit);
        WineSession s;
        ASSERT_TRUE(s.runUntil([&] { return prompted(s); })) << s.shown;
        s.type(exit);
        EXPECT_TRUE(s.runUntilExit()) << s.shown;
        EXPECT_FALSE(s.shell.running());
        EXPECT_EQ(s.shell.pid(), -1);
    }
}

// A process of the shell's own (one that would run for minutes) that is
// still there when the session ends.
DWORD childOf(DWORD parent, const wchar_t* name) {
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return 0;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    DWORD found = 0;
    for (BOOL more = Process32FirstW(snapshot, &entry); more && found == 0;
         more = Process32NextW(snapshot, &entry)) {
        if (entry.th32ParentProcessID == parent && _wcsicmp(entry.szExeFile, name) == 0)
            found = entry.th32ProcessID;
    }
    CloseHandle(snapshot);
    return found;
}

TEST(WindowsShell, WhatTheShellStartedEndsWithTheSession) {
    HANDLE child = nullptr;
    {
        WineSession s;
        ASSERT_TRUE(s.runUntil([&] { return prompted(s); })) << s.shown;
        s.type("ping -n 600 127.0.0.1\r");
        DWORD pid = 0;
        ASSERT_TRUE(s.runUntil([&] {
            pid = childOf(static_cast<DWORD>(s.shell.pid()), L"ping.exe");
            return pid != 0;
        })) << s.shown;
        child = OpenProcess(SYNCHRONIZE, FALSE, pid);
        ASSERT_NE(child, nullptr);
        EXPECT_EQ(WaitForSingleObject(child, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    }
    // The session is over: its job ended every process in it.
    EXPECT_EQ(WaitForSingleObject(child, 10000), static_cast<DWORD>(WAIT_OBJECT_0));
    CloseHandle(child);
}

// The whole of F2's shell, on the headless host: the keys typed through the
// PC's keyboard reach cmd.exe, and EXIT brings the game back.
TEST(WindowsShell, RunCommandShellReturnsOnEXIT) {
    host::HeadlessHost host;
    // A shell that never leaves ends the run rather than the test.
    pc::resetMachine(host, {.until = 30'000 * kMs});
    pc::frame() = boxScreen();
    const host::Frame before = pc::frame();
    std::vector<host::KeyEvent> keys = typing("echo hello\r", 1500);
    const std::vector<host::KeyEvent> exit = typing("EXIT\r", 2500);
    keys.insert(keys.end(), exit.begin(), exit.end());
    host.setScript(keys);
    pc::runCommandShell();
    EXPECT_LT(pc::machineTime(), 30'000 * kMs) << "the shell did not return before the run's end";
    EXPECT_GE(pc::machineTime(), 2'500 * kMs);
    bool hello = false;
    for (int row = 5; row <= host::Frame::kTextRows; ++row)
        hello = hello || rowText(pc::frame(), row) == "hello";
    EXPECT_TRUE(hello);
    EXPECT_TRUE(sameRow(pc::frame(), 3, before, 3)) << "the box's message is gone";
}

}  // namespace
