// The quit question, and the way out through the high score screen to the
// closing screen.
#include "../scores/ending_fixture.h"
#include "platform/draw.h"
#include "platform/keyboard.h"
#include "screens/screens.h"

namespace ending_test {
namespace {

// Indexed by the trap number itself, hence 17 entries for numbers up to 16; only 1, 15 and 16 are
// counted.
int trapRuns[17];
// A handler gets no argument saying which key ran it, so each trap needs a function of its own.
void countTrap1() {
    ++trapRuns[1];
}
void countTrap15() {
    ++trapRuns[15];
}
void countTrap16() {
    ++trapRuns[16];
}

// Base of the quit tests: it sets up a game in play with counting handlers on the traps, so a test
// can tell whether a key press reached its handler, was held back or was lost.
class QuitQuestion : public EndingTest {
  protected:
    // The play screen with the three traps as start-up leaves them.
    void startPlay(const std::string& script, std::int16_t level, std::int16_t ships,
                   double untilMs = -1) {
        start(script, untilMs);
        game.level = level;
        game.ships = ships;
        pc::setScreenMode(12);
        // The counters are globals that outlive a test, and one test calls startPlay twice, so
        // they start from zero here.
        for (int& runs : trapRuns) runs = 0;
        pc::enableKeyTrap(1);
        pc::enableKeyTrap(15);
        pc::enableKeyTrap(16);
        // Traps 15 and 16 are defined by two bytes, the second being the key's scan code: 29 for
        // Ctrl, 56 for Alt. The braces matter: with parentheses, std::string('\0', 29) would mean
        // zero copies of character 29, an empty string.
        pc::defineKey(15, std::string{'\0', 29});
        pc::defineKey(16, std::string{'\0', 56});
        pc::setKeyTrap(1, countTrap1);
        pc::setKeyTrap(15, countTrap15);
        pc::setKeyTrap(16, countTrap16);
    }

    // Counts lit pixels in the area of the question's box, whose red outline is checked at (240,
    // 12) and (360, 35) in QuitAsks. Zero means that box and text are both gone.
    static int questionPixels() {
        int n = 0;
        for (int y = 7; y <= 35; ++y)
            for (int x = 240; x <= 360; ++x) n += pc::pixelAt(x, y) != 0;
        return n;
    }
};

struct AskCase {
    std::int16_t level;
    std::int16_t ships;
    bool asks;
};

class QuitAsks : public QuitQuestion, public ::testing::WithParamInterface<AskCase> {};

// No key is scripted, so in both outcomes the procedure is still waiting when the run is cut off
// at 500 ms. The screen then tells which way it went: the question in mode 12, or the high score
// screen in mode 13.
TEST_P(QuitAsks, OnlyWhileTheGameGoesOnAtLevelFiveOrBelow) {
    startPlay("", GetParam().level, GetParam().ships, 500);
    const Outcome outcome = runProcedure(confirmQuit);
    EXPECT_EQ(outcome.runEnd, "until");
    if (GetParam().asks) {
        EXPECT_EQ(pc::frame().mode, 12);
        EXPECT_EQ(screenText(2, 32, 13), "Are You Sure?");
        EXPECT_EQ(cellAt(2, 32).colour, 14);
        EXPECT_EQ(pc::pixelAt(240, 12), 12);
        EXPECT_EQ(pc::pixelAt(360, 35), 12);
    } else {
        EXPECT_EQ(pc::frame().mode, 13);
        EXPECT_EQ(screenText(3, 5, 31), "LETS SEE IF YOU MADE THE TOP 4!");
    }
}

// Levels 5 and 6 stand on either side of the limit, and both 0 and -1 ships count as a finished
// game.
INSTANTIATE_TEST_SUITE_P(LevelsAndShips, QuitAsks,
                         ::testing::Values(AskCase{1, 5, true}, AskCase{5, 1, true},
                                           AskCase{6, 5, false}, AskCase{20, 2, false},
                                           AskCase{3, 0, false}, AskCase{1, -1, false}),
                         [](const auto& info) {
                             // A test name may hold only letters, digits and underscores, so a
                             // minus sign is not allowed: -1 ships is written as 9, giving
                             // Level1Ships9.
                             return "Level" + std::to_string(info.param.level) + "Ships" +
                                    std::to_string(info.param.ships < 0 ? 9 : info.param.ships);
                         });

class QuitAnswer : public QuitQuestion, public ::testing::WithParamInterface<const char*> {};

TEST_P(QuitAnswer, NoResumesWithTheTrapsWorkingAgain) {
    const std::string script = std::string("1000 type q\n1200 tap Space\n1300 tap Esc\n") +
                               "1400 tap LCtrl\n1500 tap F1\n1600 tap Enter\n2000 " + GetParam() +
                               "\n3000 tap LCtrl\n3100 tap LAlt\n3200 tap F1\n";
    // This run stops at 1900 ms, after the six wrong keys and before the answer at 2000, to see
    // the question still standing.
    startPlay(script, 2, 3, 1900);
    runProcedure(confirmQuit);
    EXPECT_EQ(screenText(2, 32, 13), "Are You Sure?") << "every other key is ignored";

    // The same script again from a fresh start, now with no early stop, so the answer arrives and
    // the procedure returns.
    startPlay(script, 2, 3);
    ASSERT_TRUE(runProcedure(confirmQuit).returned);
    EXPECT_EQ(questionPixels(), 0);
    EXPECT_EQ(trapRuns[1] + trapRuns[15] + trapRuns[16], 0) << "presses while asking are lost";
    // A sleep can end early at a key press, so one long sleep would not do; the loop goes on past
    // the last tap at 3200 ms and polls after each sleep to let the handlers run.
    while (pc::machineTime() < 4000 * kMs) {
        pc::sleepSeconds(1);
        pc::pollEvents();
    }
    // Exactly one run each: a 2 for F1 or Ctrl would mean that the press made during the question
    // had been remembered and delivered late.
    EXPECT_EQ(trapRuns[1], 1);
    EXPECT_EQ(trapRuns[15], 1);
    EXPECT_EQ(trapRuns[16], 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, QuitAnswer, ::testing::Values("type n", "type N"),
                         [](const auto& info) {
                             return std::string(info.param).back() == 'n' ? "Lower" : "Upper";
                         });

// A line of the closing screen: the text from column 4, in its colour.
struct ClosingRow {
    int row;
    int colour;
};

class QuitConfirmed : public QuitQuestion, public ::testing::WithParamInterface<const char*> {};

// Follows one run from the answer through the name entry to the end of the program, then reads the
// score file and the text screen left behind.
TEST_P(QuitConfirmed, YesLeadsThroughTheScoresToTheClosingScreen) {
    const std::string script =
        std::string("1000 ") + GetParam() + "\n2000 type marlovex\n60000 tap Space\n";
    startPlay(script, 4, 2);
    game.score = 4321;
    const Outcome outcome = runProcedure(confirmQuit);
    EXPECT_TRUE(outcome.programEnded);
    EXPECT_EQ(outcome.status, 0);
    // The first record takes 15 characters and its line end two more; the last two show that the
    // next record starts with a score of 0.
    EXPECT_EQ(readFile("scores.dat").substr(0, 19), "4321,\"marlovex\"\r\n0,");

    ASSERT_EQ(pc::frame().mode, 0);
    EXPECT_EQ(pc::cursorRow(), 24);
    EXPECT_EQ(pc::cursorColumn(), 1);
    const std::string shade(1, '\xB1');
    // The box spans columns 2 to 79. Its shadow begins one row lower and at column 4, so row 1
    // ends in a space, row 22 in a shade character, and row 23 is three spaces and 77 shades.
    EXPECT_EQ(screenText(1, 1, 80), " \xC9" + std::string(76, '\xCD') + "\xBB ");
    EXPECT_EQ(screenText(22, 1, 80), " \xC8" + std::string(76, '\xCD') + "\xBC" + shade);
    EXPECT_EQ(screenText(23, 1, 80), "   " + std::string(77, '\xB1'));
    EXPECT_EQ(screenText(24, 1, 80), std::string(80, ' '));
    for (int row = 2; row <= 21; ++row) {
        const std::string line = screenText(row, 1, 80);
        EXPECT_EQ(line.substr(0, 3), " \xBA ") << "row " << row;
        // Index 77 is column 78: a blank, the right border, then the shadow in column 80.
        EXPECT_EQ(line.substr(77), " \xBA" + shade) << "row " << row;
        EXPECT_EQ(cellAt(row, 2).colour, 7);
        EXPECT_EQ(cellAt(row, 80).colour, 7);
    }
    // The closing words: filled rows in their colours, blank rows between.
    const ClosingRow filled[] = {{5, 11},  {6, 11},  {7, 11},  {8, 11},  {9, 11},
                                 {10, 11}, {12, 13}, {13, 13}, {14, 13}, {15, 13},
                                 {17, 13}, {19, 9},  {20, 9},  {21, 9}};
    // The words are read from column 4, so in rows 19 to 21 the indent of 25 puts the first letter
    // at column 29. The colour is taken there, on a visible character.
    for (const ClosingRow& r : filled) {
        const std::string words = screenText(r.row, 4, 75);
        const int indent = r.row >= 19 ? 25 : 0;
        EXPECT_EQ(words.substr(0, static_cast<std::size_t>(indent)), std::string(indent, ' '));
        EXPECT_NE(words[static_cast<std::size_t>(indent)], ' ') << "row " << r.row;
        EXPECT_EQ(cellAt(r.row, 4 + indent).colour, r.colour) << "row " << r.row;
    }
    // These six rows and the 14 filled ones make up all 20 rows inside the box.
    for (int row : {2, 3, 4, 11, 16, 18})
        EXPECT_EQ(screenText(row, 3, 76), std::string(76, ' ')) << "row " << row;
}

INSTANTIATE_TEST_SUITE_P(Cases, QuitConfirmed, ::testing::Values("type y", "type Y"),
                         [](const auto& info) {
                             return std::string(info.param).back() == 'y' ? "Lower" : "Upper";
                         });

// The closing screen goes to the console as UTF-8: every byte of the code
// page comes back as the character the screen shows.
TEST(ClosingScreenText, CodePageBytesBecomeTheirCharacters) {
    // Control codes count as pictures here: 0x0D must come out as a note and not as a line end,
    // and 0 as a blank.
    const std::pair<char, const char*> shown[] = {{'\xC9', "╔"}, {'\xCD', "═"}, {'\xBA', "║"},
                                                  {'\xB1', "▒"}, {'\x0D', "♪"}, {'\x00', " "},
                                                  {'A', "A"},    {'\xE1', "ß"}, {'\xFF', "\u00A0"}};
    for (const auto& [byte, utf8] : shown)
        EXPECT_EQ(pc::utf8FromCp437(std::string(1, byte)), utf8) << int(byte);
    std::string all;
    // Starts at 1 because byte 0 becomes a space, which converts back to 0x20 and could not
    // survive the round trip. The counter is an int, since a char could never reach 256.
    for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
    EXPECT_EQ(pc::cp437(pc::utf8FromCp437(all)), all);
}

}  // namespace
}  // namespace ending_test
