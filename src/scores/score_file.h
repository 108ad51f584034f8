#pragma once
// SCORES.DAT, the one file the game keeps: five text records of points and a
// quoted name, in the current directory. Every failure is a pc::Error with
// the number the error screen shows.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "scores/scores.h"

using HighScoreTable = std::array<HighScoreEntry, 5>;

inline constexpr const char* kScoreFileName = "scores.dat";

// The file as the writer lays it out: per slot the points in decimal, a
// comma, the name in double quotes, CR LF. A double quote in a name would end
// the name early when the file is read back, so it is written as an
// apostrophe, and a Ctrl-Z (the end of the file) as a blank; every other byte
// of the name is written as it is.
std::string formatScoreRecords(const HighScoreTable& slots);

// Reads up to five records from the bytes of the file; the slots after the
// last record stay at 0 with an empty name. Throws pc::Error 62 when the
// bytes end inside a record, 6 when a number does not fit in 32 bits, 75 when
// the points are not a number.
HighScoreTable parseScoreRecords(std::string_view bytes);

// Opens, reads and closes scores.dat; 53 when there is none.
HighScoreTable readScoreFile();

// Replaces scores.dat with these bytes so that the old table survives any
// failure: the new content goes to a temporary file in the same directory,
// is flushed to the disk and renamed over the old file.
void replaceScoreFile(std::string_view bytes);

// The number the error screen shows for a failure of the system's file
// calls (an errno value). `creating` is set for the calls that create or
// replace the file, where a missing directory is "path not found" rather
// than the "file not found" of the read.
std::int16_t scoreFileErrorNumber(int systemError, bool creating);
