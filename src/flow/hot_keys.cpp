// The four keys that act at any moment of play: F2 (command shell), F1 (help),
// CTRL (phasers) and ALT (photon torpedoes).
#include "flow/flow.h"
#include "flow/step.h"
#include "platform/keyboard.h"
#include "platform/screen.h"
#include "platform/shell.h"
#include "platform/speaker.h"
#include "player/player.h"
#include "screens/screens.h"

namespace {

// While the text screen of the command shell is up, a press of F1, CTRL or ALT
// would draw on a screen that cannot take drawing. Their handlers are unbound
// for that time: a trap that is on but has no handler remembers one press
// without starting anything, and binding the handler again starts it, so such
// a press acts as soon as the graphics screen is back, and is not lost.
void holdHotKeys() {
    pc::setKeyTrap(1, nullptr);
    pc::setKeyTrap(15, nullptr);
    pc::setKeyTrap(16, nullptr);
}

void releaseHotKeys() {
    pc::setKeyTrap(1, helpHandler);
    pc::setKeyTrap(15, phaserKeyHandler);
    pc::setKeyTrap(16, photonKeyHandler);
}

}  // namespace

void commandShellHandler() {
    pc::clearScreen();
    holdHotKeys();
    pc::setScreenMode(0, 0);
    pc::setTextWidth(80);
    pc::setTextColor(15, 9);
    pc::locateCursor(2, 17);
    pc::printText(pc::cp437(" ╔════════════════════════════════════╗"));
    pc::locateCursor(3, 17);
    pc::printText(pc::cp437(" ║                                    ║"));
    pc::setTextColor(14);
    pc::locateCursor(3, 22);
    pc::printText(pc::cp437("Type EXIT to Return to MARLOVEX"));
    pc::setTextColor(15);
    pc::locateCursor(4, 17);
    pc::printText(pc::cp437(" ╚════════════════════════════════════╝"));
    for (std::int16_t i = 1; i <= 20; ++i) {
        gameStep();
        pc::playTone(100 * i, 0.4f);
    }
    // The falling sweep ends with j = 0: a silent tone.
    std::int16_t j = 20;
    for (std::int16_t i = 1; i <= 20; ++i) {
        gameStep();
        j = j - 1;
        pc::playTone(100 * j, 0.4f);
    }
    pc::runCommandShell();
    pc::setScreenMode(12);
    releaseHotKeys();
    twinkleStars(200);
    updateStatusPanel();
    startLevel(3);
}

void helpHandler() {
    showInstructions("YES");
    updateStatusPanel();
    startLevel(3);
}

void phaserKeyHandler() {
    firePhasers();
}

void photonKeyHandler() {
    firePhoton();
}
