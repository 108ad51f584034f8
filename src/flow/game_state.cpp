/*
 * Defines the one record, with numbers zero and strings empty.
 */
#include "flow/game_state.h"

GameState game;
