/*
 * Keeps the game's state in one shared record and lists its fields for the JSON dump. The enemy's
 * turn, moves and attacks pass results to each other through it, so a field holds whatever its
 * last writer left. A new field needs a line in the visitor too, or the dump lacks it.
 */
#pragma once
// Every global variable of the game, in one record with one instance.
#include <cstdint>
#include <string>

#include "platform/draw.h"

struct GameState {
    std::int16_t playerX = 0;
    std::int16_t playerY = 0;
    std::int16_t enemyX = 0;
    std::int16_t enemyY = 0;
    // Equals enemyX - playerX - 65 when refreshed: 500 and 100 give 335, so a beam of 335 + 68
    // ends at 97.
    std::int16_t rangeX = 0;
    std::int16_t offsetY = 0;
    float shieldPower = 0;
    float phaserPower = 0;
    std::int16_t photons = 0;
    std::int16_t ships = 0;
    std::int32_t score = 0;
    std::int16_t level = 0;
    std::int32_t nextFivePhotonScore = 0;
    std::int32_t nextFreeShipScore = 0;
    std::int32_t nextTenPhotonScore = 0;
    std::int16_t enemyDamage = 0;
    std::int16_t enemyDamageLimit = 0;
    // Runs 4, 3, 2, 1 over successive calls; enemyTurn acts at 1 or less and reloads 4.
    std::int16_t enemyTurnCountdown = 0;
    std::int16_t transfersUsed = 0;
    std::int16_t beamReady = 0;
    // A one-shot flag: the next acting turn clears it and loads holdCount.
    std::int16_t enemyCaught = 0;
    std::int16_t enemyHeld = 0;
    // Drops from 80 by one per acting turn and ends the hold at 2, so 78 acting turns pass without
    // a move or attack.
    std::int16_t holdCount = 0;
    std::int16_t enemyCloaked = 0;
    std::int16_t shipExploding = 0;
    std::int16_t demoRunning = 0;
    std::int16_t phaserKeyToggle = 0;
    std::int16_t photonKeyToggle = 0;
    std::int16_t playerImageX = 0;
    std::string lastKey;
    std::string keyLeft;
    std::string keyRight;
    std::string keySpace;
    std::string keyEsc;
    std::string keyPageDown;
    pc::ImageBuffer playerShipImage;
    pc::ImageBuffer enemyShipImage;
    pc::ImageBuffer blankImage;
};

extern GameState game;

// Calls f(name, value) for every field but the image buffers, in the order
// above: for the state dump.
template <typename F>
void forEachGameField(const GameState& g, F&& f) {
    f("playerX", g.playerX);
    f("playerY", g.playerY);
    f("enemyX", g.enemyX);
    f("enemyY", g.enemyY);
    f("rangeX", g.rangeX);
    f("offsetY", g.offsetY);
    f("shieldPower", g.shieldPower);
    f("phaserPower", g.phaserPower);
    f("photons", g.photons);
    f("ships", g.ships);
    f("score", g.score);
    f("level", g.level);
    f("nextFivePhotonScore", g.nextFivePhotonScore);
    f("nextFreeShipScore", g.nextFreeShipScore);
    f("nextTenPhotonScore", g.nextTenPhotonScore);
    f("enemyDamage", g.enemyDamage);
    f("enemyDamageLimit", g.enemyDamageLimit);
    f("enemyTurnCountdown", g.enemyTurnCountdown);
    f("transfersUsed", g.transfersUsed);
    f("beamReady", g.beamReady);
    f("enemyCaught", g.enemyCaught);
    f("enemyHeld", g.enemyHeld);
    f("holdCount", g.holdCount);
    f("enemyCloaked", g.enemyCloaked);
    f("shipExploding", g.shipExploding);
    f("demoRunning", g.demoRunning);
    f("phaserKeyToggle", g.phaserKeyToggle);
    f("photonKeyToggle", g.photonKeyToggle);
    f("playerImageX", g.playerImageX);
    // Strings take the jsonValue overload that escapes control bytes, so raw key codes stay valid
    // JSON.
    f("lastKey", g.lastKey);
    f("keyLeft", g.keyLeft);
    f("keyRight", g.keyRight);
    f("keySpace", g.keySpace);
    f("keyEsc", g.keyEsc);
    f("keyPageDown", g.keyPageDown);
}
