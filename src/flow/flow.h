#pragma once
// Game flow: start-up, the main loop, the hot-key handlers, the level start
// and the status panel.
#include <cstdint>

#include "flow/game_state.h"

void gameStartUp();
void twinkleStars(std::int16_t n);
void updateGeometry();
void mainLoop();

void commandShellHandler();
void helpHandler();
void phaserKeyHandler();
void photonKeyHandler();

void startLevel(std::int16_t mode);

void drawPanelFrame();
void updateStatusPanel();
