#pragma once
// SCORES.DAT, the one file the game keeps: five text records of points and a
// quoted name, by default in the current directory (the machine's score file
// place says where). Every failure is a pc::Error with the number the error
// screen shows.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "scores/scores.h"

using HighScoreTable = std::array<HighScoreEntry, 5>;

inline constexpr const char* kScoreFileName = "scores.dat";

// Five records of an eight-character name and an eleven-digit score take
// under 120 bytes; a file larger than this is not a table.
inline constexpr std::size_t kScoreFileLimit = 64 * 1024;

// The file as the writer lays it out: per slot the points in decimal, a
// comma, the name in double quotes, CR LF. A double quote in a name would end
// the name early when the file is read back, so it is written as an
// apostrophe, and a Ctrl-Z (the end of the file) as a blank; every other byte
// of the name is written as it is.
std::string formatScoreRecords(const HighScoreTable& slots);

// Reads up to five records from the bytes of the file; the slots after the
// last record stay at 0 with an empty name. Throws pc::Error 62 when the
// bytes end inside a record, 6 when the points do not fit in 32 bits, 75 when
// the points are not a number.
HighScoreTable parseScoreRecords(std::string_view bytes);

// The points field as a number: an optional sign, digits with an optional
// decimal point, an optional exponent (E or D); rounded to the nearest whole
// number, halves to the even one ("1.5" is 2, "2.5" is 2, "1E3" is 1000). An
// empty field is 0. Throws pc::Error 75 for a text that is not a number, 6
// for one outside the signed 32-bit range.
std::int32_t scorePoints(std::string_view text);

// At most the first 40 bytes of a text from the file or of a name, with
// every byte that is not printable ASCII as \xNN, for the messages on stderr.
std::string messageExcerpt(std::string_view text);

// The path of the table as it is found now: the machine's score file place,
// or an existing SCORES.DAT of another letter case beside it.
std::string scoreFilePath();

// Opens, reads and closes the table; 53 when there is none. Reads only a
// regular file of at most kScoreFileLimit bytes, never waiting on it.
HighScoreTable readScoreFile();

// Replaces the table with these bytes so that the old table survives any
// failure: the new content goes to a temporary file in the same directory,
// is flushed to the disk and renamed over the old file, which gives it its
// owner and its permission bits. The temporary file lives only inside this
// call.
void replaceScoreFile(std::string_view bytes);

// Highest first. Entries of equal points may change places: the order of
// the table depends on exactly this exchange sort.
void sortScoreSlots(HighScoreTable& slots);

// Another game holds the lock on the table for the few milliseconds of its
// rewrite. A lock held for seconds is held by something else: a game that
// hangs, or anyone who may open the lock file, as every player of a shared
// table can. Waiting on it for ever would freeze this game with its window;
// after this long (real time, nanoseconds) the game gives up with error 24,
// "Device timeout", and the table as it was. The host is served meanwhile.
inline constexpr std::int64_t kTableLockPatience = 5'000'000'000;

// The rewrite after name entry, safe against another game finishing at the
// same time: under a lock on the table, the table is read again as it is on
// the disk now (another game may have added its entry since `readAtStart`),
// `addEntry` puts this game's entry into it, and it is written. Returns the
// table as written. Throws pc::Error 24 when another process holds the lock
// for kTableLockPatience.
HighScoreTable updateScoreFile(const HighScoreTable& readAtStart,
                               const std::function<void(HighScoreTable&)>& addEntry);

// The line a player sees on stderr at start when the table exists but
// cannot be read (the game shows its error screen only at the end); none
// when it is readable or missing.
std::optional<std::string> damagedScoreFileNotice();

// The number the error screen shows for a failure of the system's file
// calls (an errno value). `creating` is set for the calls that create or
// replace the file, where a missing directory is "path not found" rather
// than the "file not found" of the read.
std::int16_t scoreFileErrorNumber(int systemError, bool creating);
