// The demonstration: the theme tune in two halves around the instructions
// page, one show of each weapon from the ship drawn on it, the values the show
// used up put back, a key, and the screen wiped away.
#include <cstdint>
#include <string>

#include "flow/flow.h"
#include "flow/game_state.h"
#include "flow/step.h"
#include "platform/clock.h"
#include "platform/draw.h"
#include "platform/keyboard.h"
#include "platform/music.h"
#include "platform/screen.h"
#include "platform/speaker.h"
#include "player/player.h"
#include "screens/screens.h"
#include "screens/tunes.h"

namespace {

void printAt(std::int16_t row, std::int16_t column, const std::string& text) {
    pc::locateCursor(row, column);
    pc::printText(text);
}

// Waits until the seconds timer has moved on from its reading now. At midnight
// the timer falls back to 0: a reading below the first one has moved on too,
// so the wait ends there instead of a day later.
void waitForTimerToMove() {
    const float t = pc::timerSeconds();
    float now = t;
    while (now - t <= 0.001f && now >= t) {
        gameStep();
        now = pc::timerSeconds();
    }
}

// The theme in its two halves, around the instructions page.
std::string firstHalf() {
    return "MF" + std::string(themeOpening) + std::string(themeAnswer) + std::string(themeMiddle);
}
std::string secondHalf() {
    return std::string(themeReturn) + std::string(themeEnding);
}

// A tune of no notes that leaves the speaker's music settings as `state`.
std::string musicSettings(const pc::MusicState& state) {
    const char* articulation = state.articulation == pc::Articulation::legato     ? "ML"
                               : state.articulation == pc::Articulation::staccato ? "MS"
                                                                                  : "MN";
    return std::string(state.foreground ? "MF" : "MB") + "T" + std::to_string(state.tempo) + "O" +
           std::to_string(state.octave) + "L" + std::to_string(state.length) + articulation;
}

// The show's end leaves the first level's weapons and the ship back on its
// place.
void setUpForPlay() {
    game.photons = 11;
    game.phaserPower = 100.0f;
    game.playerY = 100;
    game.playerX = 140;
}

// F1, CTRL and ALT back on, on a clear screen.
void hotKeysOnForPlay() {
    pc::enableKeyTrap(1);
    pc::enableKeyTrap(15);
    pc::enableKeyTrap(16);
    pc::clearScreen();
}

}  // namespace

void runDemonstration() {
    pc::disableKeyTrap(1);
    pc::disableKeyTrap(15);
    pc::disableKeyTrap(16);
    pc::playMusic(firstHalf());
    showInstructions("NO");
    pc::playMusic(secondHalf());
    // The photons fire on every second call: the first and the third.
    firePhoton();
    firePhoton();
    firePhoton();
    firePhasers();
    game.beamReady = 1;
    game.demoRunning = 1;
    fireContainmentBeam();
    pc::drawLine(20, 400, 600, 400, 12);
    pc::drawBox(20, 20, 600, 440, 12);
    game.demoRunning = 0;
    setUpForPlay();
    pc::setTextColor(11);
    pc::locateCursor(29, 27);
    pc::printText(pc::cp437("Hit Any Key to Continue..."));
    // A key pressed during the show is thrown away; a fresh one continues.
    pc::readKey();
    pc::waitKey(1);
    wipeScreen();
    hotKeysOnForPlay();
}

// What the show leaves, without the show. Its keys go off and on again as in
// the show, which forgets a press of F1, CTRL or ALT made before it; its
// weapons, fired from the ship on the page, leave the distances measured from
// there and each weapon's toggle at 1 (three photon calls, one phaser call);
// the speaker keeps the tune's tempo, octave, length and articulation.
void skipDemonstration() {
    pc::disableKeyTrap(1);
    pc::disableKeyTrap(15);
    pc::disableKeyTrap(16);
    pc::MusicState music = pc::musicState();
    pc::parseMusic(firstHalf(), music);
    pc::parseMusic(secondHalf(), music);
    pc::playMusic(musicSettings(music));
    game.playerY = 350;
    game.playerX = 320;
    updateGeometry();
    game.photonKeyToggle = 1;
    game.phaserKeyToggle = 1;
    setUpForPlay();
    hotKeysOnForPlay();
}

// Two red lines close in from the top and the bottom, each erasing the row it
// leaves; the one that remains is eaten from both ends, a cell at each end on
// every tick of the clock.
void wipeScreen() {
    pc::setTextColor(12);
    const std::string blanks(74, ' ');
    const std::string underscores(74, '_');
    for (std::int16_t r = 2; r <= 15; ++r) {
        gameStep();
        printAt(r - 1, 3, blanks);
        printAt(r, 3, underscores);
        printAt(30 - r, 3, blanks);
        printAt(29 - r, 3, underscores);
    }
    for (std::int16_t c = 3; c <= 41; ++c) {
        gameStep();
        printAt(14, c, " ");
        printAt(14, 81 - c, " ");
        waitForTimerToMove();
    }
}
