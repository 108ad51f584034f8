#pragma once
// Game flow: start-up, the main loop, the hot-key handlers, the level start
// and the status panel.
#include <cstdint>

#include "flow/game_state.h"

// Mode 0 runs the whole opening show before the first level; mode 1 skips the
// show and starts the first level with what the show would have left.
void gameStartUp(std::int16_t mode = 0);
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
