// Stop signals on Windows: the console's Ctrl+C, Ctrl+Break and its closing
// (and the end of the session) end a run as SIGINT and SIGTERM do on a
// POSIX system, with the same exit statuses. The system calls the handler on
// a thread of its own; it only notes the event, and the run host acts on it
// at its next sync. The window's close button comes through SDL instead.
#include <windows.h>

#include <atomic>
#include <csignal>

#include "host/host.h"
#include "host/stop_signal.h"

namespace host {
namespace {

std::atomic<int> received{0};

void note(int signal) {
    int none = 0;
    received.compare_exchange_strong(none, signal);
}

BOOL WINAPI noteConsoleEvent(DWORD event) {
    switch (event) {
        case CTRL_C_EVENT:
            note(SIGINT);
            return TRUE;
        case CTRL_BREAK_EVENT:
            note(SIGTERM);
            return TRUE;
        case CTRL_CLOSE_EVENT:
        case CTRL_LOGOFF_EVENT:
        case CTRL_SHUTDOWN_EVENT:
            note(SIGTERM);
            // The process ends when this handler returns: it waits while the
            // run unwinds and the program exits (the system allows a few
            // seconds).
            Sleep(4500);
            return TRUE;
        default:
            return FALSE;
    }
}

}  // namespace

void installStopSignals() {
    SetConsoleCtrlHandler(noteConsoleEvent, TRUE);
}

int stopSignal() {
    return received.load();
}

void actOnStopSignal() {
    if (const int s = received.load(); s != 0) throw RunEnd{128 + s, "signal"};
}

}  // namespace host
