/*
 * Checks the text screen and the two graphics modes by printing through the pc calls and reading
 * the result back. ScreenTest resets the machine first; the tests then set a mode, place the
 * cursor, print, and look at the cells or pixels of pc::frame(). In graphics modes rowText and
 * cellChar recognise characters by their painted glyphs, so the text under test needs a colour
 * other than 0. Tests that loop over cases call setScreenMode in the loop to blank the screen and
 * home the cursor. The formatting and code page tests need no machine.
 */
#include "platform/screen.h"

#include <gtest/gtest.h>

#include <variant>

#include "platform/draw.h"
#include "platform/test_card.h"
#include "screen_testing.h"

namespace {

using pc::Ending;
using screen_testing::cellChar;
using screen_testing::errorOf;
using screen_testing::rowText;
using screen_testing::ScreenTest;

using Item = std::variant<std::string, std::int16_t, std::int32_t>;

// The generic lambda lets the type held by the variant pick the printText overload, so a text and
// a 16-bit or 32-bit integer can share one table of cases.
void print(const Item& item, Ending ending) {
    std::visit([&](const auto& v) { pc::printText(v, ending); }, item);
}

// An attribute holds the background in its high four bits and the foreground in the low four, so
// 0x07 is colour 7 on 0.
TEST_F(ScreenTest, PowerOnIsTheTextScreenInGreyOnBlack) {
    EXPECT_EQ(pc::screenMode(), 0);
    EXPECT_EQ(pc::cursorRow(), 1);
    EXPECT_EQ(pc::cursorColumn(), 1);
    for (const host::Cell& c : pc::frame().cells) {
        ASSERT_EQ(c.ch, ' ');
        ASSERT_EQ(c.attribute, 0x07);
    }
    pc::printText("x", Ending::None);
    EXPECT_EQ(pc::frame().cells[0].attribute, 0x07);
}

// Width and height are in pixels and are 0 for the text mode, whose frame has no pixels; rows and
// columns are the text grid.
struct ModeCase {
    std::int16_t mode;
    int width;
    int height;
    int rows;
    int columns;
};

// Each case starts from a painted mode 12 screen with the cursor moved, so there is something to
// clear. The first case sets mode 12 again, which must clear as well.
TEST_F(ScreenTest, SetScreenModeGivesABlackScreenAndHomesTheCursor) {
    const ModeCase cases[] = {{12, 640, 480, 30, 80}, {13, 320, 200, 25, 40}, {0, 0, 0, 25, 80}};
    for (const ModeCase& m : cases) {
        pc::setScreenMode(12);
        pc::fillBox(0, 0, 639, 479, 9);
        pc::locateCursor(5, 7);
        pc::setScreenMode(m.mode);
        const host::Frame& f = pc::frame();
        EXPECT_EQ(f.mode, m.mode);
        EXPECT_EQ(f.width, m.width);
        EXPECT_EQ(f.height, m.height);
        ASSERT_EQ(f.pixels.size(), static_cast<std::size_t>(m.width * m.height));
        for (std::uint8_t p : f.pixels) ASSERT_EQ(p, 0);
        EXPECT_EQ(pc::cursorRow(), 1);
        EXPECT_EQ(pc::cursorColumn(), 1);
        // The text grid of the mode: its last cell can be reached, the next cannot.
        EXPECT_EQ(errorOf([&] { pc::locateCursor(m.rows, m.columns); }), 0) << m.mode;
        // One past the grid in either direction raises error 5, for example row 31 or column 81 in
        // mode 12.
        EXPECT_EQ(errorOf([&] { pc::locateCursor(m.rows + 1, 1); }), 5) << m.mode;
        EXPECT_EQ(errorOf([&] { pc::locateCursor(1, m.columns + 1); }), 5) << m.mode;
    }
    EXPECT_EQ(errorOf([] { pc::setScreenMode(7); }), 5);
}

// In mode 12 the whole 640 by 480 area has to return to colour 0; in mode 0 the cells have to
// return to blanks.
TEST_F(ScreenTest, ClearScreenBlanksAndHomes) {
    pc::setScreenMode(12);
    pc::fillBox(0, 0, 639, 479, 4);
    pc::locateCursor(10, 10);
    pc::clearScreen();
    EXPECT_EQ(screen_testing::countColour(0), 640 * 480);
    EXPECT_EQ(pc::cursorRow(), 1);
    EXPECT_EQ(pc::cursorColumn(), 1);

    pc::setScreenMode(0);
    pc::setTextColor(15, 9);
    pc::printText("dirty", Ending::None);
    pc::clearScreen();
    EXPECT_EQ(rowText(1, 1, 5), "     ");
    // Clearing gives grey on black, not the 15 on 9 that was set for the text.
    EXPECT_EQ(pc::frame().cells[0].attribute, 0x07);
}

// A number takes a blank or a minus in front and a blank behind, so 5 fills three columns and
// -32768 fills seven.
TEST_F(ScreenTest, IntegersHaveASignPositionAndATrailingBlank) {
    const struct {
        Item number;
        std::string text;
    } cases[] = {
        {std::int16_t{0}, " 0 "},
        {std::int16_t{5}, " 5 "},
        {std::int16_t{-5}, "-5 "},
        {std::int16_t{10}, " 10 "},
        {std::int16_t{-32768}, "-32768 "},
        {std::int32_t{2147483647}, " 2147483647 "},
        {std::int32_t{-2147483647 - 1}, "-2147483648 "},
    };
    for (const auto& c : cases) {
        pc::setScreenMode(0);
        pc::locateCursor(3, 10);
        print(c.number, Ending::None);
        const int n = static_cast<int>(c.text.size());
        EXPECT_EQ(rowText(3, 10, n), c.text);
        // The trailing blank moves the cursor too: " 5 " from column 10 leaves it at 13.
        EXPECT_EQ(pc::cursorColumn(), 10 + n) << c.text;
    }
}

// Zones are 14 columns wide and start at 1, 15, 29, 43 and 57. "Level:" from column 36 ends at 41,
// so the next zone is 43. Where the next start would be 71, the cursor goes to the following row
// instead. Text that ends in column 80 leaves the cursor at 81 on the same row, so a Newline from
// there moves down one row, not two.
TEST_F(ScreenTest, EndingsPlaceTheCursor) {
    const struct {
        int column;
        std::string text;
        Ending ending;
        int row;  // where the cursor ends, starting on row 5
        int endColumn;
    } cases[] = {
        {10, "abc", Ending::Newline, 6, 1},
        {10, "abc", Ending::None, 5, 13},
        {1, "A", Ending::NextZone, 5, 15},
        {36, "Level:", Ending::NextZone, 5, 43},
        {15, "", Ending::NextZone, 5, 29},  // on a zone start: a whole zone on
        {50, "abc", Ending::NextZone, 5, 57},
        {57, "", Ending::NextZone, 6, 1},  // zone 71 is too near the end of the row
        {60, "x", Ending::NextZone, 6, 1},
        {71, "0123456789", Ending::None, 5, 81},
        {71, "0123456789", Ending::Newline, 6, 1},
    };
    for (const auto& c : cases) {
        pc::setScreenMode(0);
        pc::locateCursor(5, static_cast<std::int16_t>(c.column));
        pc::printText(c.text, c.ending);
        EXPECT_EQ(pc::cursorRow(), c.row) << c.column << " '" << c.text << "'";
        EXPECT_EQ(pc::cursorColumn(), c.endColumn) << c.column << " '" << c.text << "'";
    }
}

// Moving to the next zone prints blanks rather than just moving the cursor: the A is in column 1,
// columns 2 to 14 are blanked, and the X's from 15 to 20 remain.
TEST_F(ScreenTest, NextZoneWritesBlanksOverWhatWasThere) {
    pc::setScreenMode(0);
    pc::locateCursor(2, 1);
    pc::printText(std::string(20, 'X'), Ending::None);
    pc::locateCursor(2, 1);
    pc::printText("A", Ending::NextZone);
    EXPECT_EQ(rowText(2, 1, 20), "A             XXXXXX");
}

// The zone starts at 43, where the sign position of the number falls; the digit is in 44 and the
// trailing blank in 45.
TEST_F(ScreenTest, LevelNumberLandsInColumns43And44) {
    pc::setScreenMode(12);
    pc::setTextColor(12);
    pc::locateCursor(16, 36);
    pc::printText("Level:", Ending::NextZone);
    pc::printText(std::int16_t{3}, Ending::Newline);
    EXPECT_EQ(rowText(16, 36, 10), "Level:  3 ");
    EXPECT_EQ(pc::cursorRow(), 17);
    EXPECT_EQ(pc::cursorColumn(), 1);
}

// An item fits if its column plus its length minus 1 is at most 80, the trailing blank of a number
// included. "-10 " from column 77 ends at 80 and stays; from 78 it would end at 81 and moves down
// whole.
TEST_F(ScreenTest, AnItemThatDoesNotFitStartsOnTheNextRow) {
    const struct {
        int column;
        Item item;
        int row;  // where the item's first character lands, from row 5
        int firstColumn;
    } cases[] = {
        {71, std::string(10, 'w'), 5, 71},  // ends in column 80 exactly
        {72, std::string(10, 'w'), 6, 1},
        {78, std::int16_t{-10}, 6, 1},  // "-10 " needs four columns
        {77, std::int16_t{-10}, 5, 77},
        {1, std::string(85, 'w'), 5, 1},  // longer than a row: runs on
    };
    // The 85-character case has to stay last, because the checks after the loop read the screen it
    // leaves: 80 characters on row 5 and 5 on row 6.
    for (const auto& c : cases) {
        pc::setScreenMode(0);
        pc::locateCursor(5, static_cast<std::int16_t>(c.column));
        print(c.item, Ending::None);
        // The row the item must not have used. Its cell at the starting column has to be blank;
        // column 1 is left out because the long item does run on into row 6 there.
        const int other = c.row == 5 ? 6 : 5;
        EXPECT_NE(cellChar(c.row, c.firstColumn), ' ') << c.column;
        if (c.firstColumn > 1) {
            EXPECT_EQ(cellChar(c.row, c.firstColumn - 1), ' ') << c.column;
        }
        if (c.column > 1) {
            EXPECT_EQ(cellChar(other, c.column), ' ') << c.column;
        }
    }
    // The long one wrapped after column 80 and left the cursor after it.
    EXPECT_EQ(rowText(6, 1, 6), "wwwww ");
    EXPECT_EQ(pc::cursorRow(), 6);
    EXPECT_EQ(pc::cursorColumn(), 6);
}

// The rows move up by one: row 2 is read back on row 1 and row 25 on row 24. The cursor stays on
// row 25, now blank.
TEST_F(ScreenTest, NewlineOnTheLastRowScrollsTheText) {
    pc::setScreenMode(0);
    pc::locateCursor(2, 1);
    pc::printText("second", Ending::None);
    pc::locateCursor(25, 1);
    pc::printText("bottom", Ending::Newline);
    EXPECT_EQ(rowText(1, 1, 6), "second");
    EXPECT_EQ(rowText(24, 1, 6), "bottom");
    EXPECT_EQ(rowText(25, 1, 6), "      ");
    EXPECT_EQ(pc::cursorRow(), 25);
}

// Characters are 8 pixels wide, so column 3 covers x 16 to 23, and row 2 covers y 16 to 31 in mode
// 12 or 8 to 15 in mode 13. Inside the cell the old colour 4 must be gone, replaced by ink or
// black.
TEST_F(ScreenTest, GraphicsTextPaintsItsWholeCell) {
    const struct {
        std::int16_t mode;
        int cellHeight;
    } cases[] = {{12, 16}, {13, 8}};
    for (const auto& c : cases) {
        pc::setScreenMode(c.mode);
        // In mode 13 this box reaches past the 320 by 200 screen; the part on the screen is still
        // painted.
        pc::fillBox(0, 0, 639, 479, 4);
        pc::setTextColor(14);
        pc::locateCursor(2, 3);
        pc::printText("A", Ending::None);
        int ink = 0;
        for (int y = c.cellHeight; y < 2 * c.cellHeight; ++y) {
            for (int x = 16; x < 24; ++x) {
                const int p = pc::pixelAt(x, y);
                ASSERT_TRUE(p == 14 || p == 0) << c.mode << " " << x << "," << y;
                ink += p == 14;
            }
        }
        // Without this, a cell painted wholly black would pass the loop above.
        EXPECT_GT(ink, 0);
        EXPECT_EQ(cellChar(2, 3), 'A');
        // The neighbours keep what was drawn there.
        EXPECT_EQ(pc::pixelAt(15, c.cellHeight), 4);
        // The pixels just right of, above and below the cell must still have the fill colour, so
        // an error of one pixel in its size is caught.
        EXPECT_EQ(pc::pixelAt(24, c.cellHeight), 4);
        EXPECT_EQ(pc::pixelAt(16, c.cellHeight - 1), 4);
        EXPECT_EQ(pc::pixelAt(16, 2 * c.cellHeight), 4);
    }
}

// " 123456 " fills columns 1 to 8 and " 7 " overwrites columns 1 to 3, so the old digits from
// column 4 on stay.
TEST_F(ScreenTest, ATrailingBlankCleansUpOnlyAsFarAsItReaches) {
    pc::setScreenMode(12);
    pc::setTextColor(15);
    pc::locateCursor(3, 1);
    pc::printText(std::int32_t{123456}, Ending::None);
    pc::locateCursor(3, 1);
    pc::printText(std::int32_t{7}, Ending::None);
    EXPECT_EQ(rowText(3, 1, 8), " 7 3456 ");
}

TEST_F(ScreenTest, TextModeCellsTakeForegroundAndBackground) {
    pc::setScreenMode(0);
    pc::setTextColor(15, 9);
    pc::locateCursor(2, 17);
    pc::printText(pc::cp437("╔═"), Ending::None);
    pc::setTextColor(14);  // the background stays 9
    pc::printText("T", Ending::None);
    const auto& cells = pc::frame().cells;
    // Cells run row by row, 80 to a row and counted from 0, so 80 + 16 is row 2, column 17.
    EXPECT_EQ(cells[80 + 16].ch, 201);
    EXPECT_EQ(cells[80 + 16].attribute, 0x9F);
    EXPECT_EQ(cells[80 + 17].ch, 205);
    EXPECT_EQ(cells[80 + 18].ch, 'T');
    // Leaving out the background argument changes just the low four bits, from 0x9F to 0x9E.
    EXPECT_EQ(cells[80 + 18].attribute, 0x9E);
    EXPECT_EQ(pc::frame().cursorRow, 2);
    EXPECT_EQ(pc::frame().cursorColumn, 20);
}

// The highest foreground is 15 in mode 12, 255 in mode 13 and 31 in mode 0, where the background
// goes up to 15. Mode 12 refuses a background argument even when it is 0.
TEST_F(ScreenTest, TextColoursOutsideTheModeAreIllegal) {
    const struct {
        std::int16_t mode;
        std::function<void()> call;
        int error;
    } cases[] = {
        {12, [] { pc::setTextColor(15); }, 0},    {12, [] { pc::setTextColor(16); }, 5},
        {12, [] { pc::setTextColor(-1); }, 5},    {12, [] { pc::setTextColor(14, 0); }, 5},
        {13, [] { pc::setTextColor(255); }, 0},   {13, [] { pc::setTextColor(256); }, 5},
        {0, [] { pc::setTextColor(31, 15); }, 0}, {0, [] { pc::setTextColor(32); }, 5},
        {0, [] { pc::setTextColor(7, 16); }, 5},  {0, [] { pc::setTextWidth(80); }, 0},
        {0, [] { pc::setTextWidth(40); }, 5},
    };
    for (const auto& c : cases) {
        // Set outside errorOf, so an error from the mode change is not taken for the one expected
        // from the call.
        pc::setScreenMode(c.mode);
        EXPECT_EQ(errorOf(c.call), c.error) << "mode " << c.mode;
    }
}

// The field width counts the sign and commas, and a leading % marks a number too wide for it:
// -99.0 fits "###.#%", -100.0 does not. The % at the end of that picture is plain text. Rounding
// comes before the width check, so 99.96 becomes 100.0 and still fits. Integers up to the 32-bit
// limits keep their digits, while 2147483648 is shown to seven digits as 2,147,484,000.
TEST(FormatUsing, Pictures) {
    const struct {
        const char* picture;
        double number;
        const char* text;
    } cases[] = {
        {"###.#%", 200.0f, "200.0%"},
        {"###.#%", 2.34f, "  2.3%"},
        {"###.#%", 99.96f, "100.0%"},
        {"###.#%", 99.94f, " 99.9%"},
        {"###.#%", 1000.0f, "%1000.0%"},
        {"###.#%", 0.0f, "  0.0%"},
        {"###.#%", 2.35f, "  2.4%"},  // the single's decimal value is rounded
        {"###.#%", 0.04f, "  0.0%"},
        {"###.#%", -0.04f, " -0.0%"},  // below zero, so signed, though it rounds to 0.0
        {"###.#%", -0.0f, "  0.0%"},   // zero, whatever its sign bit
        {"###.#%", -0.05f, " -0.1%"},
        {"###.#%", -1e-7f, " -0.0%"},
        {"#,###,###", -0.4f, "       -0"},
        {"#,###,###", -0.0f, "        0"},
        {"###.#%", -5.25f, " -5.3%"},
        {"###.#%", -99.0f, "-99.0%"},
        {"###.#%", -100.0f, "%-100.0%"},
        {"#,###,###", 1234, "    1,234"},
        {"#,###,###", 0, "        0"},
        {"#,###,###", 999, "      999"},
        {"#,###,###", 1000, "    1,000"},
        {"#,###,###", 1234567, "1,234,567"},
        {"#,###,###", 12345678, "%12,345,678"},
        {"#,###,###", -1234, "   -1,234"},
        {"#,###,###", -1234567, "%-1,234,567"},
        {"###,###,###", 123456789, "123,456,789"},
        {"###,###,###", 1000, "      1,000"},
        {"###,###,###", 2147483647, "%2,147,483,647"},
        {"###,###,###", -2147483647 - 1, "%-2,147,483,648"},  // a table edited by hand
        {"###,###,###", 2147483648.0f, "%2,147,484,000"},     // a single past them
        {"###,###,###", -2147483904.0f, "%-2,147,484,000"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(pc::formatUsing(c.picture, c.number), c.text) << c.picture << " " << c.number;
    }
    // A picture without a digit position is illegal.
    EXPECT_EQ(errorOf([] { pc::formatUsing("%", 1); }), 5);
}

// "SCORE: " fills columns 10 to 16 and the eleven-character picture follows from 17, padding
// 45,210 with five blanks on the left.
TEST_F(ScreenTest, PrintUsingWritesThePictureAndEndsTheLine) {
    pc::setScreenMode(13);
    pc::setTextColor(12);
    pc::locateCursor(7, 10);
    pc::printText("SCORE: ", Ending::None);
    pc::printUsing("###,###,###", std::int32_t{45210});
    EXPECT_EQ(rowText(7, 10, 18), "SCORE:      45,210");
    EXPECT_EQ(pc::cursorRow(), 8);
    EXPECT_EQ(pc::cursorColumn(), 1);
    pc::locateCursor(3, 1);
    pc::printUsing("###.#%", 99.96f);
    EXPECT_EQ(rowText(3, 1, 6), "100.0%");
}

// A character outside the code page becomes a single "?" however many bytes it has, and so does a
// sequence cut short. The literal with \xFF is split because the b after it would otherwise be
// read as another hex digit.
TEST(CodePage437, ConvertsTheGamesTexts) {
    const struct {
        const char* utf8;
        const char* bytes;
    } cases[] = {
        {"Level:", "Level:"},
        {"╔═╗║╚╝", "\xC9\xCD\xBB\xBA\xC8\xBC"},
        {"░▒▓█▄▀", "\xB0\xB1\xB2\xDB\xDC\xDF"},
        {"√←→", "\xFB\x1B\x1A"},
        {"é ü Ç ¢ ¥ »", "\x82 \x81 \x80 \x9B \x9D \xAF"},
        {"π≤÷", "\xE3\xF3\xF6"},
        {"€", "?"},  // not in the code page
        {"a\xFF"
         "b",
         "a?b"},            // not UTF-8
        {"\xE2\x95", "?"},  // cut short
    };
    for (const auto& c : cases) EXPECT_EQ(pc::cp437(c.utf8), c.bytes) << c.utf8;
}

// The machine starts in mode 0, so drawTestCard has to switch to mode 12 itself. The title is read
// back by its glyphs, which works only if it stands on colour 0.
TEST_F(ScreenTest, TheTestCardShowsEveryColourInMode12) {
    pc::drawTestCard();
    EXPECT_EQ(pc::screenMode(), 12);
    for (int c = 0; c < 16; ++c) EXPECT_GT(screen_testing::countColour(c), 100) << c;
    EXPECT_EQ(rowText(1, 1, 8), "MARLOVEX");
}

}  // namespace
