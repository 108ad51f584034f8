// The one way out of the game: "Are You Sure?" while the game still runs,
// then the high score screen and the closing screen.
#include <string>

#include "flow/game_state.h"
#include "flow/step.h"
#include "platform/draw.h"
#include "platform/error.h"
#include "platform/keyboard.h"
#include "platform/screen.h"
#include "scores/error_handler.h"
#include "scores/scores.h"
#include "screens/screens.h"

namespace {

const std::string kShade = "\xB1";  // ▒

// The closing words, in the rows of the block inside the frame. Each line
// starts in column 4 and fits inside the frame (75 characters at most); the
// last three are indented by 25 blanks.
struct ClosingLine {
    std::int16_t row;
    std::int16_t colour;
    const char* text;
};
constexpr ClosingLine kClosingLines[] = {
    {5, 11, "Thank you for playing MARLOVEX, Captain. The enemy has withdrawn, for now."},
    {6, 11, "It will be back: every level it survives it returns stronger, and from"},
    {7, 11, "level 4 on it may cloak itself. Hold it still with the containment beam,"},
    {8, 11, "then finish it with phasers and photon torpedoes."},
    {9, 11, "Score high enough and the fleet sends free photons and a spare ship."},
    {10, 11, "Your best flights are kept for the next watch."},
    {12, 13, "Left/Right ship up/down, CTRL phasers, ALT photons, SPACE beam, PgDn power"},
    {13, 13, "The high scores are kept in SCORES.DAT, in the directory you played in;"},
    {14, 13, "delete that file to begin a fresh table."},
    {15, 13, "To fly again, start marlovex from the same directory."},
    {17, 13, "During play F1 shows the instructions and F2 opens a command shell."},
    {19, 9, "                         Clear skies and steady shields,"},
    {20, 9, "                         Captain."},
    {21, 9, "                         The stars will be waiting."},
};

// Asks over the play screen. True when the player answers "n" or "N" (the
// question is then erased); false on "y" or "Y". Every other key, and no
// key, keeps the question up.
bool playerDeclines() {
    pc::drawBox(240, 12, 360, 35, 12);
    pc::setTextColor(14);
    pc::locateCursor(2, 32);
    pc::printText(pc::cp437("Are You Sure?"));
    std::string key;
    while (key != "y" && key != "Y") {
        gameStep();
        key = pc::readKey();
        if (key == "n" || key == "N") {
            pc::fillBox(240, 7, 360, 35, 0);
            return true;
        }
    }
    return false;
}

void printAt(std::int16_t row, std::int16_t column, const std::string& text) {
    pc::locateCursor(row, column);
    pc::printText(text);
}

// A double frame with a shadow over the text screen, the closing words in
// it, and the cursor left below it for the command prompt.
void showClosingScreen() {
    pc::clearScreen();
    pc::setScreenMode(0);
    pc::setTextColor(7, 0);
    pc::setScreenMode(0);
    pc::setTextWidth(80);
    pc::setTextColor(7);
    printAt(1, 2, "\xC9" + std::string(76, '\xCD') + "\xBB");
    for (std::int16_t row = 2; row <= 22; ++row) {
        printAt(row, 2, "\xBA" + std::string(76, ' ') + "\xBA" + kShade);
    }
    printAt(22, 2, "\xC8" + std::string(76, '\xCD') + "\xBC");
    printAt(23, 4, std::string(77, '\xB1'));
    pc::setTextColor(14, 0);
    printAt(2, 4, " ");
    printAt(3, 4, " ");
    for (const ClosingLine& line : kClosingLines) {
        pc::setTextColor(line.colour);
        printAt(line.row, 4, pc::cp437(line.text));
    }
    pc::setTextColor(7, 0);
    pc::locateCursor(24, 1);
}

}  // namespace

void confirmQuit() {
    pc::disableKeyTrap(1);
    pc::disableKeyTrap(15);
    pc::disableKeyTrap(16);
    // Past level 5, and once the last ship is gone, there is no question.
    if (game.level <= 5 && game.ships > 0 && playerDeclines()) {
        pc::enableKeyTrap(1);
        pc::enableKeyTrap(15);
        pc::enableKeyTrap(16);
        return;
    }
    showHighScores();
    runWithErrorHandler(showClosingScreen);
    pc::endProgram(0);
}
