// The pace study: the test pilots play whole games headless on each machine
// model, and the table says how the fight went. It measures what a player
// feels: how much of the time CTRL is live while the ship is in the phaser
// band, how many CTRL presses it takes to hit, how long levels 1, 3 and 5
// take to clear, on which level the game ends and how long a game lasts;
// and how long a game lasts in which nobody plays.
//
//   pace_study [--seeds N] [--jobs N] [--minutes M] [--costs S,P,B,G,T]...
//
// --costs adds a candidate model (step, pixel, block pixel, graphics cell and
// text cell costs in ns); without it the study compares the first estimate,
// that estimate at --speed 50 and 25, and the reference machine.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "../tests/support/pilot.h"
#include "flow/flow.h"
#include "flow/game_state.h"
#include "platform/costs.h"
#include "platform/error.h"
#include "platform/machine.h"

namespace {

using host::Nanos;
using testsupport::PilotProfile;
using testsupport::PilotRecord;

constexpr Nanos kSecond = 1'000'000'000;

struct Candidate {
    std::string name;
    pc::cost::Model model;
    int speed;
};

// The pilot that only answers the "Hit Any Key" prompts: the idle game.
constexpr PilotProfile kIdle{"idle", 250'000'000, 60'000'000, 0.0, 0, 0, 0.0};
constexpr const PilotProfile* kProfiles[] = {&testsupport::kHumanPilot, &testsupport::kExpertPilot,
                                             &kIdle};

PilotRecord playOne(const Candidate& c, const PilotProfile& profile, std::uint32_t seed,
                    Nanos cap) {
    testsupport::PilotHost host(profile, seed * 2654435761u + 17, true);
    pc::MachineConfig config;
    config.costs = c.model;
    config.speedPercent = c.speed;
    config.seed = seed;
    config.seedFixed = true;
    config.startSecondsOfDay = 12 * 3600.0;
    config.until = cap;
    pc::resetMachine(host, config);
    game = GameState{};
    try {
        gameStartUp();
    } catch (const host::RunEnd& e) {
        if (std::getenv("PACE_DEBUG") || (e.reason != "game over" && e.reason != "until"))
            std::fprintf(stderr, "pace_study: seed %u ended: %s at %lld ms\n", seed,
                         e.reason.c_str(), static_cast<long long>(pc::machineTime() / 1000000));
    } catch (const pc::ProgramEnd&) {
    }
    PilotRecord r = host.pilot().record();
    if (!r.gameOver) {
        r.end = pc::machineTime();
        r.finalLevel = game.level;
    }
    return r;
}

struct Row {
    std::vector<PilotRecord> games;
};

// One line of the table: the cells padded to their columns.
void printCells(const std::vector<std::string>& cells) {
    static constexpr int kWidths[] = {30, 6, 5, 5, 5, 12, 12, 12, 11, 5, 14};
    std::string line = "|";
    for (std::size_t i = 0; i < cells.size(); ++i) {
        std::string cell = cells[i];
        const std::size_t width = static_cast<std::size_t>(kWidths[i]);
        if (cell.size() < width) cell.resize(width, ' ');
        line += " " + cell + " |";
    }
    std::puts(line.c_str());
}

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

std::string clearedText(const std::vector<PilotRecord>& games, int level) {
    std::vector<double> times;
    for (const PilotRecord& r : games)
        if (r.cleared[static_cast<std::size_t>(level)] > 0)
            times.push_back(
                static_cast<double>(r.cleared[static_cast<std::size_t>(level)] - r.playStart) /
                kSecond);
    char text[32];
    if (times.empty())
        std::snprintf(text, sizeof text, "0/%zu", games.size());
    else
        std::snprintf(text, sizeof text, "%zu/%zu %4.0f s", times.size(), games.size(),
                      median(times));
    return text;
}

void printRow(const Candidate& c, const PilotProfile& p, const std::vector<PilotRecord>& games) {
    Nanos band = 0, live = 0, enemyTime = 0, on = 0;
    long presses = 0, hits = 0;
    std::vector<double> levels, minutes;
    int capped = 0, midGame = 0;
    int lo = 1 << 30, hi = 0;
    for (const PilotRecord& r : games) {
        band += r.inPhaserBand;
        live += r.ctrlLiveInPhaserBand;
        enemyTime += r.enemyTimeInPhaserBand;
        on += r.ctrlOnInEnemyTime;
        presses += r.ctrlPresses;
        hits += r.phaserHits;
        levels.push_back(r.finalLevel);
        lo = std::min<int>(lo, r.finalLevel);
        hi = std::max<int>(hi, r.finalLevel);
        minutes.push_back(static_cast<double>(r.end - std::max<Nanos>(r.playStart, 0)) /
                          (60.0 * kSecond));
        capped += r.gameOver ? 0 : 1;
        midGame += r.finalLevel >= 3 && r.finalLevel <= 10;
    }
    char text[64];
    std::vector<std::string> row = {c.name, p.name};
    if (p.pressesPerSecond > 0) {
        std::snprintf(text, sizeof text, "%.0f%%", band ? 100.0 * live / band : 0.0);
        row.push_back(text);
        std::snprintf(text, sizeof text, "%.0f%%", enemyTime ? 100.0 * on / enemyTime : 0.0);
        row.push_back(text);
        std::snprintf(text, sizeof text, "%.2f",
                      presses ? static_cast<double>(hits) / presses : 0.0);
        row.push_back(text);
        row.push_back(clearedText(games, 1));
        row.push_back(clearedText(games, 3));
        row.push_back(clearedText(games, 5));
    } else {
        row.insert(row.end(), 6, "-");
    }
    std::snprintf(text, sizeof text, "%.0f (%d-%d)", median(levels), lo, hi);
    row.push_back(text);
    std::snprintf(text, sizeof text, "%d/%zu", midGame, games.size());
    row.push_back(p.pressesPerSecond > 0 ? text : "-");
    std::snprintf(text, sizeof text, "%.1f", median(minutes));
    std::string length = text;
    if (capped > 0) {
        std::snprintf(text, sizeof text, " (%d cut)", capped);
        length += text;
    }
    row.push_back(length);
    printCells(row);
}

}  // namespace

int main(int argc, char** argv) {
    int seeds = 20, jobs = 6;
    double capMinutes = 60;
    std::vector<Candidate> candidates;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const char* v = i + 1 < argc ? argv[i + 1] : nullptr;
        if (a == "--seeds" && v) {
            seeds = std::max(1, std::atoi(v));
            ++i;
        } else if (a == "--jobs" && v) {
            jobs = std::max(1, std::atoi(v));
            ++i;
        } else if (a == "--minutes" && v) {
            capMinutes = std::max(1.0, std::atof(v));
            ++i;
        } else if (a == "--costs" && v) {
            pc::cost::Model m = pc::cost::kCurrent;
            long long s, p, b, g, t;
            if (std::sscanf(v, "%lld,%lld,%lld,%lld,%lld", &s, &p, &b, &g, &t) != 5) {
                std::fprintf(stderr, "pace_study: --costs STEP,PIXEL,BLOCK,GCELL,TCELL (ns)\n");
                return 2;
            }
            m.version = 0;
            m.step = s, m.pixel = p, m.blockPixel = b, m.graphicsCell = g, m.textCell = t;
            candidates.push_back({std::string("costs ") + v, m, 100});
            ++i;
        } else {
            std::fprintf(stderr,
                         "usage: pace_study [--seeds N] [--jobs N] [--minutes M] "
                         "[--costs STEP,PIXEL,BLOCK,GCELL,TCELL]...\n");
            return 2;
        }
    }
    if (candidates.empty()) {
        candidates = {{"1: 486DX-33, first estimate", pc::cost::kFirstEstimate, 100},
                      {"1 at --speed 50", pc::cost::kFirstEstimate, 50},
                      {"1 at --speed 25", pc::cost::kFirstEstimate, 25},
                      {"2: 386SX-16, reference", pc::cost::kReference, 100}};
    }
    const Nanos cap = static_cast<Nanos>(capMinutes * 60 * kSecond);

    // One child process a game (the game's state is the process's), at most
    // `jobs` at once; each sends its record back through a pipe.
    struct Job {
        std::size_t candidate, profile;
        int seed;
        pid_t pid;
        int fd;
    };
    const std::size_t nProfiles = std::size(kProfiles);
    std::vector<std::vector<std::vector<PilotRecord>>> results(
        candidates.size(), std::vector<std::vector<PilotRecord>>(nProfiles));
    std::vector<Job> todo, running;
    for (std::size_t c = 0; c < candidates.size(); ++c)
        for (std::size_t p = 0; p < nProfiles; ++p)
            for (int s = 1; s <= seeds; ++s) todo.push_back({c, p, s, 0, -1});
    std::reverse(todo.begin(), todo.end());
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
                const PilotRecord r = playOne(candidates[j.candidate], *kProfiles[j.profile],
                                              static_cast<std::uint32_t>(j.seed), cap);
                const bool ok = ::write(fds[1], &r, sizeof r) == static_cast<ssize_t>(sizeof r);
                ::_exit(ok ? 0 : 1);
            }
            ::close(fds[1]);
            j.fd = fds[0];
            running.push_back(j);
        }
        // Collect the oldest one.
        Job j = running.front();
        running.erase(running.begin());
        PilotRecord r;
        std::size_t got = 0;
        while (got < sizeof r) {
            const ssize_t n = ::read(j.fd, reinterpret_cast<char*>(&r) + got, sizeof r - got);
            if (n <= 0) break;
            got += static_cast<std::size_t>(n);
        }
        ::close(j.fd);
        int status = 0;
        ::waitpid(j.pid, &status, 0);
        if (got != sizeof r) {
            std::fprintf(stderr, "pace_study: a game of %s, %s, seed %d failed\n",
                         candidates[j.candidate].name.c_str(), kProfiles[j.profile]->name, j.seed);
            return 1;
        }
        results[j.candidate][j.profile].push_back(r);
    }

    std::printf(
        "%d seeds a pilot. live: the share of the time in the phaser band in which CTRL is live\n"
        "(a press counts: its trap is on, or held by a running phaser shot); on: the same\n"
        "share of the enemy's time in the band (no shot of the player's running, the ship not\n"
        "exploding) in which CTRL is on; hit/p: phaser hits per CTRL press; level N: the games\n"
        "that cleared it, median time from the first level start; end level: median (lowest-\n"
        "highest); 3-10: games that ended on levels 3 to 10; game min: median minutes of play\n"
        "(cut: games stopped at %.0f minutes)\n\n",
        seeds, capMinutes);
    printCells({"machine", "pilot", "live", "on", "hit/p", "level 1", "level 3", "level 5",
                "end level", "3-10", "game min"});
    std::string rule = "|";
    for (int width : {30, 6, 5, 5, 5, 12, 12, 12, 11, 5, 14})
        rule += std::string(width + 2, '-') + "|";
    std::puts(rule.c_str());
    for (std::size_t c = 0; c < candidates.size(); ++c)
        for (std::size_t p = 0; p < nProfiles; ++p)
            printRow(candidates[c], *kProfiles[p], results[c][p]);
    return 0;
}
