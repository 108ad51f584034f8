// The pace study: the test pilots play whole games headless on the
// reference machine at each speed of the PC, and the table says how the
// fight went for each kind of player: how many games cleared level 1, how
// many levels a game clears, how long it lasts, and how many ships the
// player has as it goes on. The named difficulties are chosen from it.
//
//   pace_study [--seeds N] [--jobs N] [--minutes M] [--speeds S,S,...]
//              [--pilots NAME,NAME,...] [--costs S,P,B,G,T]
//
// --costs plays a candidate cost model (step, pixel, block pixel, graphics
// cell and text cell costs in ns) instead of the reference machine's.
// PACE_GAMES=1 prints each game's figures on stderr as it ends.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "../tests/support/pilot.h"
#include "app/difficulty.h"
#include "flow/flow.h"
#include "flow/game_state.h"
#include "platform/costs.h"
#include "platform/error.h"
#include "platform/machine.h"

namespace {

using host::Nanos;
using testsupport::PilotProfile;
using testsupport::PilotRecord;

// Plays a grid of games, speeds by pilots by seeds, and boils the games of each speed and pilot
// down to one table row. main reads the options and forks a child for each game; the child runs
// playOne and writes the PilotRecord it returns into a pipe, and the parent files it under its
// speed and pilot. Once every game is in, printRow turns each group into medians and counts.
// Nothing is printed on stdout before that, so a failed game ends the study without a table.
constexpr Nanos kSecond = 1'000'000'000;

// A machine to play on. The name is the speed as text and serves only the message about a failed
// game.
struct Candidate {
    std::string name;
    pc::cost::Model model;
    int speed;
};

// The pilot that only answers the "Hit Any Key" prompts: the idle game.
constexpr PilotProfile kIdle{"idle", 250'000'000, 60'000'000, 0.0, 0, 0, 0.0};

// Plays one game until it ends or machine time reaches `cap`. The game may leave by either
// exception or by a plain return; all three ways meet where the record is read. It overwrites the
// global `game` and the machine, so it runs in a child of its own.
PilotRecord playOne(const Candidate& c, const PilotProfile& profile, std::uint32_t seed,
                    Nanos cap) {
    testsupport::PilotHost host(profile, testsupport::pilotSeed(seed), true);
    pc::MachineConfig config;
    config.costs = c.model;
    config.speedPercent = c.speed;
    // The seed is fixed and the clock starts at noon, so that games of one seed start alike at
    // every speed.
    config.seed = seed;
    config.seedFixed = true;
    config.startSecondsOfDay = 12 * 3600.0;
    config.until = cap;
    pc::resetMachine(host, config);
    game = GameState{};
    try {
        gameStartUp();
    } catch (const host::RunEnd& e) {
        // Game over and the time limit are the expected ends and stay quiet unless PACE_DEBUG is
        // set. Any other reason is reported, yet the record is still returned and counted.
        if (std::getenv("PACE_DEBUG") || (e.reason != "game over" && e.reason != "until"))
            std::fprintf(stderr, "pace_study: seed %u ended: %s at %lld ms\n", seed,
                         e.reason.c_str(), static_cast<long long>(pc::machineTime() / 1000000));
    } catch (const pc::ProgramEnd&) {
    }
    PilotRecord r = host.pilot().record();
    // A game that was stopped gets the present machine time as its end and the level it stands on,
    // since minutesPlayed measures up to `end`.
    if (!r.gameOver) {
        r.end = pc::machineTime();
        r.finalLevel = game.level;
    }
    if (std::getenv("PACE_GAMES"))
        std::fprintf(
            stderr, "%s %d seed %u: level %d, %.1f min, ctrl %d alt %d, hits %d+%d, band %.0f%%\n",
            profile.name, c.speed, seed, r.finalLevel,
            static_cast<double>(r.end - r.playStart) / 60e9, r.ctrlPresses, r.altPresses,
            r.phaserHits, r.photonHits,
            100.0 * static_cast<double>(r.inPhaserBand) / static_cast<double>(r.end - r.playStart));
    return r;
}

// One line of the table: the cells padded to their columns.
constexpr int kWidths[] = {10, 9, 8, 10, 9, 6, 6, 5, 33};
// Takes at most as many cells as kWidths has entries. A cell longer than its column is not cut; it
// pushes the rest of the line to the right.
void printCells(const std::vector<std::string>& cells) {
    std::string line = "|";
    for (std::size_t i = 0; i < cells.size(); ++i) {
        std::string cell = cells[i];
        const std::size_t width = static_cast<std::size_t>(kWidths[i]);
        if (cell.size() < width) cell.resize(width, ' ');
        line += " " + cell + " |";
    }
    std::puts(line.c_str());
}

// Sorts its own copy, so the caller's order stays. An even count averages the middle two: 1, 2, 4,
// 9 gives 3. No values give 0.
double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Whole values lose the decimal: 3 prints as "3" and 3.5 as "3.5". The test comes before rounding,
// so 2.96 prints as "3.0". The value must fit an int.
std::string number(double v) {
    char text[32];
    std::snprintf(text, sizeof text, v == static_cast<int>(v) ? "%.0f" : "%.1f", v);
    return text;
}

// A level counts once however large its entry is, and slot 0 is left out because levels start at
// 1.
int levelsCleared(const PilotRecord& r) {
    int n = 0;
    for (std::size_t l = 1; l < PilotRecord::kLevels; ++l) n += r.cleared[l] > 0;
    return n;
}

// A start below zero is taken as 0. An end at 330 s with a start at 30 s gives 5 minutes.
double minutesPlayed(const PilotRecord& r) {
    return static_cast<double>(r.end - std::max<Nanos>(r.playStart, 0)) / (60.0 * kSecond);
}

// The heading and the rows both walk this list and stop at the same cap, which keeps their columns
// in step. Each value is also an index into shipsAtMinute.
constexpr int kShipMinutes[] = {0, 5, 10, 15, 20, 30, 45};

// Needs at least one game, as the lowest count starts at 1 << 30 and only a record brings it down.
void printRow(int speed, const PilotProfile& p, const std::vector<PilotRecord>& games,
              double capMinutes) {
    const std::size_t n = games.size();
    std::vector<double> cleared, minutes;
    int lo = 1 << 30, hi = 0, clearedOne = 0, within10 = 0, within20 = 0, cut = 0;
    for (const PilotRecord& r : games) {
        const int c = levelsCleared(r);
        cleared.push_back(c);
        lo = std::min(lo, c);
        hi = std::max(hi, c);
        clearedOne += r.cleared[1] > 0;
        minutes.push_back(minutesPlayed(r));
        // A game that was cut never counts as over within 10 or 20 minutes, even when the cap
        // itself is shorter than that.
        within10 += r.gameOver && minutesPlayed(r) <= 10;
        within20 += r.gameOver && minutesPlayed(r) <= 20;
        cut += r.gameOver ? 0 : 1;
    }
    auto share = [n](int k) { return std::to_string(k) + "/" + std::to_string(n); };
    std::string length = number(median(minutes));
    // With more than half the games cut, the middle length tells when the stop came and not when a
    // game ends, so the cap is shown as a lower bound: 11 of 20 cut prints "> 30", while 10 of 20
    // still prints the median.
    if (2 * cut > static_cast<int>(n)) length = "> " + number(capMinutes);
    // Ships: the median of the games still going at that minute.
    std::string ships;
    for (int m : kShipMinutes) {
        if (m >= capMinutes) break;
        std::vector<double> at;
        // Slot m counts only for a game that has seen more than m minutes: with minutesSeen at 5,
        // minute 0 is used and minute 5 is not. If no game is left, the cell shows "-".
        for (const PilotRecord& r : games)
            if (r.minutesSeen > m) at.push_back(r.shipsAtMinute[static_cast<std::size_t>(m)]);
        if (!ships.empty()) ships += " ";
        ships += at.empty() ? "-" : number(median(at));
    }
    // The speeds the difficulties stand for are marked with their names.
    std::string pc = std::to_string(speed);
    if (const Difficulty* d = difficultyAt(speed)) pc += std::string(" ") + d->name;
    printCells({pc, p.name, share(clearedOne),
                number(lo) + "/" + number(median(cleared)) + "/" + number(hi), length,
                share(within10), share(within20), share(cut), ships});
}

// "50,75" gives 50 and 75, and a trailing comma is accepted. Anything else that is not a number
// from 1 to 100000 empties the whole list, which the caller takes as a bad option.
std::vector<int> numberList(const char* text) {
    std::vector<int> list;
    for (const char* at = text; *at;) {
        char* end = nullptr;
        const long v = std::strtol(at, &end, 10);
        if (end == at || v < 1 || v > 100000) return {};
        list.push_back(static_cast<int>(v));
        at = *end == ',' ? end + 1 : end;
        if (*end && *end != ',') return {};
    }
    return list;
}

}  // namespace

int main(int argc, char** argv) {
    int seeds = 20, jobs = 6;
    double capMinutes = 30;
    std::vector<int> speeds = {50, 60, 75, 100, 125, 150, 175, 200};
    std::vector<const PilotProfile*> pilots(std::begin(testsupport::kPilots),
                                            std::end(testsupport::kPilots));
    pc::cost::Model model = pc::cost::kReference;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Every option takes one value. If it is missing, no named branch matches and the usage
        // text follows; otherwise the increment at the foot of the loop steps over it.
        const char* v = i + 1 < argc ? argv[i + 1] : nullptr;
        bool ok = v != nullptr;
        if (a == "--seeds" && v) {
            seeds = std::max(1, std::atoi(v));
        } else if (a == "--jobs" && v) {
            // Text that is no number reads as 0 and is raised to 1. The loop that runs the games
            // needs at least one job, since it takes the front of `running` on each round.
            jobs = std::max(1, std::atoi(v));
        } else if (a == "--minutes" && v) {
            capMinutes = std::max(1.0, std::atof(v));
        } else if (a == "--speeds" && v) {
            speeds = numberList(v);
            ok = !speeds.empty();
        } else if (a == "--pilots" && v) {
            pilots.clear();
            // The added comma lets every name, the last included, be cut off together with the
            // comma behind it until nothing is left.
            for (std::string names = std::string(v) + ","; ok && !names.empty();) {
                const std::string name = names.substr(0, names.find(','));
                names.erase(0, name.size() + 1);
                // The idle pilot is defined in this file and not in the shared table, so its name
                // is tested first.
                const PilotProfile* found =
                    name == kIdle.name ? &kIdle : testsupport::pilotNamed(name);
                ok = found != nullptr;
                if (ok) pilots.push_back(found);
            }
        } else if (a == "--costs" && v) {
            long long s, p, b, g, t;
            ok = std::sscanf(v, "%lld,%lld,%lld,%lld,%lld", &s, &p, &b, &g, &t) == 5;
            // Version 0 marks a candidate model; the heading of the table tests for it.
            model.version = 0;
            model.step = s, model.pixel = p, model.blockPixel = b, model.graphicsCell = g,
            model.textCell = t;
        } else {
            ok = false;
        }
        if (!ok) {
            std::fprintf(stderr,
                         "usage: pace_study [--seeds N] [--jobs N] [--minutes M] "
                         "[--speeds S,S,...] [--pilots beginner,human,practised,expert,idle] "
                         "[--costs STEP,PIXEL,BLOCK,GCELL,TCELL (ns)]\n");
            return 2;
        }
        ++i;
    }
    std::vector<Candidate> candidates;
    for (int speed : speeds) candidates.push_back({std::to_string(speed), model, speed});
    const Nanos cap = static_cast<Nanos>(capMinutes * 60 * kSecond);

    // One child process a game (the game's state is the process's), at most
    // `jobs` at once; each sends its record back through a pipe.
    struct Job {
        // Indexes into `candidates` and `pilots`. The pid and fd hold 0 and -1 until the game is
        // forked.
        std::size_t candidate, profile;
        int seed;
        pid_t pid;
        int fd;
    };
    const std::size_t nProfiles = pilots.size();
    std::vector<std::vector<std::vector<PilotRecord>>> results(
        candidates.size(), std::vector<std::vector<PilotRecord>>(nProfiles));
    std::vector<Job> todo, running;
    for (std::size_t c = 0; c < candidates.size(); ++c)
        for (std::size_t p = 0; p < nProfiles; ++p)
            for (int s = 1; s <= seeds; ++s) todo.push_back({c, p, s, 0, -1});
    // Jobs are taken from the back, so reversing the list starts them in the order it was built:
    // first speed, first pilot, seed 1.
    std::reverse(todo.begin(), todo.end());
    // A forked child inherits a copy of stdout's buffer; emptying it first leaves nothing there
    // for a child to print again.
    std::fflush(stdout);
    while (!todo.empty() || !running.empty()) {
        while (!todo.empty() && static_cast<int>(running.size()) < jobs) {
            Job j = todo.back();
            todo.pop_back();
            int fds[2];
            if (::pipe(fds) != 0) return 1;
            j.pid = ::fork();
            if (j.pid == 0) {
                ::close(fds[0]);
                const PilotRecord r = playOne(candidates[j.candidate], *pilots[j.profile],
                                              static_cast<std::uint32_t>(j.seed), cap);
                // The record travels as raw bytes, so PilotRecord must stay trivially copyable and
                // hold no pointers into the child's memory. The child then leaves by _exit and
                // never goes on into the parent's loop.
                const bool ok = ::write(fds[1], &r, sizeof r) == static_cast<ssize_t>(sizeof r);
                ::_exit(ok ? 0 : 1);
            }
            ::close(fds[1]);
            // The parent keeps only the read end. If its write end stayed open, a child that died
            // early would leave the read below waiting instead of showing end of file.
            j.fd = fds[0];
            running.push_back(j);
        }
        // Collect the oldest one.
        Job j = running.front();
        // A younger game that finishes first waits its turn, and its place is refilled only after
        // it has been collected here.
        running.erase(running.begin());
        PilotRecord r;
        std::size_t got = 0;
        // One read may bring only part of the record, so the parts are joined until it is whole;
        // end of file or an error stops early.
        while (got < sizeof r) {
            const ssize_t n = ::read(j.fd, reinterpret_cast<char*>(&r) + got, sizeof r - got);
            if (n <= 0) break;
            got += static_cast<std::size_t>(n);
        }
        ::close(j.fd);
        // The wait clears away the finished child. Success is judged by the bytes received, not by
        // this status.
        int status = 0;
        ::waitpid(j.pid, &status, 0);
        // One short record ends the study, so every group that reaches the table holds a record
        // for each seed.
        if (got != sizeof r) {
            std::fprintf(stderr, "pace_study: a game of %s, %s, seed %d failed\n",
                         candidates[j.candidate].name.c_str(), pilots[j.profile]->name, j.seed);
            return 1;
        }
        results[j.candidate][j.profile].push_back(r);
    }

    std::printf(
        "%d seeds a pilot, %s, games stopped at %.0f minutes of machine time (the opening's\n"
        "50 s included); speeds named: the difficulties that stand for them. level 1: the games\n"
        "that cleared it; cleared: levels cleared, lowest/median/highest; game min: median\n"
        "minutes of play from the first level start; <=10, <=20: games over within 10 and 20\n"
        "minutes; cut: still going at the stop; ships at minute M: median of the games\n"
        "still going then\n\n",
        seeds, model.version == 0 ? "a candidate cost model" : "the reference machine", capMinutes);
    std::string ships = "ships at minute";
    for (int m : kShipMinutes)
        if (m < capMinutes) ships += " " + std::to_string(m);
    printCells({"speed", "pilot", "level 1", "cleared", "game min", "<=10", "<=20", "cut", ships});
    std::string rule = "|";
    // The 2 covers the blanks on either side of a cell: a column of 10 gets 12 dashes.
    for (int width : kWidths) rule += std::string(static_cast<std::size_t>(width) + 2, '-') + "|";
    std::puts(rule.c_str());
    // Pilots form the outer loop, so one pilot's rows stand together and show the effect of speed
    // from line to line.
    for (std::size_t p = 0; p < nProfiles; ++p)
        for (std::size_t c = 0; c < candidates.size(); ++c)
            printRow(candidates[c].speed, *pilots[p], results[c][p], capMinutes);
    return 0;
}
