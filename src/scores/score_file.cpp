// SCORES.DAT as the game uses it: read at the start, rewritten under a lock
// after the name entry, and a default table for the error handler.
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>

#include "platform/error.h"
#include "platform/machine.h"
#include "scores/score_file.h"
#include "scores/score_file_io.h"
#include "scores/scores.h"

using namespace scorefile;

namespace {

const pc::ScoreFilePlace& place() {
    return pc::machineConfig().scoreFile;
}

constexpr int kLockPatienceSeconds = static_cast<int>(kTableLockPatience / 1'000'000'000);
// How often the lock is tried meanwhile; the window and the signals are
// served between two tries.
constexpr std::chrono::milliseconds kLockRetry{10};
// Two games finishing together wait on each other for milliseconds; a wait
// longer than this is told on the terminal, so that a player there learns
// why the game stands.
constexpr pc::Nanos kLockNotice = 500'000'000;

// The lock is waited for in real time, since another process holds it, in
// a headless run too; machine time follows.
void takeLock(TableLock& lock) {
    const pc::Nanos start = pc::machineTime();
    bool told = false;
    while (!lock.tryTake()) {
        const pc::Nanos waited = pc::machineTime() - start;
        if (waited >= kLockNotice && !told) {
            told = true;
            std::fprintf(stderr,
                         "marlovex: %s is held by another process; waiting up to %d s for it\n",
                         lock.lockPath().c_str(), kLockPatienceSeconds);
        }
        if (waited >= kTableLockPatience)
            pc::raiseError(kDeviceTimeout, lock.lockPath() + " has been held by another process " +
                                               "for " + std::to_string(kLockPatienceSeconds) +
                                               " s; the table is as it was");
        pc::followRealTime(kLockRetry);
    }
}

// The table held for a change: its directory made, its lock taken, and the
// shared copy of it, where there is one, taken for as long as the lock is
// held.
class HeldTable {
  public:
    HeldTable() : lock_(madeDirectory()) {
        takeLock(lock_);
        if (place().takeShared) place().takeShared();
    }
    ~HeldTable() {
        if (place().giveShared) place().giveShared();
    }
    HeldTable(const HeldTable&) = delete;
    HeldTable& operator=(const HeldTable&) = delete;

  private:
    // The table's path, once its directory is there.
    static const std::string& madeDirectory() {
        makeScoreDirectory();
        return place().path;
    }
    TableLock lock_;
};

}  // namespace

HighScoreTable readScoreFile() {
    return parseScoreRecords(readTableBytes(scoreFilePath()));
}

void replaceScoreFile(std::string_view bytes) {
    replaceTableFile(scoreFilePath(), bytes);
}

HighScoreTable updateScoreFile(const HighScoreTable& readAtStart,
                               const std::function<void(HighScoreTable&)>& addEntry) {
    const HeldTable held;
    HighScoreTable slots = readAtStart;
    try {
        slots = readScoreFile();
    } catch (const pc::Error& e) {
        // Removed since it was read: the table as it was then.
        if (e.number != kFileNotFound) throw;
    }
    addEntry(slots);
    replaceScoreFile(formatScoreRecords(slots));
    return slots;
}

// The error handler's default table. Under the lock, and only where there is
// still no table: two games that found none at the same time must not have
// the second's default table replace the first's finished one.
void writeDefaultScoreFile() {
    const HeldTable held;
    // A table there now (a link is taken for what it names; a link to
    // nothing still gets the default written through it).
    if (namesAFile(scoreFilePath())) return;
    HighScoreTable slots{};
    for (HighScoreEntry& slot : slots) slot = {0, std::string(8, '\xB1')};  // "▒▒▒▒▒▒▒▒"
    replaceScoreFile(formatScoreRecords(slots));
}

std::optional<std::string> damagedScoreFileNotice() {
    // Only a table that is there can be damaged; a place where none can be
    // made shows its error screen at the end.
    if (!exists(scoreFilePath())) return std::nullopt;
    try {
        readScoreFile();
    } catch (const pc::Error& e) {
        if (e.number == kFileNotFound) return std::nullopt;
        return scoreFilePath() + " is damaged (error " + std::to_string(e.number) +
               "): the game will show its error screen at the end; delete it to start a new "
               "table";
    }
    return std::nullopt;
}
