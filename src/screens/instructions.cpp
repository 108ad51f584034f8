// The one page of controls: the help page of F1, and the backdrop of the
// demonstration with the player's ship drawn on it.
#include <cstdint>
#include <string_view>

#include "flow/game_state.h"
#include "platform/draw.h"
#include "platform/keyboard.h"
#include "platform/screen.h"
#include "player/player.h"
#include "screens/screens.h"

namespace {

void printAt(std::int16_t colour, std::int16_t row, std::int16_t column, std::string_view text) {
    pc::setTextColor(colour);
    pc::locateCursor(row, column);
    pc::printText(pc::cp437(text));
}

}  // namespace

void showInstructions(std::string_view mode) {
    pc::clearScreen();
    pc::drawBox(20, 20, 600, 440, 12);

    printAt(14, 3, 5, "The SCROLL LOCK, CAPS LOCK, and NUM LOCK must be OFF!");
    for (const std::int16_t row : {5, 7, 9, 11, 14, 20}) printAt(14, row, 5, "√");
    printAt(11, 5, 7, "The CTRL Key is for the PHASERS.");
    printAt(11, 7, 7, "The ALT Key is for the PHOTONS:");
    printAt(9, 7, 39, "Twice as STRONG as the PHASERS!");
    printAt(11, 9, 7, "LEFT   Ship Up;  RIGHT   Ship Down ");
    printAt(14, 9, 12, "←");
    printAt(14, 9, 30, "→");
    printAt(11, 11, 7, "PAGE DOWN: Transfers 12% of the PHASER Power to the SHIELDS, only");
    printAt(11, 12, 7, "after Level 1. Three Power transfers per Level.");
    printAt(11, 14, 7, "Use the Containment Beam to immobilize your opponent.  ");
    printAt(11, 16, 7, "A message will appear on the screen when the Beam is active.");
    printAt(11, 18, 7, "The SPACE BAR on your ships console activates the Beam.");
    printAt(11, 20, 7, "Use the PAUSE key to suspend the playing.");

    pc::setTextColor(14);
    pc::drawLine(20, 400, 600, 400, 12);
    pc::locateCursor(27, 8);
    pc::printText(pc::cp437("Esc: EXIT  F1:HELP  F2:DOS SHELL."));

    if (mode == "YES") {
        // Two characters, not echoed and not kept: an arrow key gives both.
        pc::waitKey(2);
        pc::clearScreen();
        return;
    }
    game.playerY = 350;
    game.playerX = 320;
    drawPlayerShip(1);
}
