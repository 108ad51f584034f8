#pragma once
// Machine time: the one time base of the period PC. It moves only by the cost
// each platform call charges (costs.h) and by waits. Every key event, the
// 18.2 Hz tick, timerSeconds and the sound queue live on it.
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "host/frame.h"
#include "host/host.h"
#include "platform/costs.h"

namespace pc {

using Nanos = std::int64_t;

// Where the PC's disk keeps the high score table: a plain setting the game's
// score file reads, so the game never learns where it came from.
struct ScoreFilePlace {
    std::string path = "scores.dat";  // relative paths from the current directory
    // The game's own name: an existing SCORES.DAT in any letter case (a table
    // brought from the old PC) is the table when scores.dat is not there.
    bool anyLetterCase = true;
    // The directory (and its parents) is made when the table is first
    // written: the standard place under the user's data directory.
    bool makeDirectory = false;
    // With makeDirectory: the directory that must be there already, and is
    // never made (the user's home); only those below it are made.
    std::string madeBelow = {};
    // A table that games elsewhere share with this one beside the disk (the
    // browser's storage, which every tab of the page shares): `takeShared`
    // runs once the table's lock is held, before the table is read again,
    // and brings the shared table onto the disk, holding the shared copy's
    // own lock; `giveShared` runs before the lock is let go and keeps the
    // disk's table as the shared one.
    std::function<void()> takeShared = {};
    std::function<void()> giveShared = {};
};

struct MachineConfig {
    int speedPercent = 100;              // --speed: 200 = twice as fast as the reference machine
    cost::Model costs = cost::kCurrent;  // what each operation costs at speed 100
    double startSecondsOfDay = 43200.0;  // --clock: time of day at start
    std::uint32_t seed = 0;      // --seed: start state of the random generator (see clock.h)
    bool seedFixed = false;      // when false the game's own seedRandom(timerSeconds) holds
    Nanos until = host::kNever;  // --until
    // Sees every physical key event as the machine takes it, stamped with the
    // machine time at which it took effect (--record writes these).
    std::function<void(const host::KeyEvent&)> keyLog = {};
    ScoreFilePlace scoreFile = {};  // --scores, --xdg-scores
    // --no-shell: the command shell starts no process (see shell.h).
    bool shellOff = false;
};

// Puts every device of the PC back to its power-on state (screen mode 0,
// traps off, queues empty, music defaults, clock at zero) and attaches the
// host. Tests call it before each case.
void resetMachine(host::Host& host, const MachineConfig& config = {});

host::Host& currentHost();
const MachineConfig& machineConfig();

Nanos machineTime();

// Charges the cost of work on the reference machine, scaled by --speed.
void charge(Nanos referenceCost);

// The entry of every platform call the game makes: charge the call's fixed
// cost, then poll key events (a handler may run here, before the operation).
void enter(Nanos referenceCost);

// Inside a platform wait (tone queue, waitKey, sleepSeconds): let machine
// time run to `deadline` or, when endOnKeyDown, to the first key-down,
// whichever comes first. Key presses are marked and the Pause key is
// honoured (a pause holds the wait; the deadline may pass meanwhile); no
// handler runs. Returns true when a key-down ended the wait.
bool waitUntil(Nanos deadline, bool endOnKeyDown);

// The machine waits on something outside it (another process): `pause` of
// real time passes, in a headless run too, and machine time follows real
// time. The host is served meanwhile as in any wait (keys are marked, the
// window repaints; a stop signal or a closed window ends the run); no
// handler runs.
void followRealTime(std::chrono::nanoseconds pause);

// Brings key events up to the present; called when machine time crosses the
// next sync point (so the idle cost is one comparison).
void syncHost();

// The screen memory every drawing call writes and every host shows.
host::Frame& frame();
// A drawing call changed the screen.
inline void touchFrame() {
    ++frame().generation;
}

}  // namespace pc
