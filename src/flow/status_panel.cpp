// The status panel at the foot of the screen, and the bookkeeping that runs
// with every refresh of it: score bonuses, the enemy's end, the ship's loss,
// the end of the game, the beam's power-up and the cloak.
#include <string>

#include "flow/flow.h"
#include "flow/step.h"
#include "platform/clock.h"
#include "platform/draw.h"
#include "platform/keyboard.h"
#include "platform/screen.h"
#include "platform/speaker.h"
#include "player/player.h"
#include "screens/screens.h"
#include "screens/tunes.h"

namespace {

// One of the score bonuses: given once the score passes its threshold, which
// then moves on from the score of that moment.
struct ScoreBonus {
    std::int32_t GameState::*threshold;
    std::int32_t nextThresholdAfter;
    std::int16_t shadowColour;
    std::int16_t borderColour;
    const char* text;
    std::int16_t flashes;
    std::int16_t GameState::*gain;
    std::int16_t gainAmount;
};

constexpr ScoreBonus kTenPhotons{&GameState::nextTenPhotonScore,
                                 45000,
                                 4,
                                 11,
                                 "TEN Free PHOTONS!!!",
                                 40,
                                 &GameState::photons,
                                 10};
constexpr ScoreBonus kFivePhotons{&GameState::nextFivePhotonScore,
                                  12500,
                                  9,
                                  12,
                                  "FIVE Free PHOTONS!!!",
                                  30,
                                  &GameState::photons,
                                  5};
constexpr ScoreBonus kFreeShip{
    &GameState::nextFreeShipScore, 25000, 9, 12, " A Free StarShip!!!", 30, &GameState::ships, 1};

void drawTopDisc() {
    pc::drawCircle(300, 5, 3, 14);
    pc::floodFill(300, 5, 14, 14);
}

// The flashing box at the top of the screen. Its pace is that of its tones.
void showBonusBox(const ScoreBonus& bonus) {
    pc::fillBox(185, 4, 420, 55, bonus.shadowColour);
    pc::fillBox(180, 1, 410, 45, 0);
    pc::drawBox(180, 1, 410, 45, bonus.borderColour);
    for (std::int16_t i = 1; i <= bonus.flashes; ++i) {
        gameStep();
        // Colours 0 to 14: some flashes are black and invisible.
        pc::setTextColor(pc::randomInt(15));
        pc::locateCursor(2, 28);
        pc::printText(pc::cp437(bonus.text));
        pc::playTone(100 * i, 1);
        pc::playTone(200 * i, 0.4f);
    }
}

// CTRL and ALT are switched off, not suspended, while the box is up: a shot
// fired over it is lost.
void grantScoreBonus(const ScoreBonus& bonus) {
    if (game.score > game.*bonus.threshold) {
        pc::disableKeyTrap(15);
        pc::disableKeyTrap(16);
        game.*bonus.threshold = game.score + bonus.nextThresholdAfter;
        showBonusBox(bonus);
        game.*bonus.gain = game.*bonus.gain + bonus.gainAmount;
        pc::fillBox(180, 1, 420, 55, 0);
        drawTopDisc();
        pc::enableKeyTrap(15);
        pc::enableKeyTrap(16);
    }
}

void destroyEnemy() {
    pc::disableKeyTrap(15);
    pc::disableKeyTrap(16);
    explodeEnemy();
    pc::fillBox(185, 4, 420, 55, 9);
    pc::fillBox(180, 1, 410, 45, 0);
    pc::drawBox(180, 1, 410, 45, 12);
    pc::setTextColor(14);
    pc::locateCursor(2, 24);
    pc::printText(pc::cp437("1000  P O I N T  B O N U S !"));
    const std::string bonusTune = "MF" + std::string(themeOpening);
    pc::playMusic(bonusTune);
    game.score = game.score + 1000;
    pc::fillBox(180, 1, 420, 55, 0);
    // Its own refresh of the panel tests the bonuses again with the new score.
    startLevel(2);
    // Only now: the next level's "Get Ready" pause is no time for a shot either.
    pc::enableKeyTrap(15);
    pc::enableKeyTrap(16);
}

void printLabel(std::int16_t colour, std::int16_t column, const char* label) {
    pc::setTextColor(colour);
    pc::locateCursor(28, column);
    pc::printText(pc::cp437(label));
}

void printPanelValues() {
    pc::setTextColor(11);
    pc::locateCursor(28, 11);
    pc::printUsing("###.#%", game.shieldPower);
    pc::setTextColor(9);
    pc::locateCursor(28, 28);
    pc::printUsing("###.#%", game.phaserPower);
    pc::setTextColor(12);
    pc::locateCursor(28, 45);
    pc::printText(game.photons);
    pc::setTextColor(14);
    pc::locateCursor(28, 56);
    pc::printText(game.ships);
    pc::setTextColor(15);
    pc::locateCursor(28, 69);
    pc::printUsing("#,###,###", game.score);
}

}  // namespace

void drawPanelFrame() {
    drawTopDisc();
    pc::drawCircle(80, 400, 4, 11);
    pc::floodFill(80, 400, 12, 11);
    pc::fillBox(1, 415, 630, 418, 7);
    pc::fillBox(1, 459, 630, 462, 7);
    pc::fillBox(10, 463, 635, 471, 8);
    pc::fillBox(1, 418, 4, 460, 7);
    pc::fillBox(632, 415, 630, 462, 7);
    pc::fillBox(634, 425, 640, 471, 8);
    printLabel(11, 3, "SHIELD:");
    printLabel(9, 20, "PHASER:");
    printLabel(12, 37, "PHOTONS:");
    printLabel(14, 50, "SHIPS:");
    printLabel(15, 61, "SCORE:");
}

void updateStatusPanel() {
    std::int16_t powerRoll = 0;
    grantScoreBonus(kTenPhotons);
    grantScoreBonus(kFivePhotons);
    grantScoreBonus(kFreeShip);
    if (game.enemyDamageLimit < game.enemyDamage) destroyEnemy();
    if (game.shieldPower < 2.0f) loseShip();
    if (game.ships < 1) {
        pc::clearScreen();
        confirmQuit();
    }
    printPanelValues();
    if (game.enemyHeld == 0 && game.beamReady != 1 && game.level > 3) {
        powerRoll = pc::randomInt(285);
        if (powerRoll < 12) {
            pc::playTone(500, 2);
            game.beamReady = 1;
            pc::setTextColor(12);
            pc::locateCursor(26, 20);
            pc::printText(pc::cp437("The Containment Beam is Powered up Captain."));
        }
    }
    // A call that did not roll leaves powerRoll at 0, which from level 4 on
    // cloaks the enemy.
    if (game.level > 3 && powerRoll < 35) game.enemyCloaked = 1;
    if (game.enemyDamage > 25) game.enemyCloaked = 0;
    if (game.enemyDamage > 66 && game.enemyDamage < 78) game.enemyCloaked = 1;
    if (game.enemyDamage > 78) game.enemyCloaked = 0;
}
