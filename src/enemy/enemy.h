#pragma once
// The enemy ship: its picture, its turn, its sparks.
#include <cstdint>

void drawEnemyShip(std::int16_t mode);

void enemyTurn();
void moveEnemyUp();
void moveEnemyDown();
void advanceEnemy();
void enemyBeamAttack();
void enemyBoltAttack();

void drawEnemySparks(std::int16_t kind);
