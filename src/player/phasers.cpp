// The phasers: a short red beam towards the enemy, fired by every second CTRL
// event. A hit scores 141 to 150 points and one point of damage.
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

// The beam's length by the vertical offset to the enemy. An offset of exactly
// 30 lies between the in-band and the outer band; a player lined up that far
// below the enemy expects the full-length shot that misses, so it gets the
// outer band's 500.
std::int16_t phaserBeamLength() {
    if (game.offsetY < -20) return 500;
    if (game.offsetY <= 7) return game.rangeX + 50;
    if (game.offsetY <= 29) return game.rangeX + 115;
    return 500;
}

// Everything between switching the photon trap off and on again; each return
// goes to the same end.
void phaserShot() {
    if (game.shipExploding == 1) return;
    if (game.phaserKeyToggle == 1) {
        game.phaserKeyToggle = 0;
        return;
    }
    game.phaserKeyToggle = 1;
    if (game.phaserPower < 1.0f) {
        game.phaserPower = 0.0f;
        pc::playTone(500, 1);
        return;
    }
    game.phaserPower = game.phaserPower - 0.63f;
    const std::int16_t beamLength = phaserBeamLength();
    pc::drawBox(game.playerX + 2, game.playerY + 7, game.playerX + beamLength, game.playerY + 7,
                12);
    for (std::int16_t i = 1; i <= 5; ++i) {
        gameStep();
        pc::playTone(740 * i, 0.4f);
    }
    pc::drawBox(game.playerX + 2, game.playerY + 7, game.playerX + beamLength, game.playerY + 7, 0);
    if (game.offsetY > -19 && game.offsetY < 18) {
        game.score = game.score + 141 + pc::randomInt(10);
        game.enemyDamage += 1;
        if (game.enemyCloaked == 1 && game.enemyDamage > 9 && game.enemyDamage < 33) {
            pc::drawImage(game.enemyX - 20, game.enemyY - 25, game.enemyShipImage,
                          pc::Combine::Xor);
        }
    }
}

}  // namespace

void firePhasers() {
    updateGeometry();
    pc::disableKeyTrap(16);
    phaserShot();
    pc::enableKeyTrap(16);
}
