/*
 * Weapons and explosions change the shared game state while they animate.
 */
#pragma once
// The player's ship and its weapons.
#include <cstdint>
#include <string_view>

void drawPlayerShip(std::int16_t mode);
void drawStar(std::string_view direction);
void moveShipUp();
void moveShipDown();

// Fires on at most every second call, through a toggle.
void firePhasers();
void firePhoton();

void transferPower();
void fireContainmentBeam();

void explodeEnemy();
void loseShip();
