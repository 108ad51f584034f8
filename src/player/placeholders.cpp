// Placeholder until the player's ship lands; its owner deletes this file.
#include "player/player.h"

void drawPlayerShip(std::int16_t) {}
void drawStar(std::string_view) {}
void moveShipUp() {}
void moveShipDown() {}
void firePhasers() {}
void firePhoton() {}
void transferPower() {}
void fireContainmentBeam() {}
void explodeEnemy() {}
void loseShip() {}
