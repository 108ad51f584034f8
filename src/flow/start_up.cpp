// The program's start, the starfield delay and the distances between the ships.
#include <string>

#include "enemy/enemy.h"
#include "flow/flow.h"
#include "flow/step.h"
#include "platform/clock.h"
#include "platform/draw.h"
#include "platform/keyboard.h"
#include "platform/numbers.h"
#include "platform/screen.h"
#include "player/player.h"
#include "screens/screens.h"

namespace {

// A user key: its shift-flag byte (0: no Shift, Ctrl, Alt, Num Lock or Caps
// Lock) and its scan code.
std::string userKey(char shiftFlags, char scanCode) {
    return std::string{shiftFlags, scanCode};
}

}  // namespace

void gameStartUp(std::int16_t mode) {
    pc::seedRandom(pc::timerSeconds());

    game.playerShipImage = pc::ImageBuffer(3100);
    game.enemyShipImage = pc::ImageBuffer(3100);
    game.blankImage = pc::ImageBuffer(4500);

    game.level = 1;
    game.enemyTurnCountdown = 4;
    game.shieldPower = 200.0f;
    game.photons = 10;
    game.phaserPower = 200.0f;
    game.ships = 5;
    game.score = 0;
    game.nextFivePhotonScore = 10000;
    game.nextFreeShipScore = 21000;
    game.nextTenPhotonScore = 40000;

    // No handler is bound yet: a press now is remembered until the binding below.
    pc::enableKeyTrap(1);
    pc::enableKeyTrap(2);
    pc::enableKeyTrap(15);
    pc::enableKeyTrap(16);

    pc::defineKey(15, userKey(0, 29));  // the left CTRL key
    pc::defineKey(16, userKey(0, 56));  // the left ALT key

    game.keyLeft = std::string{'\0', 75};
    game.keyRight = std::string{'\0', 77};
    // Built before they are assigned: GCC 12 at -O3 warns falsely (-Wrestrict)
    // inside a string assigned from a literal.
    game.keySpace = std::string{' '};
    game.keyEsc = std::string{'\x1b'};
    game.keyPageDown = std::string{'\0', 81};

    pc::clearScreen();
    pc::setScreenMode(12);

    // The screen is black now: this is the eraser of a ship's area.
    pc::captureImage(1, 20, 180, 115, game.blankImage);

    game.playerY = 100;
    game.playerX = 140;
    game.enemyY = 155;
    game.enemyX = 500;

    if (mode == 1) {
        skipTitleSequence();
    } else {
        playTitleSequence();
    }

    drawPlayerShip(0);
    drawEnemyShip(0);

    drawPanelFrame();
    updateStatusPanel();

    twinkleStars(250);

    startLevel(0);

    pc::setKeyTrap(2, commandShellHandler);
    pc::setKeyTrap(1, helpHandler);
    pc::setKeyTrap(15, phaserKeyHandler);
    pc::setKeyTrap(16, photonKeyHandler);

    mainLoop();
}

// The game's delay: n stars scattered over the whole screen, each with a black
// pixel beside it that puts out an older star. Its length is that of the
// drawing, not of a clock.
void twinkleStars(std::int16_t n) {
    for (int i = 1; i <= n; ++i) {
        gameStep();
        const std::int16_t x = pc::randomInt(100) * 6;
        const std::int16_t y = pc::randomInt(100) * 7;
        const std::int16_t c = pc::toInt16(pc::randomInt(100) / 4.0);
        pc::setPixel(x, y, c);
        pc::setPixel(x + 10, y + 1, 0);
    }
}

void updateGeometry() {
    game.offsetY = pc::wrap16(game.playerY - game.enemyY);
    game.rangeX = pc::wrap16(game.enemyX - game.playerX - 65);
}
