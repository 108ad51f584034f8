// The enemy's turn. The main loop calls it on every idle pass; the enemy acts
// on every fourth call. An acting turn either counts down the containment
// beam's hold or rolls three numbers and runs its rules in a fixed order:
// pursuit, beam, bolt, drift, advance, near misses. Every acting turn ends
// with the status update, which shows the shield and handles a lost ship.
#include <cstdint>
#include <optional>

#include "enemy/enemy.h"
#include "flow/flow.h"
#include "flow/game_state.h"
#include "flow/step.h"
#include "platform/clock.h"
#include "platform/draw.h"

namespace {

bool between(int low, int value, int high) {
    return low < value && value < high;
}

}  // namespace

// The rules read offsetY as the last procedure that recomputed it left it:
// the turn itself never calls updateGeometry, its moves and attacks do.
void enemyTurn() {
    std::int16_t pursuitRoll = 0;
    std::int16_t beamRoll = 0;
    std::int16_t boltRoll = 0;
    gameStep();
    if (game.enemyTurnCountdown > 1) {
        game.enemyTurnCountdown = game.enemyTurnCountdown - 1;
        return;
    }
    game.enemyTurnCountdown = 4;
    gameStep();
    if (game.enemyCaught == 1) {
        game.holdCount = 80;
        game.enemyCaught = 0;
    }
    gameStep();
    if (game.holdCount > 2) {
        game.holdCount = game.holdCount - 1;
        updateStatusPanel();
        return;
    }
    // The hold is over (or there was none): draw over the containment rings.
    pc::drawCircle(game.enemyX + 45, game.enemyY, 72, 0, std::nullopt, std::nullopt, 0.5);
    pc::drawCircle(game.enemyX + 45, game.enemyY, 66, 0, std::nullopt, std::nullopt, 0.5);
    game.holdCount = 0;
    game.enemyHeld = 0;
    // Pursuit: follow the player up or down.
    pursuitRoll = pc::randomInt(40);
    if (pursuitRoll <= game.level + 1) {
        if (game.playerY < game.enemyY) {
            moveEnemyUp();
            drawEnemySparks(2);
        }
        gameStep();
        if (game.playerY > game.enemyY) {
            moveEnemyDown();
            drawEnemySparks(1);
        }
    }
    // Beam attack, when the player is in the beam's band.
    beamRoll = pc::randomInt(80);
    if (between(0, beamRoll, 4 * game.level + 30) && between(-8, game.offsetY, 19)) {
        enemyBeamAttack();
        updateStatusPanel();
        return;
    }
    // Bolt attack, when the player is in the bolt's band.
    boltRoll = pc::randomInt(80);
    if (between(0, boltRoll, 3 * game.level + 35) && between(-30, game.offsetY, 5)) {
        enemyBoltAttack();
        updateStatusPanel();
        return;
    }
    // Drift, without sparks.
    gameStep();
    if (between(0, beamRoll, 10)) {
        moveEnemyUp();
    } else if (between(0, boltRoll, 10)) {
        moveEnemyDown();
    }
    // Advance to the left, from level 3 on.
    gameStep();
    if (game.level > 2 && pursuitRoll < game.level) {
        advanceEnemy();
        drawEnemySparks(0);
    }
    // Near misses: bolts that fly past just above or below the player.
    gameStep();
    if (between(0, pursuitRoll, 27)) {
        if (between(16, game.offsetY, 23)) {
            enemyBoltAttack();
        } else if (between(-49, game.offsetY, -30)) {
            enemyBoltAttack();
        }
    }
    updateStatusPanel();
}
