// The enemy's moves: up, down and to the left in steps of 4 pixels, each step
// drawing the captured ship picture at its new place. The picture's border of
// background paints over the old place, so nothing else is erased.
#include "enemy/enemy.h"
#include "flow/flow.h"
#include "flow/game_state.h"
#include "flow/step.h"
#include "platform/draw.h"

namespace {

// Replace, or `and` while cloaked: on black the cloaked ship leaves black.
void drawEnemyImage() {
    pc::drawImage(game.enemyX - 20, game.enemyY - 25, game.enemyShipImage,
                  game.enemyCloaked == 1 ? pc::Combine::And : pc::Combine::Replace);
}

}  // namespace

// Up to three steps up; the enemy stops at enemyY 47.
void moveEnemyUp() {
    updateGeometry();
    for (int step = 1; step <= 3; ++step) {
        gameStep();
        if (game.enemyY > 50) {
            game.enemyY = game.enemyY - 4;
            drawEnemyImage();
        }
    }
}

// Up to three steps down; the enemy stops at enemyY 343.
void moveEnemyDown() {
    updateGeometry();
    for (int step = 1; step <= 3; ++step) {
        gameStep();
        if (game.enemyY < 340) {
            game.enemyY = game.enemyY + 4;
            drawEnemyImage();
        }
    }
}

// Up to four steps to the left; from 500 the enemy reaches 300 after 50
// steps and stays there for the rest of the level.
void advanceEnemy() {
    updateGeometry();
    for (int step = 1; step <= 4; ++step) {
        gameStep();
        if (game.enemyX > 300) {
            game.enemyX = game.enemyX - 4;
            drawEnemyImage();
        }
    }
}
