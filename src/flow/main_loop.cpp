// The game's heartbeat: one key read per pass, and the enemy's turn on every
// pass that read none of the four action keys.
#include "enemy/enemy.h"
#include "flow/flow.h"
#include "flow/step.h"
#include "platform/keyboard.h"
#include "player/player.h"
#include "screens/screens.h"

void mainLoop() {
    for (;;) {
        gameStep();
        // Esc was read on the previous pass, which gave the enemy its turn.
        if (game.lastKey == game.keyEsc) confirmQuit();
        game.lastKey = pc::readKey();
        if (game.lastKey == game.keyLeft) {
            moveShipUp();
        } else if (game.lastKey == game.keyRight) {
            moveShipDown();
        } else if (game.lastKey == game.keySpace) {
            fireContainmentBeam();
        } else if (game.lastKey == game.keyPageDown) {
            transferPower();
        } else {
            enemyTurn();
        }
    }
}
