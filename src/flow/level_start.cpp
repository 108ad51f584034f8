// The level start: a fresh playing position and the "Get Ready Captain!" box.
#include "flow/flow.h"
#include "platform/draw.h"
#include "platform/keyboard.h"
#include "platform/screen.h"
#include "platform/speaker.h"

namespace {

// The rules of the current level. They apply on every level start, so from
// level 7 on each lost ship, F1 and F2 make the enemy 2 points tougher, and on
// level 3 each of them powers the beam up again.
void applyLevelRules() {
    switch (game.level) {
        case 1:
            game.enemyDamageLimit = 6;
            break;
        case 2:
            game.enemyDamageLimit = 8;
            break;
        case 3:
            pc::playTone(500, 2);
            game.beamReady = 1;
            pc::setTextColor(12);
            pc::locateCursor(26, 20);
            pc::printText(pc::cp437("The Containment Beam is Powered up Captain."));
            game.enemyDamageLimit = 14;
            break;
        case 4:
            game.enemyCloaked = 0;
            game.enemyDamageLimit = 15;
            break;
        case 5:
            game.enemyDamageLimit = 16;
            break;
        case 6:
            game.enemyDamageLimit = 17;
            break;
        default:
            if (game.level >= 7 && game.level <= 32000) {
                game.enemyDamageLimit = game.enemyDamageLimit + 2;
            }
            break;
    }
}

}  // namespace

// Mode 0: start-up; 1 (and any other value): a ship was lost; 2: the enemy was
// destroyed; 3: back from the help screen or the command shell.
void startLevel(std::int16_t mode) {
    drawPanelFrame();
    game.transfersUsed = 0;
    twinkleStars(100);
    if (mode != 0 && mode != 3) {
        game.photons = mode == 2 ? game.photons + 4 : 11;
        game.shieldPower = 200.0f;
        game.phaserPower = 200.0f;
        game.enemyDamage = 0;
    }
    if (mode != 0) {
        // The end sequence of a lost ship or a destroyed enemy has wiped its own
        // ship; this wipes the other one.
        if (mode == 2) {
            pc::drawImage(game.playerX - 135, game.playerY - 32, game.blankImage,
                          pc::Combine::Replace);
        } else {
            pc::drawImage(game.enemyX - 40, game.enemyY - 40, game.blankImage,
                          pc::Combine::Replace);
        }
        game.playerImageX = 5;
        game.playerX = 5;
        game.playerY = 100;
        game.enemyY = 155;
        game.enemyX = 500;
        pc::drawImage(game.enemyX - 20, game.enemyY - 25, game.enemyShipImage,
                      pc::Combine::Replace);
        pc::drawImage(game.playerX, game.playerY - 25, game.playerShipImage, pc::Combine::Replace);
        // The reference point of the ship just drawn: its image starts 140
        // pixels to the left of it.
        game.playerX = 145;
    }
    applyLevelRules();
    pc::fillBox(235, 205, 420, 280, 12);
    pc::fillBox(230, 200, 410, 270, 0);
    pc::drawBox(230, 200, 410, 270, 14);
    pc::setTextColor(11);
    pc::locateCursor(14, 32);
    pc::printText(pc::cp437("Get Ready Captain!"));
    pc::setTextColor(12);
    pc::locateCursor(16, 36);
    pc::printText(pc::cp437("Level:"), pc::Ending::NextZone);
    pc::printText(game.level);
    // Seven seconds, or until a key is pressed; the key stays for the main loop.
    pc::sleepSeconds(7);
    pc::fillBox(220, 195, 420, 280, 0);
    updateStatusPanel();
}
