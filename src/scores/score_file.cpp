// SCORES.DAT as the game uses it: read at the start, rewritten under a lock
// after the name entry, and a default table for the error handler.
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

}  // namespace

HighScoreTable readScoreFile() {
    return parseScoreRecords(readTableBytes(scoreFilePath()));
}

void replaceScoreFile(std::string_view bytes) {
    replaceTableFile(scoreFilePath(), bytes);
}

HighScoreTable updateScoreFile(const HighScoreTable& readAtStart,
                               const std::function<void(HighScoreTable&)>& addEntry) {
    makeScoreDirectory();
    const TableLock lock(place().path);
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
    makeScoreDirectory();
    const TableLock lock(place().path);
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
