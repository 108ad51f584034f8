#pragma once
// The program's one error handler, in force from the high score screen's
// first look at SCORES.DAT to the end of the program.
#include <cstdint>
#include <functional>

// Runs the operation with the handler in force: a pc::Error it raises is
// handed to handleScoreFileError in place of the operation's completion.
// When the handler returns (the missing file has been created) the operation
// is executed again.
void runWithErrorHandler(const std::function<void()>& operation);

// The number of the failure the handler is handling.
std::int16_t handledErrorNumber();
