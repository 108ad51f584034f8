// The program's error handler: a missing SCORES.DAT is created and read;
// every other failure shows its number and ends the program.
#include "scores/error_handler.h"

#include <cstdio>
#include <string>

#include "platform/error.h"
#include "platform/keyboard.h"
#include "platform/screen.h"
#include "scores/scores.h"

namespace {

constexpr std::int16_t kFileNotFound = 53;

std::int16_t errorNumber = 0;
std::string errorDetail;

// The screen's words are the game's own and tell the player to delete
// SCORES.DAT whatever the failure; the terminal hears what the system said,
// which names the file at fault and what of this game was lost.
void tellTheTerminal() {
    std::fprintf(stderr, "marlovex: error %d (%s)%s%s\n", errorNumber,
                 pc::errorMessage(errorNumber), errorDetail.empty() ? "" : ": ",
                 errorDetail.c_str());
}

}  // namespace

std::int16_t handledErrorNumber() {
    return errorNumber;
}

void runWithErrorHandler(const std::function<void()>& operation) {
    for (;;) {
        try {
            operation();
            return;
        } catch (const pc::Error& e) {
            errorNumber = e.number;
            errorDetail = e.detail;
        }
        handleScoreFileError();
    }
}

void handleScoreFileError() {
    pc::setErrorHandlerRunning(true);
    try {
        if (errorNumber == kFileNotFound) {
            try {
                writeDefaultScoreFile();
                // Resume: the open that found no file is executed again.
                pc::setErrorHandlerRunning(false);
                return;
            } catch (const pc::Error& e) {
                // The default table cannot be made (a directory that takes no
                // new file, a full disk). The handler is not run again for
                // it; the program ends with that failure's number, reported
                // the way every other file failure is, on the error screen,
                // so the player sees it and can write it down.
                errorNumber = e.number;
                errorDetail = e.detail;
            }
        }
        tellTheTerminal();
        pc::clearScreen();
        pc::setScreenMode(0);
        pc::setTextWidth(80);
        pc::setTextColor(14);
        pc::locateCursor(2, 1);
        pc::printText(pc::cp437("Please write the error number down for reference: "),
                      pc::Ending::None);
        pc::printText(errorNumber);
        pc::setTextColor(11);
        pc::locateCursor(4, 1);
        pc::printText(
            pc::cp437("To Correct the problem delete the SCORES.DAT file, and try again."));
        pc::setTextColor(14);
        pc::locateCursor(7, 13);
        pc::printText(pc::cp437("Hit Any Key...."));
        pc::waitKey(1);
    } catch (const pc::Error& e) {
        // Not handed to the handler again: the program ends at once and says
        // which failure ended it.
        throw pc::Error(e.number, "error " + std::to_string(e.number) +
                                      " while the error handler ran: " + e.detail);
    }
    pc::endProgram(1);
}
