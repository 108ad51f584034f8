#pragma once
// SIGTERM, SIGHUP and SIGINT end a run in good order: the handler only notes
// the signal, and the run host acts on it at its next sync (a step boundary
// of the machine). The stack unwinds from there, so the shell's session is
// ended and its start-up files go, every output file is finished or
// removed, and the program exits with 128 + the signal's number. Nothing is
// ever half-written: the score file's temporary lives only inside one
// platform call that has no sync in it.
namespace host {

// Installs the handlers (once, at program start).
void installStopSignals();

// Something other than a signal ends the run as `signal` would (the window's
// display was lost: a hang-up). Safe inside a signal handler and inside a
// library's callback; the first stop noted wins.
void stopAsOnSignal(int signal);

// The signal that asked the program to stop, or 0.
int stopSignal();

// Throws RunEnd{128 + signal, "signal"} when a stop signal has come.
void actOnStopSignal();

}  // namespace host
