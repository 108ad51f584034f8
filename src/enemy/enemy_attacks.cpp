// The enemy's two weapons, the only things in the game that lower the
// shields. CTRL and ALT are switched off for the whole of an attack, so a
// shot pressed meanwhile is lost, not fired afterwards. F1 and F2 stay on: a
// help screen in the middle puts the ships back and the attack goes on from
// their new places.
#include <cstdint>

#include "enemy/enemy.h"
#include "flow/flow.h"
#include "flow/game_state.h"
#include "flow/step.h"
#include "platform/clock.h"
#include "platform/draw.h"
#include "platform/keyboard.h"
#include "platform/numbers.h"
#include "platform/speaker.h"

namespace {

bool within(int low, int value, int high) {
    return low <= value && value <= high;
}

}  // namespace

// A blue beam along the row of the lower hull's light, held for five rising
// tones.
void enemyBeamAttack() {
    std::int16_t beamLength = 0;
    updateGeometry();
    pc::disableKeyTrap(15);
    pc::disableKeyTrap(16);
    gameStep();
    if (within(-8, game.offsetY, 8)) {
        beamLength = pc::wrap16(game.rangeX + 68);  // ends at playerX - 3
    } else if (within(40, game.offsetY, 59) || within(-22, game.offsetY, -12)) {
        beamLength = 500;  // off the left edge of the screen
    } else {
        beamLength = pc::wrap16(game.rangeX + 30);  // ends at playerX + 35
    }
    pc::drawLine(game.enemyX + 53, game.enemyY + 21, game.enemyX - beamLength, game.enemyY + 21, 9);
    for (int k = 1; k <= 5; ++k) {
        gameStep();
        pc::playTone(pc::wrap16(340 * k + pc::randomInt(50)), 0.4f);
    }
    // Whatever lay under the beam stays black until it is drawn again.
    pc::drawLine(game.enemyX + 53, game.enemyY + 21, game.enemyX - beamLength, game.enemyY + 21, 0);
    gameStep();
    if (game.offsetY > -5 && game.offsetY < 24) game.shieldPower = game.shieldPower - 2.22f;
    pc::enableKeyTrap(15);
    pc::enableKeyTrap(16);
}

// A cyan bolt that hops to the left in steps of 31 pixels, starting just
// outside the enemy's picture, with a rising tone at every hop.
void enemyBoltAttack() {
    std::int16_t boltRange = 0;
    updateGeometry();
    pc::disableKeyTrap(15);
    pc::disableKeyTrap(16);
    gameStep();
    if (within(-1, game.offsetY, 2)) {
        boltRange = game.rangeX;
    } else if (within(-27, game.offsetY, -4)) {
        boltRange = pc::wrap16(game.rangeX + 70);
    } else if (within(-50, game.offsetY, -31) || within(17, game.offsetY, 24)) {
        boltRange = 500;  // a near miss: on past the player and off the screen
    } else {
        boltRange = pc::wrap16(game.rangeX + 10);
    }
    for (int d = 30; d <= boltRange; d += 31) {
        gameStep();
        pc::drawCircle(game.enemyX - d, game.enemyY + 2, 3, 11);
        pc::floodFill(game.enemyX - d, game.enemyY + 2, 11, 11);
        pc::playTone(pc::wrap16(4 * d + 1356), 0.3f);
        pc::drawCircle(game.enemyX - d, game.enemyY + 2, 3, 0);
        pc::floodFill(game.enemyX - d, game.enemyY + 2, 0, 0);
    }
    gameStep();
    if (game.offsetY > -20 && game.offsetY < 1) game.shieldPower = game.shieldPower - 7.57f;
    pc::enableKeyTrap(15);
    pc::enableKeyTrap(16);
}
