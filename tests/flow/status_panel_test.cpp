/*
 * Checks one refresh of the fight's status panel: the bonuses, the loss of a ship or an enemy, the
 * beam, the cloak and the printed values. A test sets fields of the global game, calls
 * updateStatusPanel and then reads the same fields, the screen's pixels or the tones the host
 * recorded. Tables of cases start every row with reset() and then prepare(), so that nothing of
 * one row reaches the next. Where a box or the level start takes machine time, scripted keys or an
 * end time show what happens during it.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "../scores/ending_fixture.h"
#include "../support/game_fixture.h"
#include "flow/flow.h"
#include "platform/clock.h"
#include "platform/draw.h"
#include "platform/error.h"
#include "platform/keyboard.h"
#include "platform/screen.h"

namespace {

// Stands outside the fixture because the handler in trapCtrl() captures nothing and can only reach
// a variable like this.
int ctrlRuns = 0;

class StatusPanel : public FightFixture {
  protected:
    // A test that calls reset() must call this again before it sets its own values, or the fight
    // and the count of handler runs would not start afresh.
    void prepare() override {
        startFight();
        ctrlRuns = 0;
    }

    // CTRL as the game defines it, with a handler that only counts.
    static void trapCtrl() {
        // The key is two characters, 0 and scan code 29. The braces keep the leading zero, at
        // which a plain C string would end.
        pc::defineKey(15, std::string{'\0', 29});
        pc::enableKeyTrap(15);
        pc::setKeyTrap(15, [] { ++ctrlRuns; });
    }

    // True when the cells from (row, column) hold the same pixels as `text`
    // printed in `colour` in the top row.
    static bool showsText(int row, int column, std::string_view text, int colour) {
        // The reference print overwrites the top left of the screen and changes the text colour
        // and the cursor, so pixels there must be tested earlier. Cells are 8 by 16: row 28,
        // column 11 begins at x 80, y 432.
        pc::setTextColor(static_cast<std::int16_t>(colour));
        pc::locateCursor(1, 1);
        pc::printText(pc::cp437(text), pc::Ending::None);
        // Counts bytes, so the text must be plain ASCII, one byte to a cell.
        const int width = static_cast<int>(text.size()) * 8;
        // Background pixels are compared as well, so the right letters on another background do
        // not pass.
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < width; ++x)
                if (pc::pixelAt((column - 1) * 8 + x, (row - 1) * 16 + y) != pc::pixelAt(x, y))
                    return false;
        return true;
    }

    // Works only where the caller has first painted the row in the given colour. The corners are
    // inclusive, hence 7 and 15.
    static bool cellUntouched(int row, int column, int colour) {
        const int x = (column - 1) * 8, y = (row - 1) * 16;
        return countColour(x, y, x + 7, y + 15, colour) == 8 * 16;
    }
};

TEST_F(StatusPanel, ScoreBonusesAreGivenAboveTheirThresholds) {
    struct Case {
        std::int32_t score, ten, five, ship;
        std::int16_t photons, ships;
        std::int32_t tenAfter, fiveAfter, shipAfter;
    };
    // A bonus needs a score above its threshold: 10000 gives nothing, 10001 gives five photons.
    // The next threshold counts from the score and not from the old threshold: 10001 + 12500 =
    // 22501. Ten photons add 45000 and a free ship 25000 in the same way, and 50000 earns all
    // three in one call.
    const Case cases[] = {
        {10000, 40000, 10000, 21000, 10, 5, 40000, 10000, 21000},
        {10001, 40000, 10000, 21000, 15, 5, 40000, 22501, 21000},
        {21001, 40000, 22501, 21000, 10, 6, 40000, 22501, 46001},
        {40001, 40000, 52500, 46001, 20, 5, 85001, 52500, 46001},
        {50000, 40000, 10000, 21000, 25, 6, 95000, 62500, 75000},
    };
    for (const Case& c : cases) {
        reset();
        prepare();
        game.score = c.score;
        game.nextTenPhotonScore = c.ten;
        game.nextFivePhotonScore = c.five;
        game.nextFreeShipScore = c.ship;
        updateStatusPanel();
        SCOPED_TRACE(testing::Message() << "score " << c.score);
        EXPECT_EQ(game.photons, c.photons);
        EXPECT_EQ(game.ships, c.ships);
        EXPECT_EQ(game.nextTenPhotonScore, c.tenAfter);
        EXPECT_EQ(game.nextFivePhotonScore, c.fiveAfter);
        EXPECT_EQ(game.nextFreeShipScore, c.shipAfter);
        // Any box has gone again, and the yellow disc it covered is back.
        EXPECT_EQ(countColour(180, 1, 420, 55, 0) + countColour(180, 1, 420, 55, 14), 241 * 55);
        // Ten photons and five ships are what a row without a bonus keeps. No box was drawn there,
        // so the disc's return is tested only in the other rows.
        if (c.photons != 10 || c.ships != 5) {
            EXPECT_EQ(pc::pixelAt(300, 5), 14);
        }
    }
}

TEST_F(StatusPanel, BonusesComeTenPhotonsFivePhotonsFreeShip) {
    // Four seconds in, the first box (40 flashes of 1.4 ticks) is over and the
    // second is on the screen.
    reset({.until = 4'000'000'000});
    // 40 flashes of 1.4 ticks are 56 ticks, about 3.1 seconds at 18.2 ticks a second. The second
    // box adds 42 ticks, so the end at four seconds falls inside it.
    prepare();
    game.score = 50000;
    EXPECT_THROW(updateStatusPanel(), host::RunEnd);
    EXPECT_EQ(game.nextTenPhotonScore, 95000);
    // The ten photons are in and the five are not, although the five-photon threshold has already
    // moved on: a threshold changes before its box, the photons come after it.
    EXPECT_EQ(game.photons, 20);
    EXPECT_EQ(game.nextFivePhotonScore, 62500);
    EXPECT_EQ(game.nextFreeShipScore, 21000);
    EXPECT_EQ(pc::pixelAt(180, 1), 12);  // the five-photon box's border
    EXPECT_EQ(pc::pixelAt(420, 55), 9);  // and its shadow

    // Each box begins with a 100 Hz tone: 40, 30 and 30 flashes of two tones.
    reset();
    prepare();
    game.score = 50000;
    updateStatusPanel();
    std::vector<int> boxes;
    // The opening tone starts an entry and is then counted in it by the next line, so 40 flashes
    // of two tones give 80. Rests have frequency 0 and do not count.
    for (const host::ToneSpan& t : host.tones()) {
        if (t.frequency == 100) boxes.push_back(0);
        if (!boxes.empty() && t.frequency != 0) ++boxes.back();
    }
    EXPECT_EQ(boxes, (std::vector<int>{80, 60, 60}));
}

TEST_F(StatusPanel, EnemyIsDestroyedOnlyAboveItsLimit) {
    struct Case {
        std::int16_t damage, limit;
        bool destroyed;
    };
    // Damage equal to the limit leaves the enemy alive, even when both are 0.
    const Case cases[] = {{6, 6, false}, {7, 6, true}, {0, 0, false}, {1, 0, true}};
    for (const Case& c : cases) {
        reset();
        prepare();
        // With the thousand points this makes 6000, still below the first photon threshold, so the
        // step from 30 to 34 photons comes from the destroyed enemy alone.
        game.score = 5000;
        game.photons = 30;
        game.enemyDamage = c.damage;
        game.enemyDamageLimit = c.limit;
        updateStatusPanel();
        SCOPED_TRACE(testing::Message() << "damage " << c.damage << " limit " << c.limit);
        EXPECT_EQ(game.score, c.destroyed ? 6000 : 5000);
        EXPECT_EQ(game.level, c.destroyed ? 2 : 1);
        EXPECT_EQ(game.photons, c.destroyed ? 34 : 30);
        EXPECT_EQ(game.enemyDamage, c.destroyed ? 0 : c.damage);
    }
}

TEST_F(StatusPanel, TheThousandPointsCountForTheNextBonusTest) {
    // 9500 + 1000 passes the five-photon threshold in the level start's own
    // refresh of the panel.
    game.score = 9500;
    game.enemyDamage = 7;
    updateStatusPanel();
    EXPECT_EQ(game.score, 10500);
    // 10500 + 12500: the new threshold is reckoned from the score with the thousand points in it.
    EXPECT_EQ(game.nextFivePhotonScore, 23000);
    EXPECT_EQ(game.photons, 10 + 4 + 5);
}

TEST_F(StatusPanel, ShipIsLostBelowTwoPercent) {
    // Exactly 2.0 keeps the ship and its shield as they are; a lost ship brings a full shield of
    // 200.
    for (float shield : {1.99f, 2.0f, -5.0f}) {
        reset();
        prepare();
        game.shieldPower = shield;
        updateStatusPanel();
        const bool lost = shield < 2.0f;
        EXPECT_EQ(game.ships, lost ? 4 : 5) << shield;
        EXPECT_EQ(game.shieldPower, lost ? 200.0f : shield) << shield;
    }
}

TEST_F(StatusPanel, NoShipLeftEndsTheGameWithoutTheQuestion) {
    game.ships = 0;
    pc::fillBox(0, 0, 639, 479, 4);
    ending_test::ScratchDirectory directory;
    // No question: straight to the high score screen, which waits for the name.
    EXPECT_THROW(updateStatusPanel(), host::RunEnd);
    // The fight runs in mode 12, so mode 13 shows that the high score screen was reached.
    EXPECT_EQ(pc::screenMode(), 13);
}

TEST_F(StatusPanel, ValuesStandInTheirColumns) {
    struct Value {
        int column, colour;
        const char* text;
    };
    struct Case {
        float shield, phaser;
        std::int16_t photons, ships;
        std::int32_t score;
        std::vector<Value> values;
        std::vector<int> untouchedColumns;
    };
    // The untouched columns lie on both sides of a value: "  5.5%" fills columns 11 to 16, so 10
    // and 17 must stay clear. A score too long for its nine places is printed whole behind a
    // percent sign and reaches column 79. The minus sign takes the place of the leading space.
    const Case cases[] = {
        {5.5f,
         100.0f,
         10,
         5,
         1234567,
         {{11, 11, "  5.5%"},
          {28, 9, "100.0%"},
          {45, 12, " 10 "},
          {56, 14, " 5 "},
          {69, 15, "1,234,567"}},
         {10, 17, 27, 34, 44, 49, 55, 59, 68, 78}},
        {200.0f,
         0.37f,
         0,
         12,
         12345678,
         {{11, 11, "200.0%"},
          {28, 9, "  0.4%"},
          {45, 12, " 0 "},
          {56, 14, " 12 "},
          {69, 15, "%12,345,678"}},
         {68, 80}},
        {2.0f,
         0.0f,
         -1,
         1,
         0,
         {{11, 11, "  2.0%"}, {28, 9, "  0.0%"}, {45, 12, "-1 "}, {69, 15, "        0"}},
         {}},
    };
    for (const Case& c : cases) {
        reset();
        prepare();
        game.shieldPower = c.shield;
        game.phaserPower = c.phaser;
        game.photons = c.photons;
        game.ships = c.ships;
        game.score = c.score;
        // A threshold of about a thousand million lies above all scores in the table, so no bonus
        // alters the photons or ships to be printed.
        game.nextTenPhotonScore = game.nextFivePhotonScore = game.nextFreeShipScore = 1 << 30;
        pc::fillBox(0, 432, 639, 447, 4);
        updateStatusPanel();
        for (const Value& v : c.values) {
            EXPECT_TRUE(showsText(28, v.column, v.text, v.colour))
                << "\"" << v.text << "\" at column " << v.column;
        }
        for (int column : c.untouchedColumns) {
            EXPECT_TRUE(cellUntouched(28, column, 4)) << "column " << column;
        }
    }
}

TEST_F(StatusPanel, FrameAndLabels) {
    drawPanelFrame();
    EXPECT_EQ(pc::pixelAt(300, 5), 14);
    EXPECT_EQ(pc::pixelAt(80, 400), 12);
    EXPECT_EQ(pc::pixelAt(84, 400), 11);
    EXPECT_EQ(countColour(1, 415, 630, 418, 7), 630 * 4);
    EXPECT_EQ(countColour(1, 459, 630, 462, 7), 630 * 4);
    EXPECT_EQ(countColour(630, 415, 632, 462, 7), 3 * 48);
    EXPECT_EQ(countColour(10, 463, 635, 471, 8), 626 * 9);
    EXPECT_EQ(countColour(634, 425, 639, 462, 8), 6 * 38);
    EXPECT_TRUE(showsText(28, 3, "SHIELD:", 11));
    EXPECT_TRUE(showsText(28, 20, "PHASER:", 9));
    EXPECT_TRUE(showsText(28, 37, "PHOTONS:", 12));
    EXPECT_TRUE(showsText(28, 50, "SHIPS:", 14));
    EXPECT_TRUE(showsText(28, 61, "SCORE:", 15));
}

TEST_F(StatusPanel, BeamPowersUpOnARollBelowTwelveFromLevelFour) {
    struct Case {
        std::int16_t level, enemyHeld, beamReady;
        int roll;  // -1: no roll is made
        std::int16_t ready;
    };
    // The last roll that powers the beam is 11 of 285; 12 does not. Below level 4, with the enemy
    // held or with the beam ready, no number may be drawn.
    const Case cases[] = {
        {4, 0, 0, 0, 1},  {4, 0, 0, 11, 1}, {4, 0, 0, 12, 0}, {9, 0, 0, 284, 0},
        {3, 0, 0, -1, 0}, {4, 1, 0, -1, 0}, {4, 0, 1, -1, 1},
    };
    for (const Case& c : cases) {
        reset();
        prepare();
        game.level = c.level;
        game.enemyDamageLimit = 20;
        game.enemyHeld = c.enemyHeld;
        game.beamReady = c.beamReady;
        // Rows without a roll still get a 7, which would power the beam if it were wrongly drawn;
        // finding it still waiting afterwards proves that it was not.
        const float value = roll(c.roll < 0 ? 7 : c.roll, 285);
        pc::feedRandom({value});
        updateStatusPanel();
        SCOPED_TRACE(testing::Message() << "level " << c.level << " roll " << c.roll);
        EXPECT_EQ(game.beamReady, c.ready);
        // The tone and the message in text row 26 belong to the change from 0 to 1, so a beam that
        // was ready before stays silent.
        const bool poweredHere = c.ready == 1 && c.beamReady == 0;
        EXPECT_EQ(host.tones().size(), poweredHere ? 1u : 0u);
        EXPECT_EQ(countColour(152, 400, 495, 415, 12) > 0, poweredHere);
        if (c.roll < 0) {
            EXPECT_EQ(pc::random(), value);  // not taken
        }
    }
}

TEST_F(StatusPanel, CloakFollowsLevelRollAndDamage) {
    struct Case {
        std::int16_t level, damage;
        int roll;  // -1: no roll (the beam is already powered up)
        std::int16_t before, after;
    };
    // From level 4, damage up to 25 lets the cloak go on: with the beam ready at once, otherwise
    // on a roll of 34, while 35 leaves it as it was. At 26 and 66 it goes off, at 67 and 77 it
    // goes on even at level 2 or on a roll of 200, and from 78 it is off again.
    const Case cases[] = {
        {4, 0, -1, 0, 1},  {4, 25, -1, 0, 1}, {4, 0, 34, 0, 1},   {4, 0, 35, 0, 0},
        {4, 0, 35, 1, 1},  {3, 0, -1, 0, 0},  {3, 10, -1, 1, 1},  {4, 26, -1, 1, 0},
        {4, 66, -1, 1, 0}, {2, 67, -1, 0, 1}, {4, 77, 200, 0, 1}, {4, 78, -1, 1, 0},
        {4, 79, -1, 1, 0},
    };
    for (const Case& c : cases) {
        reset();
        prepare();
        game.level = c.level;
        game.enemyDamage = c.damage;
        // Keeps the highest damage here, 79, from destroying the enemy.
        game.enemyDamageLimit = 100;
        game.beamReady = c.roll < 0 ? 1 : 0;
        game.enemyCloaked = c.before;
        if (c.roll >= 0) pc::feedRandom({roll(c.roll, 285)});
        updateStatusPanel();
        EXPECT_EQ(game.enemyCloaked, c.after)
            << "level " << c.level << " damage " << c.damage << " roll " << c.roll;
    }
}

TEST_F(StatusPanel, CtrlDuringABonusBoxIsLost) {
    struct Case {
        int pressAt;  // ms; the five-photon box lasts from 0 to about 2300
        int runs;
    };
    for (const Case c : {Case{1000, 0}, Case{2000, 0}, Case{3000, 1}}) {
        reset();
        prepare();
        trapCtrl();
        script(std::to_string(c.pressAt) + " tap LCtrl");
        game.score = 10001;
        updateStatusPanel();
        // The box ends near 2300 ms, so this wait is what carries machine time to the press at
        // 3000 ms.
        pc::sleepSeconds(2);  // ends at a key press
        pc::pollEvents();
        EXPECT_EQ(ctrlRuns, c.runs) << "CTRL at " << c.pressAt;
    }
}

TEST_F(StatusPanel, CtrlDuringTheThousandPointBonusIsLost) {
    trapCtrl();
    script(
        "500 tap LCtrl\n"     // during the explosion and the bonus tune
        "4000 tap LCtrl\n");  // during the level box that follows
    // Above the first level's limit of 6, so the enemy is destroyed and the next level starts
    // within the same call.
    game.enemyDamage = 7;
    updateStatusPanel();
    pc::pollEvents();
    EXPECT_EQ(ctrlRuns, 0);
    EXPECT_EQ(game.score, 1000);
}

}  // namespace
