// Sparks: a few pixels of random colour around the enemy right after it has
// moved, never erased here. They stay until something draws over them.
#include <cstdint>

#include "enemy/enemy.h"
#include "flow/game_state.h"
#include "flow/step.h"
#include "platform/clock.h"
#include "platform/draw.h"
#include "platform/numbers.h"

namespace {

// 0 to 20: colour 0 three times in 100, 20 twice, the others five times;
// colours above 15 draw as 15.
std::int16_t sparkColour() {
    return pc::toInt16(pc::randomInt(100) / 5.0);
}

}  // namespace

// Kind 0 after the advance (behind and around the ship), 1 after a move down
// (above it), 2 after a move up (below it); any other kind draws nothing. The
// random numbers are drawn in the order of the arguments, left to right, and
// the ship's place is read at each spark (a hot key may have moved it).
void drawEnemySparks(std::int16_t kind) {
    std::int16_t a = 0;
    std::int16_t b = 0;
    std::int16_t c = 0;
    if (kind == 0) {
        a = pc::wrap16(pc::randomInt(100) * 3);
        b = pc::randomInt(47);
        pc::setPixel(game.enemyX - a, game.enemyY + b, sparkColour());
        b = pc::randomInt(47);
        pc::setPixel(game.enemyX + 130, game.enemyY + b, sparkColour());
        b = pc::randomInt(7);
        c = pc::toInt16(pc::random() * 146.6f);
        pc::setPixel(game.enemyX - c, game.enemyY + b, sparkColour());
        // 90 to 196 pixels below the ship, at a real row that setPixel rounds.
        const float row = static_cast<float>(game.enemyY + b + 90) + pc::random() * 100.0f;
        const std::int16_t colour = pc::toInt16(pc::randomInt(100) / 8.0);
        pc::setPixel(game.enemyX - c, row, colour);
    } else if (kind == 1) {
        for (int spark = 1; spark <= 2; ++spark) {
            gameStep();
            b = pc::randomInt(7);
            c = pc::toInt16(pc::random() * 131.94f);
            pc::setPixel(game.enemyX + c, game.enemyY - b - 40, sparkColour());
        }
    } else if (kind == 2) {
        for (int spark = 1; spark <= 2; ++spark) {
            gameStep();
            b = pc::randomInt(7);
            c = pc::toInt16(pc::random() * 131.94f);
            pc::setPixel(game.enemyX + c, game.enemyY + b + 40, sparkColour());
        }
    }
}
