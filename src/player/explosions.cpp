// The two explosions: the enemy's, with random fireballs and a long run of
// tones, and the player's, with pulsing rings. Both are paced by their tones.
#include <cstdint>

#include "flow/flow.h"
#include "flow/game_state.h"
#include "flow/step.h"
#include "platform/clock.h"
#include "platform/draw.h"
#include "platform/speaker.h"
#include "player/player.h"

// Each random number is drawn in a statement of its own: the order of the
// draws is part of the run.
void explodeEnemy() {
    std::int16_t a = 0, b = 0, c = 0, dx = 0, dy = 0;
    for (std::int16_t i = 1; i <= 20; ++i) {
        gameStep();
        a = pc::randomInt(12);
        b = pc::randomInt(14);
        c = pc::randomInt(15);
        dy = pc::randomInt(13);
        dy += pc::randomInt(3);
        dx = pc::randomInt(11);
        dx += pc::randomInt(5);
        pc::playTone(50 * dy, 0.1f);
        const std::int16_t e = pc::randomInt(10);
        const std::int16_t f = pc::randomInt(10);
        pc::drawCircle(game.enemyX - 2, game.enemyY + dy, 11, e);
        pc::floodFill(game.enemyX - 2, game.enemyY + dy, f, e);
        pc::drawCircle(game.enemyX + dx + 20, game.enemyY + dy, 12, e);
        pc::floodFill(game.enemyX + dx + 20, game.enemyY + dy, c, e);
        pc::drawCircle(game.enemyX + dx + dy, game.enemyY + dy, 8, c);
        pc::floodFill(game.enemyX + dx + dy, game.enemyY + dy, a, c);
        pc::drawCircle(game.enemyX + dx + dy - 2, game.enemyY + dy, 8, b);
        pc::floodFill(game.enemyX + dx + dy - 2, game.enemyY + dy, b, b);
        pc::playTone(220 * a, 0.1f);
        pc::playTone(600 * i, 0.1f);
        pc::playTone(70 * i, 0.2f);
        pc::playTone(540 * i, 0.1f);
        pc::playTone(375 * i, 0.1f);
        pc::playTone(250 * i, 0.2f);
    }
    for (std::int16_t j = 1; j <= 40; ++j) {
        gameStep();
        pc::playTone(120 * a, 0.1f);
        b = pc::randomInt(11);
        c = pc::randomInt(11) + 2;
        a = pc::randomInt(12);
        dy = pc::randomInt(13);
        dy *= pc::randomInt(3);
        dx = pc::randomInt(11);
        pc::drawCircle(game.enemyX + dx + 60, game.enemyY + dy, 15, c);
        pc::floodFill(game.enemyX + dx + 60, game.enemyY + dy, a, c);
        pc::drawCircle(game.enemyX + dx + 75, game.enemyY + dy, 11, c);
        pc::floodFill(game.enemyX + dx + 75, game.enemyY + dy, b, c);
        pc::drawCircle(game.enemyX + dx + 95, game.enemyY + dy, 4, b);
        pc::floodFill(game.enemyX + dx + 95, game.enemyY + dy, a, b);
        pc::playTone(100 * b, 0.2f);
        // A yellow core that flickers in size.
        pc::drawCircle(game.enemyX, game.enemyY, a + 2, a, std::nullopt, std::nullopt, 1);
        pc::floodFill(game.enemyX, game.enemyY, 14, a);
    }
    // Wipes the enemy picture, any containment rings and the whole explosion.
    pc::drawImage(game.enemyX - 40, game.enemyY - 40, game.blankImage, pc::Combine::Replace);
    game.level += 1;
    game.holdCount = 0;
}

namespace {

// One pulse of the player's explosion: an upright yellow ellipse filled with
// a random colour, and a ring of radius k filled with another.
void shipExplosionRings(std::int16_t k) {
    const std::int16_t a = pc::randomInt(12);
    const std::int16_t b = pc::randomInt(14);
    pc::drawCircle(game.playerX, game.playerY, b, 14, std::nullopt, std::nullopt, 3);
    pc::floodFill(game.playerX, game.playerY, a, 14);
    pc::drawCircle(game.playerX, game.playerY, k, a, std::nullopt, std::nullopt, 1);
    pc::floodFill(game.playerX, game.playerY, b, a);
}

}  // namespace

void loseShip() {
    game.shipExploding = 1;
    game.ships -= 1;
    for (std::int16_t k = 1; k <= 32; ++k) {
        gameStep();
        shipExplosionRings(k);
        pc::playTone(200 * k, 0.1f);
        pc::playTone(300 * k, 0.2f);
        pc::playTone(50 * k, 0.3f);
        pc::playTone(75 * k, 0.1f);
        pc::playTone(300 * k, 0.6f);
    }
    for (std::int16_t k = 32; k >= 1; --k) {
        gameStep();
        shipExplosionRings(k);
        pc::playTone(700 * k, 0.1f);
        pc::playTone(600 * k, 0.2f);
        pc::playTone(550 * k, 0.3f);
    }
    // Wipes the ship and the explosion.
    pc::drawImage(game.playerX - 135, game.playerY - 32, game.blankImage, pc::Combine::Replace);
    game.shipExploding = 0;
    startLevel(1);
}
