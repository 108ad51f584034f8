// Stop signals on Windows: the console's Ctrl+C, Ctrl+Break and its closing
// (and the end of the session) end a run as SIGINT and SIGTERM do on a
// POSIX system, with the same exit statuses. The system calls the handler on
// a thread of its own; it only notes the event, and the run host acts on it
// at its next sync. The window's close button comes through SDL instead.
#include <windows.h>

#include <csignal>

#include "host/stop_signal.h"

namespace host {
namespace {

BOOL WINAPI noteConsoleEvent(DWORD event) {
    switch (event) {
        case CTRL_C_EVENT:
            stopAsOnSignal(SIGINT);
            return TRUE;
        case CTRL_BREAK_EVENT:
            stopAsOnSignal(SIGTERM);
            return TRUE;
        case CTRL_CLOSE_EVENT:
        case CTRL_LOGOFF_EVENT:
        case CTRL_SHUTDOWN_EVENT:
            stopAsOnSignal(SIGTERM);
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

}  // namespace host
