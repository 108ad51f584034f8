// Placeholder until the enemy lands; its owner deletes this file.
#include "enemy/enemy.h"

void drawEnemyShip(std::int16_t) {}
void enemyTurn() {}
void moveEnemyUp() {}
void moveEnemyDown() {}
void advanceEnemy() {}
void enemyBeamAttack() {}
void enemyBoltAttack() {}
void drawEnemySparks(std::int16_t) {}
