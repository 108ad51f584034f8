// PAGE DOWN moves phaser power into the shields; the SPACE BAR fires the
// containment beam, a train of blue rings that holds the enemy still when it
// reaches it.
#include <cstdint>
#include <string>

#include "flow/flow.h"
#include "flow/game_state.h"
#include "flow/step.h"
#include "platform/draw.h"
#include "platform/keyboard.h"
#include "platform/screen.h"
#include "platform/speaker.h"
#include "player/player.h"

void transferPower() {
    if (game.level == 1) return;
    if (game.transfersUsed > 2) return;
    game.transfersUsed += 1;
    if (game.phaserPower > 10.0f) {
        const float old = game.phaserPower;
        game.phaserPower = game.phaserPower / 1.1333f;
        game.shieldPower = game.shieldPower + (old - game.phaserPower);
        updateStatusPanel();
    }
}

namespace {

// The beam's length and what it does by the vertical offset to the enemy.
// Offsets of exactly -44 and 22 lie between the catching bands and the outer
// ones; a player that far off expects the full-length beam that misses, so
// they get the outer bands' outcome.
std::int16_t aimContainmentBeam() {
    if (game.offsetY < -43) {
        game.enemyHeld = 0;
        return 500;
    }
    if (game.offsetY <= 10) {
        game.enemyCaught = 1;
        game.enemyHeld = 1;
        return game.rangeX + 48;
    }
    if (game.offsetY <= 21) {
        game.enemyCaught = 1;
        game.enemyHeld = 1;
        return game.rangeX + 110;
    }
    game.enemyHeld = 0;
    return 500;
}

void beamShot() {
    if (game.beamReady != 1) return;
    if (game.demoRunning != 1) {
        pc::setTextColor(0);
        pc::locateCursor(26, 13);
        pc::printText(std::string(53, ' '));
    }
    game.beamReady = 0;
    updateGeometry();
    game.enemyCaught = 0;
    const std::int16_t beamLength = aimContainmentBeam();
    // The rings grow from 1 to 20 pixels high and then stay at 20.
    std::int16_t ringRadius = 0;
    for (std::int16_t offset = 1; offset <= beamLength; offset += 7) {
        gameStep();
        if (ringRadius < 20) ringRadius += 1;
        pc::playTone(60 * offset, 0.2f);
        pc::drawCircle(game.playerX + offset, game.playerY + 20, ringRadius, 9, std::nullopt,
                       std::nullopt, 7);
    }
    ringRadius = 0;
    for (std::int16_t offset = 1; offset <= beamLength; offset += 7) {
        gameStep();
        if (ringRadius < 20) ringRadius += 1;
        pc::drawCircle(game.playerX + offset, game.playerY + 20, ringRadius, 0, std::nullopt,
                       std::nullopt, 7);
    }
    if (game.enemyCaught == 1) {
        pc::drawCircle(game.enemyX + 45, game.enemyY, 72, 11, std::nullopt, std::nullopt, 0.5);
        pc::drawCircle(game.enemyX + 45, game.enemyY, 66, 9, std::nullopt, std::nullopt, 0.5);
        for (std::int16_t k = 1; k <= 20; ++k) {
            gameStep();
            pc::playTone(120 * k, 0.3f);
        }
    }
}

}  // namespace

void fireContainmentBeam() {
    pc::disableKeyTrap(15);
    pc::disableKeyTrap(16);
    beamShot();
    pc::enableKeyTrap(15);
    pc::enableKeyTrap(16);
}
