// Placeholder until the high scores land; their owner deletes this file.
#include "scores/scores.h"

void showHighScores() {}
void writeDefaultScoreFile() {}
void handleScoreFileError() {}
