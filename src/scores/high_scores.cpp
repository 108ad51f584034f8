// The last screen of every game: the final score, the name, the table of the
// best four.
#include <array>
#include <string>
#include <utility>

#include "flow/game_state.h"
#include "platform/draw.h"
#include "platform/error.h"
#include "platform/keyboard.h"
#include "platform/screen.h"
#include "platform/speaker.h"
#include "player/player.h"
#include "scores/error_handler.h"
#include "scores/score_file.h"
#include "scores/scores.h"
#include "screens/tunes.h"

namespace {

constexpr char kBackspace = 8;

// Letters a-z as A-Z; every other byte as it is.
std::string upperCase(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return text;
}

void printAt(std::int16_t row, std::int16_t column, const std::string& text) {
    pc::locateCursor(row, column);
    pc::printText(text);
}

void drawTitleBox() {
    pc::fillBox(28, 13, 285, 35, 8);
    pc::fillBox(25, 10, 280, 30, 0);
    pc::drawBox(25, 10, 280, 30, 9);
}

// Eight characters, each echoed in upper case over the block cursor;
// backspace steps back one position (never before the first) and blanks the
// two cells from the one it was typed in. Every other key is a character of
// the name, Enter included; a key that gives two characters fills two
// positions.
void enterName(std::array<std::string, 8>& nameLetters) {
    std::int16_t p = 1;
    while (p <= 8) {
        std::string& letter = nameLetters[static_cast<std::size_t>(p - 1)];
        printAt(14, static_cast<std::int16_t>(p + 19), pc::cp437("█"));
        letter = pc::waitKey(1);
        printAt(14, static_cast<std::int16_t>(p + 19), upperCase(letter));
        if (letter[0] == kBackspace) {
            printAt(14, static_cast<std::int16_t>(p + 19), "  ");
            p = p > 1 ? static_cast<std::int16_t>(p - 1) : std::int16_t{1};
        } else {
            ++p;
        }
    }
}

}  // namespace

void showHighScores() {
    HighScoreTable highScoreSlots{};
    std::array<std::string, 8> nameLetters{};
    pc::disableKeyTrap(15);
    pc::disableKeyTrap(16);
    pc::disableKeyTrap(1);
    pc::clearScreen();
    pc::setScreenMode(13);
    // From here to the end of the program every failure goes to the error
    // handler; a missing file is created and this read runs again.
    runWithErrorHandler([&] { highScoreSlots = readScoreFile(); });
    runWithErrorHandler([&] {
        highScoreSlots[4].points = game.score;
        pc::setTextColor(14);
        drawTitleBox();

        pc::setTextColor(14);
        printAt(3, 5, pc::cp437("LETS SEE IF YOU MADE THE TOP 4!"));
        pc::setTextColor(12);
        pc::locateCursor(7, 10);
        pc::printText(pc::cp437("SCORE: "), pc::Ending::None);
        pc::printUsing("###,###,###", game.score);
        pc::setTextColor(11);
        printAt(23, 5, pc::cp437("(USE Backspace FOR CORRECTIONS)"));
        pc::setTextColor(15);
        printAt(14, 10, pc::cp437("YOUR NAME:"));
        pc::setTextColor(15);
        printAt(15, 10, pc::cp437("          --------"));

        enterName(nameLetters);
        highScoreSlots[4].name.clear();
        for (const std::string& letter : nameLetters) highScoreSlots[4].name += letter;
        // The entry goes into the table as it is on the disk at this moment:
        // another game may have added its own since the read above. With
        // no other game the table is the one read above.
        const HighScoreEntry entry = highScoreSlots[4];
        try {
            highScoreSlots = updateScoreFile(highScoreSlots, [&](HighScoreTable& slots) {
                slots[4] = entry;
                sortScoreSlots(slots);
            });
        } catch (pc::Error& e) {
            // The table is rewritten whole or not at all: what a failure
            // loses is this game's entry, and the player hears which.
            e.detail += "; this game's entry, " + std::to_string(entry.points) + " points for '" +
                        messageExcerpt(entry.name) + "', is not in the table";
            throw;
        }

        pc::clearScreen();
        drawTitleBox();
        pc::setTextColor(14);
        printAt(3, 6, pc::cp437("▒▓▒▓▒▓               ▓▒▓▒▓▒▓"));
        pc::setTextColor(12);
        printAt(3, 13, pc::cp437("HIGH SCORES!!"));
        for (std::int16_t i = 1; i <= 4; ++i) {
            const HighScoreEntry& slot = highScoreSlots[static_cast<std::size_t>(i - 1)];
            pc::setTextColor(static_cast<std::int16_t>(1 + i));
            printAt(static_cast<std::int16_t>(7 + 2 * i), 10, upperCase(slot.name));
            pc::locateCursor(static_cast<std::int16_t>(7 + 2 * i), 20);
            pc::printUsing("###,###,###", slot.points);
        }
        game.playerY = 160;
        game.playerX = 190;
        drawPlayerShip(1);
        pc::playMusic("MF" + std::string(themeOpening));
        pc::setTextColor(11);
        printAt(18, 15, pc::cp437("Hit Any Key...."));
        pc::waitKey(1);
    });
}
