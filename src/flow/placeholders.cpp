// Placeholder until the game flow lands; its owner deletes this file.
#include "flow/flow.h"

void twinkleStars(std::int16_t) {}
void updateGeometry() {}
void mainLoop() {}
void commandShellHandler() {}
void helpHandler() {}
void phaserKeyHandler() {}
void photonKeyHandler() {}
void startLevel(std::int16_t) {}
void drawPanelFrame() {}
void updateStatusPanel() {}
void gameStartUp() {}
