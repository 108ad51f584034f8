// Photon torpedoes: a red ball that flies to the right in jumps of 29 pixels,
// fired by every second ALT event. Counted; a hit scores 400 to 409 points and
// two points of damage.
#include <cstdint>

#include "flow/flow.h"
#include "flow/game_state.h"
#include "flow/step.h"
#include "platform/clock.h"
#include "platform/draw.h"
#include "platform/keyboard.h"
#include "platform/speaker.h"
#include "player/player.h"

namespace {

// Everything between switching the photon trap off and on again; each return
// goes to the same end. The phaser trap stays on: CTRL may fire in mid-flight.
void photonShot() {
    if (game.shipExploding == 1) return;
    if (game.photonKeyToggle == 1) {
        game.photonKeyToggle = 0;
        return;
    }
    game.photonKeyToggle = 1;
    std::int16_t beamLength = game.rangeX + 50;
    if (game.photons == 0) {
        pc::playTone(400, 1);
        return;
    }
    game.photons -= 1;
    // The bands are tested one after the other; -12 to -2 and 43 match none
    // and keep the length set above.
    if (game.offsetY > -2 && game.offsetY < 25) beamLength = game.rangeX + 50;
    if (game.offsetY > 24 && game.offsetY < 43) beamLength = game.rangeX + 105;
    if (game.offsetY > 43) beamLength = 500;
    if (game.offsetY < -12) beamLength = 500;
    for (std::int16_t offset = 6; offset <= beamLength; offset += 29) {
        gameStep();
        pc::drawCircle(game.playerX + offset, game.playerY - 10, 2, 12);
        pc::floodFill(game.playerX + offset, game.playerY - 10, 12, 12);
        pc::playTone(1200 + 12 * offset, 0.2f);
        pc::drawCircle(game.playerX + offset, game.playerY - 10, 2, 0);
        pc::floodFill(game.playerX + offset, game.playerY - 10, 0, 0);
    }
    if (game.offsetY > -8 && game.offsetY < 42) {
        game.score = game.score + 400 + pc::randomInt(10);
        game.enemyDamage += 2;
        if (game.enemyCloaked == 1 && game.enemyDamage > 8 && game.enemyDamage < 28) {
            pc::drawImage(game.enemyX - 20, game.enemyY - 25, game.enemyShipImage,
                          pc::Combine::Xor);
        }
    }
}

}  // namespace

void firePhoton() {
    updateGeometry();
    pc::disableKeyTrap(16);
    photonShot();
    pc::enableKeyTrap(16);
}
