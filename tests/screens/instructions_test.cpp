/*
 * Checks showInstructions in its two modes. Exactly "YES" gives the help page, which waits for two
 * characters and then clears the screen; the other texts tried give the demonstration page, which
 * returns at once with the ship moved onto it. The tests put machine and game at the start of the
 * title, call the page, then read its pixels back and judge the waiting by machine time. A script
 * has to be set after reset, which replaces the host, and before the call that uses it.
 */
#include <gtest/gtest.h>

#include <string>

#include "opening_fixture.h"
#include "platform/costs.h"
#include "platform/keyboard.h"
#include "screens/screens.h"

namespace {

using namespace screens_test;

using Instructions = OpeningFixture;

// One lit pixel anywhere in the 640 by 480 of mode 12 is enough to make this false.
bool screenIsBlack() {
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            if (pc::pixelAt(x, y) != 0) return false;
    return true;
}

TEST_F(Instructions, PageHasEachTextInItsColourAtItsPlace) {
    standAtTitleStart();
    showInstructions("NO");
    struct Cell {
        int row, column, colour;  // colour 0: the cell stays blank
        const char* what;
    };
    // Rows and columns count from 1 and a cell is 8 by 16 pixels, so row 3, column 5 covers x 32
    // to 39 and y 32 to 47. The blank cells beside texts catch a line that is shifted or too long.
    const Cell cells[] = {
        {3, 5, 14, "The SCROLL LOCK"},
        {3, 56, 14, "must be OFF!"},
        {5, 5, 14, "check mark"},
        {7, 5, 14, "check mark"},
        {9, 5, 14, "check mark"},
        {11, 5, 14, "check mark"},
        {14, 5, 14, "check mark"},
        {20, 5, 14, "check mark"},
        {12, 5, 0, "no check mark"},
        {16, 5, 0, "no check mark"},
        {18, 5, 0, "no check mark"},
        {5, 7, 11, "The CTRL Key"},
        {5, 38, 11, "for the PHASERS."},
        {7, 7, 11, "The ALT Key"},
        {7, 37, 11, "for the PHOTONS:"},
        {7, 38, 0, "blank before Twice"},
        {7, 39, 9, "Twice as STRONG"},
        {7, 69, 9, "as the PHASERS!"},
        {9, 7, 11, "LEFT"},
        {9, 11, 0, "blank"},
        {9, 12, 14, "left arrow"},
        {9, 13, 0, "blank"},
        {9, 28, 11, "RIGHT"},
        {9, 29, 0, "blank"},
        {9, 30, 14, "right arrow"},
        {9, 31, 0, "blank"},
        {9, 40, 11, "Ship Down"},
        {11, 7, 11, "PAGE DOWN:"},
        {11, 71, 11, "only"},
        {12, 7, 11, "after Level 1."},
        {12, 53, 11, "per Level."},
        {14, 7, 11, "Use the Containment Beam"},
        {16, 7, 11, "A message will appear"},
        {16, 66, 11, "is active."},
        {18, 7, 11, "The SPACE BAR"},
        {20, 7, 11, "Use the PAUSE key"},
        {20, 47, 11, "the playing."},
        {27, 8, 14, "Esc: EXIT"},
        {27, 40, 14, "DOS SHELL."},
        {27, 41, 0, "after DOS SHELL."},
    };
    for (const Cell& c : cells)
        EXPECT_EQ(inkColour(c.row, c.column), c.colour)
            << c.what << ": row " << c.row << ", column " << c.column;
    for (const int x : {20, 300, 600}) {
        EXPECT_EQ(pc::pixelAt(x, 20), 12);  // the red frame
        EXPECT_EQ(pc::pixelAt(x, 440), 12);
        EXPECT_EQ(pc::pixelAt(x, 400), 12);  // the rule across it
    }
    // 21 and 439 lie just inside the edges at 20 and 440, so these points belong to the sides and
    // not to the top or bottom line.
    for (const int y : {21, 200, 439}) {
        EXPECT_EQ(pc::pixelAt(20, y), 12);
        EXPECT_EQ(pc::pixelAt(600, y), 12);
    }
}

TEST_F(Instructions, AnyTextButYesShowsTheDemonstrationPageWithoutWaiting) {
    for (const std::string mode : {"NO", "yes", "", "YES ", "Y"}) {
        SCOPED_TRACE("mode \"" + mode + "\"");
        reset();
        standAtTitleStart();
        script("1000 tap A\n1100 tap B");
        showInstructions(mode);
        EXPECT_LT(pc::machineTime(), ms(1000));  // before the first key
        EXPECT_EQ(game.playerX, 320);
        EXPECT_EQ(game.playerY, 350);
        EXPECT_EQ(inkColour(3, 5), 14);
        // The box holds 181 by 66 = 11,946 pixels; asking for more than 1000 keeps a few stray
        // dots from passing as a ship.
        int ship = 0;
        for (int y = 325; y <= 390; ++y)
            for (int x = 180; x <= 360; ++x) ship += pc::pixelAt(x, y) > 0;
        EXPECT_GT(ship, 1000);           // the player's ship at (320, 350)
        EXPECT_EQ(pc::waitKey(1), "a");  // the page read nothing
    }
}

TEST_F(Instructions, HelpPageWaitsForTwoCharactersThenClears) {
    struct Case {
        const char* keys;
        double endsAtMs;  // 0: it never ends
    };
    const Case cases[] = {
        // The keys come after the page is drawn (about 0.7 s).
        {"1500 tap A", 0},                       // one character is not enough
        {"1500 tap A\n1900 tap B", 1900},        // the second ends it
        {"1500 tap LShift\n1600 tap LCtrl", 0},  // no characters at all
        {"1500 tap LShift\n1600 tap A\n1700 tap 1", 1700},
        {"1500 tap Left", 1500},  // an arrow gives two characters by itself
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        reset();
        standAtTitleStart();
        script(c.keys);
        if (c.endsAtMs == 0) {
            // The wait cannot finish, so the call leaves through RunEnd and the screen stays as it
            // was while waiting.
            EXPECT_THROW(showInstructions("YES"), host::RunEnd);
            EXPECT_EQ(inkColour(3, 5), 14);  // the page is still up
            continue;
        }
        showInstructions("YES");
        // For the second case the call may not return before 1900 ms, and must return within 50 ms
        // of it plus the cost of 307,200 block pixels.
        EXPECT_GE(pc::machineTime(), ms(c.endsAtMs));
        // And the screen is cleared: a screen's worth of block pixels later.
        EXPECT_LT(pc::machineTime(), ms(c.endsAtMs + 50) + 640 * 480 * pc::cost::blockPixel());
        EXPECT_TRUE(screenIsBlack());
        EXPECT_EQ(game.playerX, 140);  // help mode leaves the ship where it was
        EXPECT_EQ(game.playerY, 100);
    }
}

}  // namespace
