// The one way out of the game: "Are You Sure?" while the game still runs.
#include <string>

#include "flow/game_state.h"
#include "flow/step.h"
#include "platform/draw.h"
#include "platform/error.h"
#include "platform/keyboard.h"
#include "platform/screen.h"
#include "screens/screens.h"

namespace {

// Asks over the play screen. True when the player answers "n" or "N" (the
// question is then erased); false on "y" or "Y". Every other key is ignored.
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
    pc::endProgram(0);
}
