#pragma once
// The high score table and its file.
#include <cstdint>
#include <string>

struct HighScoreEntry {
    std::int32_t points = 0;
    std::string name;
};

void showHighScores();
void writeDefaultScoreFile();
void handleScoreFileError();
