#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "opening_fixture.h"
#include "platform/clock.h"
#include "platform/costs.h"
#include "platform/devices.h"
#include "platform/keyboard.h"
#include "platform/music.h"
#include "screens/screens.h"
#include "screens/tunes.h"

namespace {

using namespace screens_test;

using Demonstration = OpeningFixture;

// The show runs for about half a minute of machine time: a key at one minute
// comes after "Hit Any Key to Continue...".
constexpr double kAfterTheShowMs = 60'000;

TEST_F(Demonstration, PlaysTheThemeInTwoHalvesAroundTheInstructionsPage) {
    standAtTitleStart();
    pc::MusicState music;
    const std::vector<pc::MusicNote> firstHalf = pc::parseMusic(
        "MF" + std::string(themeOpening) + std::string(themeAnswer) + std::string(themeMiddle),
        music);
    const std::vector<pc::MusicNote> secondHalf =
        pc::parseMusic(std::string(themeReturn) + std::string(themeEnding), music);
    const int halves = static_cast<int>(firstHalf.size() + secondHalf.size());

    std::vector<pc::MusicNote> heard;
    bool pageUpAtSecondHalf = false;
    host.onTone = [&](int i, const host::ToneSpan& span) {
        if (i < halves) heard.push_back({span.frequency, static_cast<int>(unitsOf(span))});
        if (i != static_cast<int>(firstHalf.size())) return;
        pageUpAtSecondHalf = inkColour(3, 5, 57) == 14 && inkColour(27, 8, 40) == 14 &&
                             game.playerX == 320 && game.playerY == 350;
    };
    script("60000 tap Space");
    runDemonstration();

    std::vector<pc::MusicNote> played = firstHalf;
    played.insert(played.end(), secondHalf.begin(), secondHalf.end());
    EXPECT_EQ(heard, played);
    EXPECT_TRUE(pageUpAtSecondHalf);
}

TEST_F(Demonstration, FiresEachWeaponFromThePageThenRestoresWhatTheShowUsed) {
    standAtTitleStart();
    int fewestPhotons = game.photons;
    bool beamInDemoMode = false;
    host.onTone = [&](int, const host::ToneSpan&) {
        fewestPhotons = std::min<int>(fewestPhotons, game.photons);
        beamInDemoMode = beamInDemoMode || game.demoRunning == 1;
    };
    script("60000 tap Space");
    runDemonstration();

    EXPECT_EQ(fewestPhotons, 8);  // the first and the third call fire
    EXPECT_TRUE(beamInDemoMode);
    EXPECT_EQ(game.photons, 11);
    EXPECT_EQ(game.phaserPower, 100.0f);
    EXPECT_EQ(game.shieldPower, 200.0f);
    EXPECT_EQ(game.playerX, 140);
    EXPECT_EQ(game.playerY, 100);
    EXPECT_EQ(game.enemyX, 500);
    EXPECT_EQ(game.enemyY, 155);
    EXPECT_EQ(game.photonKeyToggle, 1);
    EXPECT_EQ(game.phaserKeyToggle, 1);
    EXPECT_EQ(game.beamReady, 0);
    EXPECT_EQ(game.demoRunning, 0);
    EXPECT_EQ(game.score, 0);  // the enemy is not on this page: every shot misses
    EXPECT_EQ(game.enemyDamage, 0);
    int lit = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) lit += pc::pixelAt(x, y) != 0;
    EXPECT_EQ(lit, 0);
}

TEST_F(Demonstration, AKeyPressedDuringTheShowIsThrownAwayAndASecondEndsTheWait) {
    enum class End { afterTheLateKey, atOnce, never };
    struct Case {
        const char* name;
        const char* keys;
        End end;
    };
    const Case cases[] = {
        {"no key during the show", "60000 tap Space", End::afterTheLateKey},
        {"one key during the tune", "2000 tap A\n60000 tap Space", End::afterTheLateKey},
        {"an arrow during the tune", "2000 tap Left\n60000 tap Space", End::afterTheLateKey},
        {"two keys during the tune", "2000 tap A\n3000 tap B", End::atOnce},
        {"one key during the tune only", "2000 tap A", End::never},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        standAtTitleStart();
        script(c.keys);
        if (c.end == End::never) {
            EXPECT_THROW(runDemonstration(), host::RunEnd);
            continue;
        }
        runDemonstration();
        if (c.end == End::atOnce) {
            EXPECT_LT(pc::machineTime(), ms(kAfterTheShowMs));
        } else {
            EXPECT_GT(pc::machineTime(), ms(kAfterTheShowMs));
        }
        EXPECT_EQ(pc::readKey(), "");  // both keys were taken
    }
}

int trapHandlerRuns = 0;
void countTrapHandlerRun() {
    ++trapHandlerRuns;
}

// Start-up binds the handlers only after the show: a press of F1, CTRL or ALT
// before it is remembered, and the show, switching those keys off and on,
// forgets it. Skipping the show forgets it the same way; F2 stays remembered.
TEST_F(Demonstration, ItsKeysForgetAPressBeforeItWhenSkippedToo) {
    struct Case {
        const char* key;
        std::int16_t trap;
        bool forgotten;
    };
    const Case cases[] = {
        {"F1", 1, true}, {"LCtrl", 15, true}, {"LAlt", 16, true}, {"F2", 2, false}};
    for (const Case& c : cases) {
        for (const bool skipped : {false, true}) {
            SCOPED_TRACE(std::string(c.key) + (skipped ? ", skipped" : ", shown"));
            reset();
            standAtTitleStart();
            script(std::string("10 tap ") + c.key + "\n60000 tap Space");
            pc::sleepSeconds(1);  // ends at the press
            pc::pollEvents();
            if (skipped) {
                skipDemonstration();
            } else {
                runDemonstration();
            }
            trapHandlerRuns = 0;
            pc::setKeyTrap(c.trap, countTrapHandlerRun);
            pc::pollEvents();
            EXPECT_EQ(trapHandlerRuns, c.forgotten ? 0 : 1);
        }
    }
}

using WipeScreen = OpeningFixture;

// What the wipe leaves: rows 1 to 28 blank in columns 3 to 76, and row 14 to
// column 78, where the right-hand end of the last line starts.
bool wiped(int row, int column) {
    return (row <= 28 && column >= 3 && column <= 76) || (row == 14 && column <= 78 && column >= 3);
}

TEST_F(WipeScreen, BlanksItsRowsAndColumnsAndNothingElse) {
    pc::setScreenMode(12);
    pc::fillBox(0, 0, 639, 479, 4);
    wipeScreen();
    for (int row = 1; row <= 30; ++row)
        for (int column = 1; column <= 80; ++column) {
            const int colour = wiped(row, column) ? 0 : 4;
            EXPECT_EQ(cellPixels(row, column, colour), 128)
                << "row " << row << ", column " << column;
        }
}

// The closing lines: 14 steps of four rows of 74 cells each.
pc::Nanos closingLines() {
    return 14 * 4 * 74 * pc::cost::graphicsCell();
}

TEST_F(WipeScreen, LastLineIsEatenFromBothEndsTowardsTheMiddle) {
    // A second into the shrinking, about twenty cells have gone at each end.
    reset({.until = closingLines() + ms(1000)});
    pc::setScreenMode(12);
    EXPECT_THROW(wipeScreen(), host::RunEnd);
    int first = 0, last = 0;
    for (int column = 1; column <= 80; ++column) {
        if (inkColour(14, column) != 12) continue;
        if (first == 0) first = column;
        last = column;
    }
    EXPECT_GT(first, 10);
    EXPECT_EQ(first + last, 81);  // the right-hand end started two cells out
    for (int column = first; column <= last; ++column) EXPECT_EQ(inkColour(14, column), 12);
    for (int row = 1; row <= 28; ++row) {
        if (row == 14) continue;
        EXPECT_EQ(inkColour(row, 1, 80), 0) << "row " << row;
    }
}

TEST_F(WipeScreen, EachStepOfTheShrinkingWaitsForTheClockAlsoAtMidnight) {
    struct Case {
        const char* name;
        double startSecondsOfDay;
    };
    const Case cases[] = {
        {"noon", 43200.0},
        {"a second before midnight", 86399.0},
        {"half a second before midnight", 86399.5},
        {"on the last tick of the day", 86399.97},
    };
    std::int64_t noonTicks = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A wait that missed midnight would last a day; the run ends after ten seconds.
        reset({.startSecondsOfDay = c.startSecondsOfDay, .until = ms(10'000)});
        pc::setScreenMode(12);
        const std::int64_t start = pc::clockTicks();
        EXPECT_NO_THROW(wipeScreen());
        const std::int64_t ticks = pc::clockTicks() - start;
        // 39 waits for the clock's next tick, after the closing lines (and a
        // tick for their steps); steps that waited two ticks would take 39 more.
        const std::int64_t closing = pc::detail::tickAt(closingLines()) + 1;
        EXPECT_GE(ticks, closing + 39 - 1);
        EXPECT_LE(ticks, closing + 39 + 1);
        if (noonTicks == 0) noonTicks = ticks;
        EXPECT_NEAR(ticks, noonTicks, 1);
    }
}

}  // namespace
